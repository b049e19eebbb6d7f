// Input held in memory, read whole from its file, and the byte operations
// of the readers over it: one byte of push-back, -1 at the end.
#pragma once

#include <cstddef>
#include <cstring>

struct Source {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;
  // Where the token read last begins (after the white space before it): a
  // parse error names its place. The end of the input when nothing but
  // white space was left.
  std::size_t tokenStart;
  // The file's name as the user knows it, for the place of a parse error;
  // nullptr for input that has no lines (a PRF file).
  const char* name;
};

inline Source sourceOver(const void* data, std::size_t size) {
  return Source{(const unsigned char*)data, size, 0, 0, nullptr};
}

// 0..255, or -1 at the end of the input (and at every read after it).
inline int sourceGetc(Source* in) { return in->pos < in->size ? in->data[in->pos++] : -1; }

// Pushes back the byte just read; does nothing for -1.
inline void sourceUngetc(Source* in, int c) {
  if (c >= 0) in->pos--;
}

inline std::size_t sourceLeft(const Source* in) { return in->size - in->pos; }

// A place in a text: the line counted from 1 by line feeds, the column
// from 1 as the bytes after the last line feed.
struct TextPlace {
  long line;
  long column;
};

// A place known at an offset, from which later places are counted on:
// a reader that asks for places in file order counts each byte once.
struct PlaceCursor {
  std::size_t offset;
  TextPlace place;
};

// The place of the byte at offset (the end of the input at size), counted
// on from the cursor when it lies before offset, else from the start; the
// cursor is left at offset.
inline TextPlace sourcePlaceAfter(const Source* in, PlaceCursor* at, std::size_t offset) {
  if (offset > in->size) offset = in->size;
  if (at->offset > offset) *at = PlaceCursor{0, {1, 1}};
  const unsigned char* p = in->data + at->offset;
  const unsigned char* end = in->data + offset;
  while (const void* lineFeed = std::memchr(p, '\n', (std::size_t)(end - p))) {
    at->place.line++;
    at->place.column = 1;
    p = (const unsigned char*)lineFeed + 1;
  }
  at->place.column += end - p;
  at->offset = offset;
  return at->place;
}

// The place of the byte at offset, counted from the start.
inline TextPlace sourcePlace(const Source* in, std::size_t offset) {
  PlaceCursor start{0, {1, 1}};
  return sourcePlaceAfter(in, &start, offset);
}
