// The printer output channel. Every byte for the printer goes through
// prPutc, prWrite, prPuts or prPrintf, which add it to the print job in
// memory; prFinish delivers the job whole to the connection of the port:
// a parallel or serial unit or the standard printer device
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
#include <cstring>

#include "pendrel/settings/settings.h"
#include "runtime/bytes.h"

constexpr std::size_t kPrBlockBytes = 4096;

// The capture file of the port "file", in the current directory.
constexpr const char kPrCaptureName[] = "quilprn.cap";

// Where a job goes: a device of the device layer, or a CUPS job. Decided
// on the first delivery and kept for the run.
enum class PrRoute { kUndecided, kDevice, kCups };

// Why a job cannot be whole; the first that came.
enum class PrFailure { kNone, kNoRoom, kNoCapture };

// The printer of a run: the job being made, and where it goes.
struct Printer {
  Port port;
  PrinterKind kind;
  TimeLimits limits;
  Bytes job;
  PrFailure failure = PrFailure::kNone;  // the job takes no more bytes
  bool failureSaid = false;
  PrRoute route = PrRoute::kUndecided;
  const char* jobName = "pendrel listing";
  bool captureMade = false;  // the capture file was made: the job goes to it
  int capture = -1;          // a capture file that is a FIFO or a device, kept open
};

// A printer of the settings, with an empty job.
void prStart(Printer* p, const Settings& settings);

// The name of the print job, for a spooler that shows it (a CUPS queue);
// the text must outlive the job.
void prSetJobName(Printer* p, const char* name);

// Creates quilprn.cap as the capture file, empty; false when it can't
// (said on the console). The job is written into it whole at the end, as
// a conversion writes its output (runtime/replace.h); a FIFO or a device
// stays open for it.
bool prOpenCapture(Printer* p);

// A job of about n bytes is coming: room for it at once, so that the job
// does not grow by copies. False when there is none (said on the console).
bool prExpectJob(Printer* p, std::size_t n);

// Room for n more bytes of the job; false when the job can take no more
// (it has failed, or its capture file was not made), and the reason kept.
bool prJobRoom(Printer* p, std::size_t n);

void prPutc(Printer* p, int byte);
// The same as prPutc for each byte, in one go. Inline, for the summary
// makes a thousand small writes: a job that has room takes them at once.
inline void prWrite(Printer* p, const unsigned char* bytes, std::size_t n) {
  bool room = p->failure == PrFailure::kNone && p->job.capacity - p->job.size >= n &&
              (p->port.kind != PortKind::kCapture || p->captureMade);
  if (!room && !prJobRoom(p, n)) return;
  if (n > 0) std::memcpy(p->job.data + p->job.size, bytes, n);
  p->job.size += n;
}
// Text with a CR before every LF.
void prPuts(Printer* p, const char* text);
// Formats (a formatted NUL ends the text) and adds the result as prPuts.
void prPrintf(Printer* p, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The job cannot be made for want of memory: it takes no more bytes, and
// prJobWhole says so.
void prNoRoom(Printer* p);

// False when the job has lost bytes (no memory, no capture file), after
// saying so on the console: the job is not to be delivered.
bool prJobWhole(Printer* p);

// Delivers the job and starts a new one; false when it did not arrive
// whole (said on the console).
bool prFinish(Printer* p);

// Hands the job so far to the caller in place of a printer (into is freed
// first) and starts a new one.
void prTakeJob(Printer* p, Bytes* into);
