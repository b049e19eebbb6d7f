// The printer output channel: every byte for the printer goes through
// prPutc, to the connection that portWord names (parallel or serial unit,
// the capture file, or the standard printer device). On the parallel and
// serial connections a byte that is not accepted starts the not-ready
// dialogue, which retries the same byte until it goes or the user breaks
// off. The device sits behind PrinterDevice so the layers above can be
// tested against a memory sink.
#pragma once

#include "runtime/device.h"

struct PrinterDevice {
  DeviceStatus (*send)(DeviceKind kind, int unit, int byte);
  void (*pause)(int ms);  // a wait in which Ctrl-C ends the program
};

constexpr int kPrPauseMs = 1000;  // after the not-ready messages
constexpr int kPrRetryMs = 200;   // between retries of the same byte

// nullptr puts the real devices back.
void prSetDevice(const PrinterDevice* device);

void prPutc(int byte);
// Byte by byte through prPutc, with a CR before every LF.
void prPuts(const char* text);
// Formats (a formatted NUL ends the text) and sends the result with prPuts.
void prPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The not-ready dialogue for byte; returns once the byte has gone.
void prWaitReady(int byte);
