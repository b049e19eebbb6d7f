// The console at the byte level: standard input read one byte at a time
// (never ahead of the byte delivered), standard output written raw. On a
// terminal, input runs in non-canonical mode with the terminal's echo off
// and the signal keys on; the saved settings come back at every end of the
// program, signals included, and while it is suspended (Ctrl-Z). A key
// wait that is continued in the foreground (fg) shows its line again, the
// prompt and what was typed after it, on a line of its own. Output is
// held in one buffer and goes out before every wait (a question's among
// them) and at the end, whatever standard output is.
#pragma once

#include <cstddef>
#include <cstdio>

// Installs the signal handling (runtime/signals.h) and the console the
// waits flush (runtime/wait.h); call once at the start of main.
void termStart();

// Next byte of standard input, 0..255, or -1 at its end. Flushes standard
// output first. An ending signal while waiting ends the program by it.
int termReadByte();

// One byte to standard output, as it is: bytes from a file are put in
// their text form before they come here.
void termWriteByte(int c);

// The n bytes at bytes, as termWriteByte writes them one by one.
void termWrite(const void* bytes, std::size_t n);

// The same with each line feed written as CR LF: straight into the held
// output where there is room, a console line (a check's finding) in one
// copy (see bench/README.md).
void termWriteLines(const void* bytes, std::size_t n);

// The same a piece at a time through a buffer of its own, each written as
// termWrite writes it: the plain form of termWriteLines, which the tests
// hold it to.
void termWriteLinesPlain(const void* bytes, std::size_t n);
void termFlush();

bool termIsTerminal();  // standard input is a terminal

// For tests: console output goes to out (nullptr: standard output again),
// and input comes from the given bytes instead of standard input (nullptr:
// standard input again). The bytes must outlive their use.
void termSetOutput(std::FILE* out);
void termSetScript(const char* bytes, std::size_t length);
