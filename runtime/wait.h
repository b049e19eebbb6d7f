// The waits and transfers that a break (Ctrl-C) can end. The break is let
// through only inside the waits (ppoll), and the checks between them look
// for a pending one, so a break is never lost: it ends the program through
// programExit with status 130. Before each wait the console's output goes
// out, so that a prompt or a message shows while the program waits.
#pragma once

#include <cstddef>

// Ends the program with status 130 when a break came since the last check.
void waitCheckBreak();

// Waits up to ms milliseconds.
void waitPause(int ms);

// poll() on one descriptor for up to ms milliseconds (-1: no limit); gives
// poll's result and the events seen.
int waitPoll(int fd, short events, int ms, short* revents);

// read() and write() that a break ends. With mayWait (a pipe, FIFO or
// device, which can keep a call waiting) the transfer waits in waitPoll
// first and moves at most a pipe's atomic block at a time. waitRead gives
// read's result (errno set on -1); waitWriteAll is true when every byte
// was written.
long waitRead(int fd, void* into, std::size_t n, bool mayWait);
bool waitWriteAll(int fd, const void* bytes, std::size_t n, bool mayWait);

// The console these waits serve: flush sends out what it holds, endLine
// ends the line a break cut short. Either may be nullptr.
void waitSetConsole(void (*flush)(), void (*endLine)());
