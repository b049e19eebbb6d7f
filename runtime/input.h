// Inputs read whole: a file is opened by name and read once, from where it
// stands to its end, into memory, never past a limit. A FIFO, a pipe or a
// device can keep a read waiting; Ctrl-C ends that wait.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "runtime/bytes.h"

struct Input {
  int fd = -1;
  struct stat info;  // the open file: its kind, size and identity
};

// Opens name for reading, or with forUpdate for reading and writing (the
// file must exist then and is not cut). A directory never opens. False,
// with errno set, when nothing opens.
bool inputOpen(Input* in, const char* name, bool forUpdate = false);

// Whether a read can wait: anything but a regular file.
inline bool inputMayWait(const Input* in) { return !S_ISREG(in->info.st_mode); }

enum class ReadAll {
  complete,  // out holds the whole input
  tooLong,   // more than limit bytes: out holds the first limit
  failed,    // a read failed: *error tells why; never taken as the end
  noMemory,
};

// Reads the rest of the input into out (emptied first), reading no more
// than limit + 1 bytes: one past the limit tells a longer input.
ReadAll inputReadAll(Input* in, Bytes* out, std::size_t limit, int* error);

void inputClose(Input* in);
