#include "pendrel/printer/channel.h"

#include <cstdarg>
#include <cstdio>

#include "pendrel/console/console.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/term.h"

namespace {
const PrinterDevice realDevice = {deviceSend, termPause};
const PrinterDevice* device = &realDevice;

// Room for a full file name: the listing's first line carries one.
constexpr int kFormatBytes = 136 + kNameCapacity;

bool onParallel() { return (portWord & 0x80) != 0; }
int unit() { return portWord & 3; }
DeviceKind portKind() { return onParallel() ? DeviceKind::Parallel : DeviceKind::Serial; }
}  // namespace

void prSetDevice(const PrinterDevice* d) { device = d ? d : &realDevice; }

void prPutc(int byte) {
  byte &= 0xFF;
  if (portWord & 0xC0) {
    if (device->send(portKind(), unit(), byte) != DeviceStatus::Accepted) prWaitReady(byte);
    return;
  }
  if (portWord == 1) {
    if (!captureFile) {
      consolePrintf("\nThe capture file is not open: nothing can be printed.\n");
      programExit(1);
    }
    streamPutc(captureFile, byte);
    if (streamFailed(captureFile)) {
      consolePrintf("\nCan't write to the capture file '%s'.\n", streamName(captureFile));
      programExit(1);
    }
    return;
  }
  // The standard printer device reports no status; a failure there would
  // lose the rest of the listing silently, so it ends the run.
  if (device->send(DeviceKind::Standard, 0, byte) != DeviceStatus::Accepted) {
    consolePrintf("\nCan't print on the printer device %s: %s.\n",
                  deviceTarget(DeviceKind::Standard, 0), deviceProblem(DeviceKind::Standard, 0));
    programExit(1);
  }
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

void prWaitReady(int byte) {
  consolePrintf("\nThe printer on %s%d is not ready.\n",
                onParallel() ? "parallel port LPT" : "serial port COM", unit() + 1);
  consolePrintf("Printing will continue automatically when it is ready.\n");
  consolePrintf("Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n");
  device->pause(kPrPauseMs);
  while (device->send(portKind(), unit(), byte) != DeviceStatus::Accepted) device->pause(kPrRetryMs);
  consolePrintf("Resuming printing.\n");
}
