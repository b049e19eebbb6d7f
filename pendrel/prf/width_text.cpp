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
  int inLine = kWidthsPerLine;
  for (int i = 0; i < count; i++) {
    q = putDecimalText(q, width(i));
    *q++ = ' ';
    if (--inLine == 0) {
      q--;
      lineEnd();
      *q++ = ' ';
      inLine = kWidthsPerLine;
    }
  }
  if (inLine != kWidthsPerLine) q--;  // no blank after the last value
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
