// A block of bytes in memory that grows as it is filled: whole inputs read
// at once, and results built before they are written. A large regular file
// may be mapped instead of read: its bytes then cost no copy and no fresh
// memory.
#pragma once

#include <sys/stat.h>

#include <cstddef>

struct Bytes {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  int mapping = -1;  // the file mapping that holds data, or -1
};

// Makes room for at least more bytes after size; false when memory is short
// (and for mapped bytes, which never grow).
bool bytesReserve(Bytes* b, std::size_t more);

// Maps the regular file open at fd, whose fstat is st, read-only, in place
// of reading it; what st says is what a later change is measured against.
// False when it cannot be mapped: it is then to be read as usual.
bool bytesMapFile(Bytes* b, int fd, const struct stat& st);

// Whether the mapped file of b has been cut short or written since it was
// mapped, so that what the run saw of it may not be what was there.
// Always false for bytes that were read. A file cut short reads as zeros
// past its new end, instead of ending the program.
bool bytesChanged(const Bytes* b);

// True when b maps the file st describes and neither has changed since
// (the same file, size and times; never cut short): the mapping still
// shows that file's bytes.
bool bytesMapsUnchanged(const Bytes* b, const struct stat& st);

void bytesFree(Bytes* b);
