// The printer output channel: every byte for the printer goes through
// prPutc, to the connection that portWord names (parallel or serial unit,
// the capture file, or the standard printer device). A connection whose
// setting is cups:QUEUE or cups:, and the standard printer device while
// PENDREL_PRN is unset and CUPS has a default destination, goes to a CUPS
// queue as one job instead. The channel owns the capture file. Device
// bytes go out in blocks; on the parallel and serial connections (and a
// CUPS server that cannot be reached) a block that makes no progress
// starts the not-ready dialogue, which retries the rest of the block until
// it goes or the user breaks off. prFinish ends the job: the last block
// goes, the capture file is written out and closed, a network printer
// confirms it has everything, CUPS gets the end of the document. The
// device sits behind PrinterDevice so the layers above can be tested
// against a memory sink.
#pragma once

#include <cstddef>

#include "runtime/device.h"

struct PrinterDevice {
  DeviceStatus (*write)(DeviceKind kind, int unit, const unsigned char* bytes, std::size_t n,
                        std::size_t* taken);
  DeviceStatus (*finish)(DeviceKind kind, int unit);
  const char* (*target)(DeviceKind kind, int unit);
  const char* (*variable)(DeviceKind kind, int unit);
  const char* (*problem)(DeviceKind kind, int unit);
  void (*pause)(int ms);  // a wait in which Ctrl-C ends the program
};

constexpr int kPrPauseMs = 1000;  // after the not-ready messages
constexpr int kPrRetryMs = 200;   // between retries of the same bytes
constexpr std::size_t kPrBlockBytes = 4096;

// nullptr puts the real devices back.
void prSetDevice(const PrinterDevice* device);

// The name of the print job, for a spooler that shows it (a CUPS queue);
// the text must outlive the job.
void prSetJobName(const char* name);

// Creates quilprn.cap as the capture file; ends the program if it can't.
void prOpenCapture();

void prPutc(int byte);
// The same as prPutc for each byte, in one go.
void prWrite(const unsigned char* bytes, std::size_t n);
// Byte by byte through prPutc, with a CR before every LF.
void prPuts(const char* text);
// Formats (a formatted NUL ends the text) and sends the result with prPuts.
void prPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The end of the job; a job that did not arrive whole ends the program
// with status 1.
void prFinish();
