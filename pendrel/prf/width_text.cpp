#include "pendrel/prf/width_text.h"

#include <cstdint>
#include <cstring>

#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "runtime/line_ends.h"

namespace {
constexpr std::size_t kWidthsPerLine = 25;

// The layout, of the count values that width(i) gives, each written with
// its blank by put(q, width(i)).
template <typename Width, typename Put>
std::size_t formatTable(Width width, Put put, int count, char* out, bool textStream) {
  char* q = out;
  auto lineEnd = [&] {
    if (textStream)
      q += putLineEnd((unsigned char*)q, LineFeeds::kNotAfterCr, false);
    else
      *q++ = '\n';
  };
  *q++ = '{';
  // A line at a time, each value and a blank after it; a line's last blank
  // gives way to the line's end and the blank that begins the next line,
  // the table's last blank to its brace.
  std::size_t n = count > 0 ? (std::size_t)count : 0;
  for (std::size_t i = 0; i < n;) {
    if (n - i >= kWidthsPerLine) {
      // A whole line: a count the compiler knows, laid out without a loop.
#pragma GCC unroll 25
      for (std::size_t k = 0; k < kWidthsPerLine; k++) q = put(q, width(i + k));
      i += kWidthsPerLine;
      q--;
      lineEnd();
      *q++ = ' ';
    } else {
      for (; i < n; i++) q = put(q, width(i));
      q--;
    }
  }
  *q++ = '}';
  lineEnd();
  return (std::size_t)(q - out);
}

// Whether each of the count 16-bit words at words (low byte first) is
// below kTableDecimals, from their high bytes or'ed together eight bytes
// at a time: a test per table instead of one per value.
bool allInTable(const unsigned char* words, int count) {
  static_assert(kTableDecimals == 1024, "the test takes the high byte below 4");
  std::size_t n = 2 * (std::size_t)count, i = 0;
  std::uint64_t all = 0;
#pragma GCC unroll 8
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, words + i, 8);
    all |= w;
  }
  unsigned char bytes[8];
  std::memcpy(bytes, &all, 8);
  unsigned high = bytes[1] | bytes[3] | bytes[5] | bytes[7];
  for (i += 1; i < n; i += 2) high |= words[i];
  return high < 4;
}
}  // namespace

std::size_t formatWidthTable(const int* widths, int count, char* out, bool textStream) {
  return formatTable([widths](std::size_t i) { return widths[i]; }, putDecimalAndBlank, count, out,
                     textStream);
}

std::size_t formatPrfWidthTable(const unsigned char* words, int count, char* out,
                                bool textStream) {
  if (!allInTable(words, count)) return formatPrfWidthTablePlain(words, count, out, textStream);
  return formatTable(
      [words](std::size_t i) { return (unsigned)(std::uint16_t)prfWordAt(words + 2 * i); },
      putTableDecimalAndBlank, count, out, textStream);
}

std::size_t formatPrfWidthTablePlain(const unsigned char* words, int count, char* out,
                                     bool textStream) {
  return formatTable([words](std::size_t i) { return (int)prfWordAt(words + 2 * i); },
                     putDecimalAndBlank, count, out, textStream);
}
