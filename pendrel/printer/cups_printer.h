// Printing through a CUPS queue: the whole listing goes to the spooler as
// one job in the printer's own language (document format
// application/vnd.cups-raw), through libcups. A connection setting
// "cups:QUEUE" names the queue, "cups:" alone the user's default
// destination. The server is the one libcups finds (CUPS_SERVER,
// client.conf, the local socket).
//
// One job per run: it is created on the first write, takes every block,
// and is finished by cupsFinish. Every request goes over a connection of
// our own, after a probe that the server answers IPP, and is bounded: the
// connection by the CUPS connection limit, each request by the CUPS answer
// limit (settings.h), its waits in slices in which an ending signal is
// acted on. The job's name carries a token of the run (pendrel-PID-TIME).
// A job still open when the program ends (a fatal error, a server that
// stopped answering, an ending signal in the middle) is cancelled within
// the same limits, so the spooler never prints half a listing; after a
// Create-Job that went unanswered, the jobs named with the token are. A
// signal during Create-Job waits for its answer, to cancel the job it
// names. A job that cannot be shown cancelled is reported on the console
// ("The job Q-N may still print: ...") and the run fails with status 1.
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
// does not exist yet. Either every byte goes or none. giveUpAt (by
// waitClockMs; -1: none) cuts short the exchanges of a try in a not-ready
// wait where the wait's bound comes first.
CupsStatus cupsWrite(const char* title, const unsigned char* bytes, std::size_t n,
                     const TimeLimits& limits, long giveUpAt);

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
