// A PRD file by its name: which names the tool takes, the one opening of
// the file, and the one write of its swap word. The tool changes a regular
// file whose name ends in .prd and nothing else: a program, a device or a
// directory that happens to be named is never opened, and the word is
// written whole or not at all.
#pragma once

#include <cstddef>

#include "runtime/input.h"

enum class PrdOpen {
  opened,      // file holds the open file, a regular one
  notPrd,      // the name does not end in .prd (in any case), or names
               // something other than a regular file; nothing was opened
  cannotOpen,  // *error says why (errno)
  replaced,    // another file took the name's place between the look and
               // the opening; what opened is closed again
};

// Looks at the name of length bytes (a typed zero byte counts, and makes
// a name that cannot be opened), then at what it names, and only then
// opens it, once, for reading and writing.
PrdOpen prdOpen(const char* name, std::size_t length, Input* file, int* error);

enum class WordWrite {
  written,    // the new word is in the file, on the disk
  signalled,  // an ending signal came first (signal): nothing was written
  undone,     // the write failed (error; 0 when only one byte went) and
              // the old word is back
  notUndone,  // the same, and the old word could not go back (undoError,
              // 0 when only one byte went)
};

struct WordWriteResult {
  WordWrite outcome;
  int error;
  int undoError;
  int signal;
};

// Writes newWord at the swap word's place, low byte first, in one 2-byte
// write, and flushes it to the disk. The ending signals are held from the
// look for one that came (then nothing is written) to the end of the
// write or of its undoing, which puts oldWord back.
WordWriteResult writeSwapWord(int fd, unsigned oldWord, unsigned newWord);
