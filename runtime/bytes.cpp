#include "runtime/bytes.h"

#include <cstdlib>

bool bytesReserve(Bytes* b, std::size_t more) {
  if (b->capacity - b->size >= more) return true;
  std::size_t want = b->capacity < 4096 ? 4096 : b->capacity;
  while (want - b->size < more) {
    if (want > (std::size_t)-1 / 2) return false;
    want *= 2;
  }
  void* grown = std::realloc(b->data, want);
  if (!grown) return false;
  b->data = (unsigned char*)grown;
  b->capacity = want;
  return true;
}

void bytesFree(Bytes* b) {
  std::free(b->data);
  *b = Bytes();
}
