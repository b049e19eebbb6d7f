#include "pendrel/printer/channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/printer/cups_printer.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/term.h"

namespace {
// Where the bytes of the run go: a device of the device layer, or a CUPS
// job. Decided on the first write and kept for the run.
enum class Route { Undecided, Device, Cups };
Route route = Route::Undecided;
const char* jobName = "pendrel listing";

// A cups: setting sends the job to CUPS; so does the standard printer
// device while PENDREL_PRN is unset and the spooler has a default
// destination.
bool viaCups(DeviceKind kind, int unit) {
  if (route == Route::Undecided) {
    const char* setting = deviceTarget(kind, unit);
    if (kind == DeviceKind::Standard && !std::getenv("PENDREL_PRN") && cupsDefaultReachable()) {
      route = Route::Cups;
    } else if (cupsIsSetting(setting)) {
      cupsUseSetting(setting);
      route = Route::Cups;
    } else {
      route = Route::Device;
    }
  }
  return route == Route::Cups;
}

DeviceStatus connectionWrite(DeviceKind kind, int unit, const unsigned char* bytes, std::size_t n,
                             std::size_t* taken) {
  if (!viaCups(kind, unit)) return deviceWrite(kind, unit, bytes, n, taken);
  *taken = 0;
  switch (cupsWrite(jobName, bytes, n)) {
    case CupsStatus::Done: *taken = n; return DeviceStatus::Accepted;
    case CupsStatus::Unreachable: return DeviceStatus::NotReady;
    default: return cupsSupported() ? DeviceStatus::Lost : DeviceStatus::BadSetting;
  }
}

DeviceStatus connectionFinish(DeviceKind kind, int unit) {
  if (route != Route::Cups) return deviceFinish(kind, unit);
  if (cupsFinish() != CupsStatus::Done) return DeviceStatus::Lost;
  if (cupsJobId() > 0)
    consolePrintf("CUPS queue %s took the listing as job %d.\n", cupsQueue(), cupsJobId());
  return DeviceStatus::Accepted;
}

// A setting that cannot work is shown as it was written.
const char* connectionTarget(DeviceKind kind, int unit) {
  if (route == Route::Cups && cupsSupported()) return cupsDestination();
  return deviceTarget(kind, unit);
}

const char* connectionProblem(DeviceKind kind, int unit) {
  return route == Route::Cups ? cupsProblem() : deviceProblem(kind, unit);
}

const PrinterDevice realDevice = {connectionWrite, connectionFinish,  connectionTarget,
                                  deviceVariable,  connectionProblem, termPause};
const PrinterDevice* device = &realDevice;

constexpr const char* kCaptureName = "quilprn.cap";
int capture = -1;  // open while portWord is 1; its bytes gather in block

unsigned char block[kPrBlockBytes];
std::size_t blockLength = 0;

// Room for a full file name: the listing's first line carries one.
constexpr int kFormatBytes = 136 + kNameCapacity;

bool onCapture() { return portWord == 1; }
bool onParallel() { return (portWord & 0x80) != 0; }
bool onPort() { return (portWord & 0xC0) != 0; }
int unit() { return onPort() ? portWord & 3 : 0; }
DeviceKind kind() {
  if (!onPort()) return DeviceKind::Standard;
  return onParallel() ? DeviceKind::Parallel : DeviceKind::Serial;
}

// Writes the gathered bytes into the capture file; false when they did
// not all go.
bool writeCapture() {
  const unsigned char* p = block;
  std::size_t n = blockLength;
  blockLength = 0;
  while (n > 0) {
    ssize_t done = write(capture, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= (std::size_t)done;
  }
  return true;
}

// At any end of the program the capture file keeps what was printed.
void closeCapture() {
  if (capture < 0) return;
  writeCapture();
  close(capture);
  capture = -1;
}

// The ends that no waiting mends.
void checkFatal(DeviceStatus status) {
  if (status == DeviceStatus::BadSetting) {
    consolePrintf("\nThe printer setting %s=\"%s\" can never work: %s.\n",
                  device->variable(kind(), unit()), device->target(kind(), unit()),
                  device->problem(kind(), unit()));
    programExit(1);
  }
  if (status == DeviceStatus::Lost) {
    consolePrintf("\nPrinting on %s failed: %s.\n", device->target(kind(), unit()),
                  device->problem(kind(), unit()));
    programExit(1);
  }
  if (status == DeviceStatus::NotReady && kind() == DeviceKind::Standard && route != Route::Cups) {
    // The standard printer device reports no status; a failure there
    // would lose the rest of the listing silently.
    consolePrintf("\nCan't print on the printer device %s: %s.\n", device->target(kind(), unit()),
                  device->problem(kind(), unit()));
    programExit(1);
  }
}

// The not-ready dialogue for a block that made no progress; returns once
// some of it has gone, with the count.
std::size_t waitReady(const unsigned char* bytes, std::size_t n) {
  if (onPort())
    consolePrintf("\nThe printer on %s%d is not ready.\n",
                  onParallel() ? "parallel port LPT" : "serial port COM", unit() + 1);
  else
    consolePrintf("\nThe standard printer is not ready.\n");
  consolePrintf("Device %s: %s.\n", device->target(kind(), unit()),
                device->problem(kind(), unit()));
  consolePrintf("Printing will continue automatically when it is ready.\n");
  consolePrintf("Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n");
  device->pause(kPrPauseMs);
  for (;;) {
    std::size_t taken = 0;
    DeviceStatus status = device->write(kind(), unit(), bytes, n, &taken);
    checkFatal(status);
    if (taken > 0 || status == DeviceStatus::Accepted) {
      consolePrintf("Resuming printing.\n");
      return taken;
    }
    device->pause(kPrRetryMs);
  }
}

void sendBlock() {
  std::size_t done = 0;
  while (done < blockLength) {
    std::size_t taken = 0;
    DeviceStatus status = device->write(kind(), unit(), block + done, blockLength - done, &taken);
    done += taken;
    if (status == DeviceStatus::Accepted) continue;
    checkFatal(status);
    if (taken == 0) done += waitReady(block + done, blockLength - done);
  }
  blockLength = 0;
}
}  // namespace

void prSetDevice(const PrinterDevice* d) {
  device = d ? d : &realDevice;
  blockLength = 0;
}

void prSetJobName(const char* name) { jobName = name; }

void prOpenCapture() {
  capture = open(kCaptureName, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (capture < 0) {
    consolePrintf("Can't create the capture file '%s'.\n", kCaptureName);
    programExit(1);
  }
  exitAddStep(closeCapture);
}

namespace {
void checkCaptureOpen() {
  if (onCapture() && capture < 0) {
    consolePrintf("\nThe capture file is not open: nothing can be printed.\n");
    programExit(1);
  }
}

// A full block goes into the capture file or to the device.
void passBlock() {
  if (!onCapture()) return sendBlock();
  if (!writeCapture()) {
    consolePrintf("\nCan't write to the capture file '%s'.\n", kCaptureName);
    programExit(1);
  }
}
}  // namespace

void prPutc(int byte) {
  checkCaptureOpen();
  block[blockLength++] = (unsigned char)byte;
  if (blockLength == sizeof block) passBlock();
}

void prWrite(const unsigned char* bytes, std::size_t n) {
  checkCaptureOpen();
  while (n > 0) {
    std::size_t room = sizeof block - blockLength;
    std::size_t chunk = n < room ? n : room;
    std::memcpy(block + blockLength, bytes, chunk);
    blockLength += chunk;
    bytes += chunk;
    n -= chunk;
    if (blockLength == sizeof block) passBlock();
  }
}

void prPuts(const char* text) {
  const unsigned char* p = (const unsigned char*)text;
  for (;;) {
    std::size_t run = std::strcspn((const char*)p, "\n");
    prWrite(p, run);
    if (p[run] == '\0') return;
    prWrite((const unsigned char*)"\r\n", 2);
    p += run + 1;
  }
}

void prPrintf(const char* format, ...) {
  char buf[kFormatBytes];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  prPuts(buf);
}

void prFinish() {
  if (onCapture()) {
    // The capture file's last bytes reach the disk only now: a loss there
    // is a listing that was not made.
    if (capture < 0) return;
    bool written = writeCapture();
    if (close(capture) != 0) written = false;
    capture = -1;
    if (!written) {
      consolePrintf("Can't write to the capture file '%s'.\n", kCaptureName);
      programExit(1);
    }
    return;
  }
  if (blockLength > 0) sendBlock();
  checkFatal(device->finish(kind(), unit()));
}
