#include "pendrel/prf/width_text.h"

#include "pendrel/prf/decimal.h"
#include "pendrel/prf/layout.h"
#include "runtime/line_ends.h"

namespace {
constexpr int kWidthsPerLine = 25;

// The layout, of the count values that width(i) gives.
template <typename Width>
std::size_t formatTable(Width width, int count, char* out, bool textStream) {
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
  for (int i = 0; i < count;) {
    int inLine = count - i < kWidthsPerLine ? count - i : kWidthsPerLine;
    for (int lineEnds = i + inLine; i < lineEnds; i++) {
      q = putDecimalAndBlank(q, width(i));
    }
    q--;
    if (inLine == kWidthsPerLine) {
      lineEnd();
      *q++ = ' ';
    }
  }
  *q++ = '}';
  lineEnd();
  return (std::size_t)(q - out);
}
}  // namespace

std::size_t formatWidthTable(const int* widths, int count, char* out, bool textStream) {
  return formatTable([widths](int i) { return widths[i]; }, count, out, textStream);
}

std::size_t formatPrfWidthTable(const unsigned char* words, int count, char* out,
                                bool textStream) {
  return formatTable([words](int i) { return (int)prfWordAt(words + 2 * i); }, count, out,
                     textStream);
}
