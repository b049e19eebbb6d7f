// The searches the text paths share: the first of a few byte values in a
// run of bytes, and the tests of eight bytes at once in a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The offset of the first of the n bytes at p that equals one of values; n
// when none does. Reads nothing past the n bytes. Each value in turn cuts
// the run short at its first place.
template <typename... Values>
inline std::size_t findAny(const unsigned char* p, std::size_t n, Values... values) {
  auto cut = [&](int value) {
    const void* hit = std::memchr(p, value, n);
    if (hit) n = (std::size_t)((const unsigned char*)hit - p);
  };
  (cut((unsigned char)values), ...);
  return n;
}

// Eight bytes of a text as one word, the first the lowest, and tests of all
// eight at once through the carries of a few sums over the word. A test's
// result marks the bytes that pass it with their high bit, exactly up to
// the first such byte: no byte before it borrows or carries into the next;
// the marks after it mean nothing. Only where the machine stores words low
// byte first (kWordScan); elsewhere the callers go a byte at a time.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordScan = true;
#else
constexpr bool kWordScan = false;
#endif
constexpr std::uint64_t kWordOnes = 0x0101010101010101u;
constexpr std::uint64_t kWordHighs = 0x8080808080808080u;

inline std::uint64_t wordAt(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The bytes of w that equal c: the sum (w ^ c) - 1 borrows at them alone.
inline std::uint64_t wordBytesEqual(std::uint64_t w, unsigned char c) {
  std::uint64_t x = w ^ (kWordOnes * c);
  return (x - kWordOnes) & ~x & kWordHighs;
}

// Where the first byte that a test marked stands in its word (marks not 0).
inline int wordFirstMarked(std::uint64_t marks) { return __builtin_ctzll(marks) / 8; }

// The bytes from p up to the first c (or end), copied to *out as far as
// outEnd lets them; *out is left after them, and the result is where they
// end. A byte at a time: the plain form of copyUntil.
inline const unsigned char* copyUntilPlain(const unsigned char* p, const unsigned char* end,
                                           unsigned char** out, unsigned char* outEnd,
                                           unsigned char c) {
  unsigned char* q = *out;
  for (; p < end && *p != c; p++)
    if (q < outEnd) *q++ = *p;
  *out = q;
  return p;
}

// The rest of a long run up to c: found by memchr, copied as far as outEnd
// lets it; the part of copyUntil that goes past a few blocks.
inline const unsigned char* copyLongRun(const unsigned char* p, const unsigned char* end,
                                        unsigned char** out, unsigned char* q,
                                        unsigned char* outEnd, unsigned char c) {
  const unsigned char* stop = (const unsigned char*)std::memchr(p, c, (std::size_t)(end - p));
  std::size_t n = (std::size_t)((stop ? stop : end) - p), room = (std::size_t)(outEnd - q);
  std::memcpy(q, p, n < room ? n : room);
  *out = q + (n < room ? n : room);
  return p + n;
}

// The same by blocks: 16 bytes at a time with SSE2 (else eight, a word),
// each copied whole and searched for c, and a run longer than a few blocks
// found by memchr. Writes nothing at or past outEnd. The escape processing
// of a string's text copies such runs up to each backslash; the tests hold
// this to the plain form (figures in bench/README.md). Inlined: the
// escape loop calls it for every run.
[[gnu::always_inline]] inline const unsigned char* copyUntil(const unsigned char* p,
                                                             const unsigned char* end,
                                                             unsigned char** out,
                                                             unsigned char* outEnd,
                                                             unsigned char c) {
  unsigned char* q = *out;
  int blocks = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8((char)c);
  for (; end - p >= 16 && outEnd - q >= 16; blocks++) {
    if (blocks == 4) return copyLongRun(p, end, out, q, outEnd, c);
    __m128i bytes = _mm_loadu_si128((const __m128i*)p);
    _mm_storeu_si128((__m128i*)q, bytes);
    if (unsigned found = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))) {
      int run = __builtin_ctz(found);
      *out = q + run;
      return p + run;
    }
    p += 16;
    q += 16;
  }
#endif
  for (; kWordScan && end - p >= 8 && outEnd - q >= 8; blocks++) {
    if (blocks == 4) return copyLongRun(p, end, out, q, outEnd, c);
    std::uint64_t w = wordAt(p);
    std::memcpy(q, &w, 8);
    if (std::uint64_t found = wordBytesEqual(w, c)) {
      int run = wordFirstMarked(found);
      *out = q + run;
      return p + run;
    }
    p += 8;
    q += 8;
  }
  *out = q;
  return copyUntilPlain(p, end, out, outEnd, c);
}
