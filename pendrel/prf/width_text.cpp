#include "pendrel/prf/width_text.h"

#include "pendrel/prf/decimal.h"

namespace {
constexpr int kWidthsPerLine = 25;
}  // namespace

std::size_t formatWidthTable(const int* widths, int count, char* out) {
  char* q = out;
  *q++ = '{';
  for (int i = 0; i < count; i++) {
    q += formatDecimal(q, widths[i]);
    if ((i + 1) % kWidthsPerLine == 0) {
      *q++ = '\n';
      *q++ = ' ';
    } else if (i + 1 < count) {
      *q++ = ' ';
    }
  }
  *q++ = '}';
  *q++ = '\n';
  return (std::size_t)(q - out);
}
