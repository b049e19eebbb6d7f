// Printing through a CUPS queue: the whole listing goes to the spooler as
// one job in the printer's own language (document format
// application/vnd.cups-raw), through libcups. A connection setting
// "cups:QUEUE" names the queue, "cups:" alone the user's default
// destination. The server is the one libcups finds (CUPS_SERVER,
// client.conf, the local socket).
//
// One job per run: it is created on the first write, takes every block,
// and is finished by cupsFinish. Each exchange with the server is bounded:
// the connection by the CUPS connection limit, each request by the CUPS
// answer limit (settings.h). A job still open when the program ends (a
// fatal error, a server that stopped answering, an ending signal in the
// middle) is cancelled in one attempt within the same limits, so the
// spooler never prints half a listing.
//
// Built without libcups, every call fails with a reason saying so.
#pragma once

#include <cstddef>

#include "pendrel/settings/settings.h"

enum class CupsStatus {
  Done,
  Unreachable,  // no server to talk to, or no answer, before the job exists: worth waiting for
  Failed,       // the destination does not exist, or the job was refused or lost
};

// True when setting is a CUPS setting ("cups:" or "cups:QUEUE").
bool cupsIsSetting(const char* setting);

// Whether this program can print through CUPS at all.
bool cupsSupported();

// True when a CUPS server is reachable and has a default destination; the
// next job then goes there unless cupsUseSetting names another. Asked once
// per run.
bool cupsDefaultReachable(const TimeLimits& limits);

// The destination of the job: the part after "cups:" of setting, empty for
// the default destination. Ignored once the job exists.
void cupsUseSetting(const char* setting);

// Writes bytes[0..n) to the job, creating it first (titled title) when it
// does not exist yet. Either every byte goes or none.
CupsStatus cupsWrite(const char* title, const unsigned char* bytes, std::size_t n,
                     const TimeLimits& limits);

// Closes the job's document: the spooler then has all of it. Done also
// when no job was ever started.
CupsStatus cupsFinish(const TimeLimits& limits);

// For messages: the destination ("CUPS queue NAME", or the default
// destination while it is not known by name), why the last call failed,
// and the finished job's queue and number.
const char* cupsDestination();
const char* cupsProblem();
const char* cupsQueue();
int cupsJobId();
