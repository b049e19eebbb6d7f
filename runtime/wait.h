// The waits and transfers that an ending signal (Ctrl-C, SIGTERM...) can
// end. The ending signals are let through only inside the waits (ppoll),
// and the checks between them look for a pending one, so a signal is never
// lost: it ends the program through programEndBySignal. Before each wait
// the console's output goes out, so that a prompt or a message shows while
// the program waits.
#pragma once

#include <cstddef>

// Ends the program by the ending signal that came since the last check, if
// one did (nothing while the program is ending already).
void waitCheckSignals();

// Ends the program by sig, an ending signal the caller took itself
// (signalsTakeEnding), as a wait would have: its line ended first.
[[noreturn]] void waitEndBySignal(int sig);

// Waits up to ms milliseconds.
void waitPause(int ms);

// The time in milliseconds by a clock that only goes forward, for the
// deadlines of waits.
long waitClockMs();

// poll() on one descriptor for up to ms milliseconds (-1: no limit); gives
// poll's result and the events seen.
int waitPoll(int fd, short events, int ms, short* revents);

// read() and write() that an ending signal ends. With mayWait (a pipe,
// FIFO or device, which can keep a call waiting) the transfer waits in
// waitPoll first and moves at most a pipe's atomic block at a time.
// waitRead gives read's result (errno set on -1); waitWriteAll is true
// when every byte was written.
long waitRead(int fd, void* into, std::size_t n, bool mayWait);
bool waitWriteAll(int fd, const void* bytes, std::size_t n, bool mayWait);

// Sends out what the console holds, before a wait that is not one of these
// (a library's own).
void waitFlushConsole();

// The console these waits serve: flush sends out what it holds, endLine
// ends the line a signal cut short. Either may be nullptr.
void waitSetConsole(void (*flush)(), void (*endLine)());
