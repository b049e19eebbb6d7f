#include "pendrel/prf/width_text.h"

#include "pendrel/prf/decimal.h"

namespace {
constexpr int kWidthsPerLine = 25;
}  // namespace

std::size_t formatWidthTable(const int* widths, int count, char* out) {
  char* q = out;
  *q++ = '{';
  int inLine = kWidthsPerLine;
  for (int i = 0; i < count; i++) {
    q = putDecimalText(q, widths[i]);
    *q++ = ' ';
    if (--inLine == 0) {
      q[-1] = '\n';
      *q++ = ' ';
      inLine = kWidthsPerLine;
    }
  }
  if (count > 0 && inLine != kWidthsPerLine) q--;  // no blank after the last
  *q++ = '}';
  *q++ = '\n';
  return (std::size_t)(q - out);
}
