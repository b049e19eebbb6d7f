// A block of bytes in memory that grows as it is filled: whole inputs read
// at once, and results built before they are written.
#pragma once

#include <cstddef>

struct Bytes {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// Makes room for at least more bytes after size; false when memory is short.
bool bytesReserve(Bytes* b, std::size_t more);

void bytesFree(Bytes* b);
