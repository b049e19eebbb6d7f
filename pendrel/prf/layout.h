// The PRF byte layout: limits, versions, and the byte-level write and read
// operations that the writer, the text converter and the font listing share.
// 16-bit values are stored low byte first.
#pragma once

#include <cstdint>

#include "runtime/stream.h"

constexpr int kPrfMaxFonts = 100;
constexpr int kPrfMaxColorAttrs = 15;
constexpr int kPrfMaxVersion = 4;     // readers reject anything newer
constexpr int kPrfEndOfText = 0x1A;   // mark after the commentary

// Whether a version carries the minor-version byte and 256-entry tables.
inline bool prfHasMinorVersion(int version) { return version >= 3; }
inline int prfTableEntries(int version) { return version >= 3 ? 256 : 128; }
inline bool prfHasColorAttrs(int version) { return version >= 2; }

inline void prfWriteByte(Stream* out, int value) { streamPutc(out, value & 0xFF); }

// Low byte, then high byte.
inline void prfWriteWord(Stream* out, int value) {
  streamPutc(out, value & 0xFF);
  streamPutc(out, (value >> 8) & 0xFF);
}

void prfWriteText(Stream* out, const char* text);  // characters, then 0x00
void prfWriteCounted(Stream* out, const std::uint8_t* counted);
void prfPatchByte(Stream* out, long offset, int value);

// 0..255, or -1 at the end of the input.
inline int prfReadByte(Stream* in) { return streamGetc(in); }

// 0..65535, or -1 when the input ends within the value.
inline int prfReadWord(Stream* in) {
  int lo = streamGetc(in);
  if (lo < 0) return -1;
  int hi = streamGetc(in);
  if (hi < 0) return -1;
  return lo | (hi << 8);
}
