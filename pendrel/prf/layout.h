// The PRF byte layout: limits, versions, and the byte-level write and read
// operations that the writer, the text converter and the font listing share.
// 16-bit values are stored low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"

constexpr int kPrfMaxFonts = 100;
constexpr int kPrfMaxColorAttrs = 15;
constexpr int kPrfMaxVersion = 4;     // readers reject anything newer
constexpr int kPrfEndOfText = 0x1A;   // mark after the commentary

// Whether a version carries the minor-version byte and 256-entry tables.
inline bool prfHasMinorVersion(int version) { return version >= 3; }
inline int prfTableEntries(int version) { return version >= 3 ? 256 : 128; }
inline bool prfHasColorAttrs(int version) { return version >= 2; }

// The largest file the limits allow: a commentary of 255 characters, 100
// fonts with names of 79 characters, full strings and 256-entry tables,
// and 15 colour/attribute entries likewise.
constexpr std::size_t kPrfMaxBytes = 255 + 1 + 1 + 2 + 2 +
                                     kPrfMaxFonts * (80 + 1 + 1 + 2 + 2 + 1 + 256 + 256 + 512) +
                                     1 + kPrfMaxColorAttrs * (80 + 1 + 256 + 256);

inline void prfWriteByte(Sink* out, int value) { sinkPutc(out, value & 0xFF); }

// Low byte, then high byte.
inline void prfWriteWord(Sink* out, int value) {
  sinkPutc(out, value & 0xFF);
  sinkPutc(out, (value >> 8) & 0xFF);
}

// The signed 16-bit value stored at bytes, low byte first.
inline std::int16_t prfWordAt(const unsigned char* bytes) {
  return (std::int16_t)(std::uint16_t)(bytes[0] | bytes[1] << 8);
}

// n 16-bit values from their bytes in the file, and back.
inline void prfWordsFromBytes(std::int16_t* values, const unsigned char* bytes, int n) {
  for (int i = 0; i < n; i++) values[i] = prfWordAt(bytes + 2 * i);
}

inline void prfWordsToBytes(unsigned char* bytes, const std::int16_t* values, int n) {
  for (int i = 0; i < n; i++) {
    bytes[2 * i] = (unsigned char)((std::uint16_t)values[i] & 0xFF);
    bytes[2 * i + 1] = (unsigned char)((std::uint16_t)values[i] >> 8);
  }
}

// n values in a row, each low byte first.
void prfWriteWords(Sink* out, const std::int16_t* values, int n);
void prfWriteZeroWords(Sink* out, int n);

void prfWriteText(Sink* out, const char* text);  // characters, then 0x00
void prfWriteCounted(Sink* out, const std::uint8_t* counted);

// 0..255, or -1 at the end of the input.
inline int prfReadByte(Source* in) { return sourceGetc(in); }

// The bytes of the terminated text at the input's position: up to its
// 0x00, or to the end of the input when it has none (*terminated false).
inline std::size_t prfTextLength(const Source* in, bool* terminated) {
  const unsigned char* p = in->data + in->pos;
  std::size_t left = sourceLeft(in);
  const void* zero = left ? std::memchr(p, 0, left) : nullptr;
  *terminated = zero != nullptr;
  return zero ? (std::size_t)((const unsigned char*)zero - p) : left;
}

// The number of colour/attribute records, as a reader of the whole file
// takes it: none before version 2, and none where the section is missing
// (the end of the file) or holds the end-of-text mark 0x1A in its place.
inline int prfReadColorAttrCount(Source* in, int version) {
  if (!prfHasColorAttrs(version)) return 0;
  int count = prfReadByte(in);
  return count == kPrfEndOfText || count < 0 ? 0 : count;
}

// 0..65535, or -1 when the input ends within the value.
inline int prfReadWord(Source* in) {
  if (sourceLeft(in) < 2) {
    in->pos = in->size;
    return -1;
  }
  int w = in->data[in->pos] | in->data[in->pos + 1] << 8;
  in->pos += 2;
  return w;
}
