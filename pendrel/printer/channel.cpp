#include "pendrel/printer/channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/printer/cups_printer.h"
#include "pendrel/printer/device.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/wait.h"

namespace {
// Where the job goes: a device of the device layer, or a CUPS job. Decided
// on the first delivery and kept for the run.
enum class Route { Undecided, Device, Cups };

struct Channel {
  Bytes job;
  Route route;
  const char* jobName;
  int capture;           // the capture file's descriptor, or -1
  bool captureMayWait;   // it is a FIFO or a device
};

Channel channel = {Bytes(), Route::Undecided, "pendrel listing", -1, false};

constexpr const char* kCaptureName = "quilprn.cap";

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

// A cups: setting sends the job to CUPS; so does the standard printer
// device while PENDREL_PRN is unset and the spooler has a default
// destination.
bool viaCups() {
  if (channel.route == Route::Undecided) {
    const char* setting = deviceTarget(kind(), unit());
    if (kind() == DeviceKind::Standard && !std::getenv("PENDREL_PRN") && cupsDefaultReachable()) {
      channel.route = Route::Cups;
    } else if (cupsIsSetting(setting)) {
      cupsUseSetting(setting);
      channel.route = Route::Cups;
    } else {
      channel.route = Route::Device;
    }
  }
  return channel.route == Route::Cups;
}

// giveUpAt: the bound of the not-ready wait the write is a try of, -1: none.
DeviceStatus connectionWrite(const unsigned char* bytes, std::size_t n, std::size_t* taken,
                             long giveUpAt) {
  if (!viaCups()) return deviceWrite(kind(), unit(), bytes, n, taken, giveUpAt);
  *taken = 0;
  switch (cupsWrite(channel.jobName, bytes, n, giveUpAt)) {
    case CupsStatus::Done: *taken = n; return DeviceStatus::Accepted;
    case CupsStatus::Unreachable: return DeviceStatus::NotReady;
    default: return cupsSupported() ? DeviceStatus::Lost : DeviceStatus::BadSetting;
  }
}

DeviceStatus connectionFinish() {
  if (channel.route != Route::Cups) return deviceFinish(kind(), unit());
  if (cupsFinish() != CupsStatus::Done) return DeviceStatus::Lost;
  if (cupsJobId() > 0)
    consolePrintf("CUPS queue %s took the listing as job %d.\n", cupsQueue(), cupsJobId());
  return DeviceStatus::Accepted;
}

// A setting that cannot work is shown as it was written.
const char* connectionTarget() {
  if (channel.route == Route::Cups && cupsSupported()) return cupsDestination();
  return deviceTarget(kind(), unit());
}

const char* connectionProblem() {
  return channel.route == Route::Cups ? cupsProblem() : deviceProblem(kind(), unit());
}

// The ends that no waiting mends.
void checkFatal(DeviceStatus status) {
  if (status == DeviceStatus::BadSetting) {
    consolePrintf("\nThe printer setting %s=\"%s\" can never work: %s.\n",
                  deviceVariable(kind(), unit()), connectionTarget(), connectionProblem());
    programExit(1);
  }
  if (status == DeviceStatus::Lost) {
    consolePrintf("\nPrinting on %s failed: %s.\n", connectionTarget(), connectionProblem());
    programExit(1);
  }
  if (status == DeviceStatus::NotReady && kind() == DeviceKind::Standard &&
      channel.route != Route::Cups) {
    // The standard printer device reports no status; a failure there
    // would lose the rest of the listing silently.
    consolePrintf("\nCan't print on the printer device %s: %s.\n", connectionTarget(),
                  connectionProblem());
    programExit(1);
  }
}

// "The printer on parallel port LPT1", "The standard printer".
void describePrinter(char* out, std::size_t capacity) {
  if (onPort())
    std::snprintf(out, capacity, "The printer on %s%d",
                  onParallel() ? "parallel port LPT" : "serial port COM", unit() + 1);
  else
    std::snprintf(out, capacity, "The standard printer");
}

// The end of a not-ready wait that nobody may be there to break off.
[[noreturn]] void giveUp() {
  char printer[64], limit[32];
  describePrinter(printer, sizeof printer);
  describeLimit(timeLimits.waitMs, limit, sizeof limit);
  consolePrintf("\n%s (%s) is still not ready after %s: printing is abandoned.\n", printer,
                connectionTarget(), limit);
  programExit(1);
}

// The pause of the dialogue; where the wait's bound comes first, the wait
// ends there, with no try after it.
void pauseWithin(int ms, long giveUpAt) {
  if (giveUpAt >= 0) {
    long left = giveUpAt - waitClockMs();
    if (left <= ms) {
      if (left > 0) waitPause((int)left);
      giveUp();
    }
  }
  waitPause(ms);
}

// The not-ready dialogue for a block that made no progress; returns once
// some of it has gone, with the count.
std::size_t waitReady(const unsigned char* bytes, std::size_t n) {
  // The bound counts from the first "not ready", and each try ends by it.
  const long giveUpAt = timeLimits.waitMs > 0 ? waitClockMs() + timeLimits.waitMs : -1;
  char printer[64];
  describePrinter(printer, sizeof printer);
  consolePrintf("\n%s is not ready.\n", printer);
  consolePrintf("Device %s: %s.\n", connectionTarget(), connectionProblem());
  consolePrintf("Printing will continue automatically when it is ready.\n");
  consolePrintf("Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n");
  pauseWithin(timeLimits.pauseMs, giveUpAt);
  for (;;) {
    std::size_t taken = 0;
    DeviceStatus status = connectionWrite(bytes, n, &taken, giveUpAt);
    checkFatal(status);
    if (taken > 0 || status == DeviceStatus::Accepted) {
      consolePrintf("Resuming printing.\n");
      return taken;
    }
    pauseWithin(timeLimits.retryMs, giveUpAt);
  }
}

void sendBlock(const unsigned char* block, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    std::size_t taken = 0;
    DeviceStatus status = connectionWrite(block + done, length - done, &taken, -1);
    done += taken;
    if (status == DeviceStatus::Accepted) continue;
    checkFatal(status);
    if (taken == 0) done += waitReady(block + done, length - done);
  }
}

void deliverToCapture() {
  if (channel.capture < 0) return;
  // The capture file's bytes reach the disk only now: a loss there is a
  // listing that was not made.
  bool written = waitWriteAll(channel.capture, channel.job.data, channel.job.size,
                              channel.captureMayWait);
  if (close(channel.capture) != 0) written = false;
  channel.capture = -1;
  if (!written) {
    consolePrintf("Can't write to the capture file '%s'.\n", kCaptureName);
    programExit(1);
  }
}

void deliverToDevice() {
  const Bytes& job = channel.job;
  if (!viaCups()) deviceStartJob(kind(), unit(), job.size);
  for (std::size_t at = 0; at < job.size; at += kPrBlockBytes) {
    std::size_t left = job.size - at;
    sendBlock(job.data + at, left < kPrBlockBytes ? left : kPrBlockBytes);
  }
  checkFatal(connectionFinish());
}

// Room for n more bytes of the job.
void reserveJob(std::size_t n) {
  if (bytesReserve(&channel.job, n)) return;
  consolePrintf("\nPrint Job: No more room in memory\n");
  programExit(1);
}

void noCapture() {
  consolePrintf("\nThe capture file is not open: nothing can be printed.\n");
  programExit(1);
}
}  // namespace

void prSetJobName(const char* name) { channel.jobName = name; }

void prOpenCapture() {
  int fd = open(kCaptureName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    consolePrintf("Can't create the capture file '%s'.\n", kCaptureName);
    programExit(1);
  }
  if (channel.capture >= 0) close(channel.capture);
  channel.capture = fd;
  channel.captureMayWait = !S_ISREG(st.st_mode);
}

void prExpectJob(std::size_t n) {
  if (channel.job.size < n) reserveJob(n - channel.job.size);
}

void prPutc(int byte) {
  unsigned char b = (unsigned char)byte;
  prWrite(&b, 1);
}

void prWrite(const unsigned char* bytes, std::size_t n) {
  if (onCapture() && channel.capture < 0) noCapture();
  Bytes& job = channel.job;
  reserveJob(n);
  if (n > 0) std::memcpy(job.data + job.size, bytes, n);
  job.size += n;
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
  if (onCapture())
    deliverToCapture();
  else
    deliverToDevice();
  channel.job.size = 0;
}

void prTakeJob(Bytes* into) {
  bytesFree(into);
  *into = channel.job;
  channel.job = Bytes();
}
