// The printer output channel. Every byte for the printer goes through
// prPutc, prWrite, prPuts or prPrintf, which add it to the print job in
// memory; prFinish delivers the job whole to the connection that portWord
// names: a parallel or serial unit or the standard printer device
// (pendrel/printer/device.h), or the capture file, which the channel owns.
// A connection whose setting is cups:QUEUE or cups:, and the standard
// printer device while PENDREL_PRN is unset and CUPS has a default
// destination, takes the job as a CUPS job instead.
//
// A device takes the job in blocks. On the parallel and serial connections
// (and a CUPS server that cannot be reached or does not answer) a block
// that makes no progress starts the not-ready dialogue, which offers the
// rest of the block again until it goes, the user breaks off, or the wait
// reaches its bound (PENDREL_WAIT, settings.h). Then the job ends: a
// network printer confirms that it has everything, CUPS gets the end of
// the document, the capture file is written and closed. A run that ends
// before prFinish delivers nothing.
#pragma once

#include <cstddef>

#include "runtime/bytes.h"

constexpr std::size_t kPrBlockBytes = 4096;

// The name of the print job, for a spooler that shows it (a CUPS queue);
// the text must outlive the job.
void prSetJobName(const char* name);

// Creates quilprn.cap as the capture file; ends the program if it can't.
void prOpenCapture();

// A job of about n bytes is coming: room for it at once, so that the job
// does not grow by copies.
void prExpectJob(std::size_t n);

void prPutc(int byte);
// The same as prPutc for each byte, in one go.
void prWrite(const unsigned char* bytes, std::size_t n);
// Text with a CR before every LF.
void prPuts(const char* text);
// Formats (a formatted NUL ends the text) and adds the result as prPuts.
void prPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Delivers the job and starts a new one; a job that did not arrive whole
// ends the program with status 1.
void prFinish();

// Hands the job so far to the caller in place of a printer (into is freed
// first) and starts a new one.
void prTakeJob(Bytes* into);
