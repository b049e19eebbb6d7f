#include "pendrel/printer/channel.h"

#include <cstdarg>
#include <cstdio>

#include "pendrel/console/console.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/term.h"

namespace {
const PrinterDevice realDevice = {deviceWrite,    deviceFinish,  deviceTarget,
                                  deviceVariable, deviceProblem, termPause};
const PrinterDevice* device = &realDevice;

constexpr const char* kCaptureName = "quilprn.cap";
Stream* capture = nullptr;  // open while portWord is 1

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

// programExit has closed every stream by the time this runs.
void forgetCapture() { capture = nullptr; }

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
  if (status == DeviceStatus::NotReady && kind() == DeviceKind::Standard) {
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
  consolePrintf("\nThe printer on %s%d is not ready.\n",
                onParallel() ? "parallel port LPT" : "serial port COM", unit() + 1);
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

void prOpenCapture() {
  capture = openFile(kCaptureName, "w");
  if (!capture) {
    consolePrintf("Can't create the capture file '%s'.\n", kCaptureName);
    programExit(1);
  }
  exitAddCleanup(forgetCapture);
}

void prPutc(int byte) {
  byte &= 0xFF;
  if (onCapture()) {
    if (!capture) {
      consolePrintf("\nThe capture file is not open: nothing can be printed.\n");
      programExit(1);
    }
    streamPutc(capture, byte);
    if (streamFailed(capture)) {
      consolePrintf("\nCan't write to the capture file '%s'.\n", kCaptureName);
      programExit(1);
    }
    return;
  }
  block[blockLength++] = (unsigned char)byte;
  if (blockLength == sizeof block) sendBlock();
}

void prPuts(const char* text) {
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
    if (*p == '\n') prPutc('\r');
    prPutc(*p);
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
    if (!capture) return;
    bool written = streamClose(capture);
    capture = nullptr;
    if (!written) {
      consolePrintf("Can't write to the capture file '%s'.\n", kCaptureName);
      programExit(1);
    }
    return;
  }
  if (blockLength > 0) sendBlock();
  checkFatal(device->finish(kind(), unit()));
}
