// The console at the byte level: standard input read one byte at a time
// (never ahead of the byte delivered), standard output written raw, and the
// user's break key. On a terminal, input runs in non-canonical mode with the
// terminal's echo off and the signal keys on; the saved settings come back
// at every end of the program.
#pragma once

#include <cstddef>
#include <cstdio>

// Installs the break handler; call once at the start of main.
void termStart();

// Next byte of standard input, 0..255, or -1 at its end. Flushes standard
// output first. Ctrl-C while waiting ends the program with status 130.
int termReadByte();

// One raw byte to standard output; a pending Ctrl-C ends the program here.
void termWriteByte(int c);
void termFlush();

// Ends the program with status 130 when Ctrl-C came since the last check.
// Blocking calls elsewhere return EINTR on Ctrl-C and should check.
void termCheckBreak();

// Waits up to ms milliseconds, ending the program on Ctrl-C.
void termPause(int ms);

// poll() on one descriptor for up to ms milliseconds (-1: no limit), in
// which Ctrl-C ends the program; gives poll's result and the events seen.
int termPollFd(int fd, short events, int ms, short* revents);

bool termIsTerminal();  // standard input is a terminal

// For tests: console output goes to out (nullptr: standard output again),
// and input comes from the given bytes instead of standard input (nullptr:
// standard input again). The bytes must outlive their use.
void termSetOutput(std::FILE* out);
void termSetScript(const char* bytes, std::size_t length);
