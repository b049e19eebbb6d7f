// The PRF byte layout: versions, the largest valid file, and 16-bit values,
// which are stored low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pendrel/prf/description.h"

constexpr int kPrfMaxVersion = 4;  // readers reject anything newer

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

// The signed 16-bit value stored at bytes, low byte first.
inline std::int16_t prfWordAt(const unsigned char* bytes) {
  return (std::int16_t)(std::uint16_t)(bytes[0] | bytes[1] << 8);
}

// The width table entry i of a font (0 past its table).
inline std::int16_t descWidth(const DescFont& f, int i) {
  return i < f.widthEntries ? prfWordAt(f.widths + 2 * i) : 0;
}

// The count signed 16-bit values stored at bytes, low byte first, into
// out: where the machine stores its own so, they are the same bytes.
inline void prfWordsAt(std::int16_t* out, const unsigned char* bytes, int count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(out, bytes, 2 * (std::size_t)count);
#else
  for (int i = 0; i < count; i++) out[i] = prfWordAt(bytes + 2 * i);
#endif
}

// Stores v at bytes, low byte first.
inline void prfPutWord(unsigned char* bytes, std::uint16_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(bytes, &v, 2);  // one store
#else
  bytes[0] = (unsigned char)(v & 0xFF);
  bytes[1] = (unsigned char)(v >> 8);
#endif
}
