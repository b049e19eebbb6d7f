// The console at the byte level, the break key and the signals that end or
// stop the program. Standard input is read one byte at a time (never ahead
// of the byte delivered), standard output written raw. On a terminal, input
// runs in non-canonical mode with the terminal's echo off and the signal
// keys on; the saved settings come back at every end of the program, fatal
// signals included, and while it is suspended.
//
// Ctrl-C (SIGINT) is blocked outside the waits; every wait lets it through
// atomically (ppoll), and the checks between waits look for a pending one,
// so a break is never lost. It ends the program through programExit with
// status 130. A SIGINT ignored at the start stays ignored.
#pragma once

#include <cstddef>
#include <cstdio>

// Installs the signal handling; call once at the start of main.
void termStart();

// Next byte of standard input, 0..255, or -1 at its end. Flushes standard
// output first. Ctrl-C while waiting ends the program with status 130.
int termReadByte();

// One byte to standard output. On a terminal, ESC and 0x9B are shown as
// "^[" and "\x9B", so that bytes from a file cannot drive the terminal.
void termWriteByte(int c);
void termFlush();

// Ends the program with status 130 when Ctrl-C came since the last check.
void termCheckBreak();

// Waits up to ms milliseconds, ending the program on Ctrl-C.
void termPause(int ms);

// poll() on one descriptor for up to ms milliseconds (-1: no limit), in
// which Ctrl-C ends the program; gives poll's result and the events seen.
int termPollFd(int fd, short events, int ms, short* revents);

// read() and write() in which Ctrl-C ends the program. With mayWait (a pipe,
// FIFO or device, which can keep a call waiting) the transfer waits in
// termPollFd first and moves at most a pipe's atomic block at a time.
// termRead gives read's result (errno set on -1); termWriteAll is true when
// every byte was written.
long termRead(int fd, void* into, std::size_t n, bool mayWait);
bool termWriteAll(int fd, const void* bytes, std::size_t n, bool mayWait);

// Holds back the signals that end the program around a step that must not
// be cut in two (giving a file a name and recording it for the cleanup);
// one that came meanwhile is acted on at the release.
void termHoldSignals();
void termReleaseSignals();

bool termIsTerminal();  // standard input is a terminal

// For tests: console output goes to out (nullptr: standard output again),
// and input comes from the given bytes instead of standard input (nullptr:
// standard input again). The bytes must outlive their use.
void termSetOutput(std::FILE* out);
void termSetScript(const char* bytes, std::size_t length);
