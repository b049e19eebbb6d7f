// Input held in memory, read whole from its file, and the byte operations
// of the readers over it: one byte of push-back, -1 at the end.
#pragma once

#include <cstddef>

struct Source {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;
};

inline Source sourceOver(const void* data, std::size_t size) {
  return Source{(const unsigned char*)data, size, 0};
}

// 0..255, or -1 at the end of the input (and at every read after it).
inline int sourceGetc(Source* in) { return in->pos < in->size ? in->data[in->pos++] : -1; }

// Pushes back the byte just read; does nothing for -1.
inline void sourceUngetc(Source* in, int c) {
  if (c >= 0) in->pos--;
}

inline std::size_t sourceLeft(const Source* in) { return in->size - in->pos; }
