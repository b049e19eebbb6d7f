/*
 * Scales face advances to printer dots in integer arithmetic, and fills a whole symbol set's
 * widths by looking each code up in the face.
 */
#include "pendrel/fonts/width_table.h"

namespace {
constexpr long long kDotsPerInch = 300;
constexpr long long kPointsPerInch = 72;

// C++ division truncates toward zero, so negative quotients need a step down: -600000 / 14400000
// gives 0, and becomes -1.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace

int widthInDots(long advance, int unitsPerEm, int sizeHundredths) {
  long long denominator = 2 * kPointsPerInch * 100 * (long long)unitsPerEm;
  long long numerator =
      2 * (long long)advance * sizeHundredths * kDotsPerInch + kPointsPerInch * 100 * unitsPerEm;
  return (int)floorDiv(numerator, denominator);
}

void faceWidths(const Face* face, SymbolSet set, int sizeHundredths, int widths[kWidthCodes],
                bool present[kWidthCodes]) {
  for (int code = 0; code < kWidthCodes; code++) {
    unsigned characters[2];
    int n = symbolSetCharacters(set, code, characters);
    long advance = 0;
    bool found = false;
    // The first candidate character the face has wins; later ones are not tried.
    for (int i = 0; i < n && !found; i++) found = faceAdvance(face, characters[i], &advance);
    present[code] = found;
    widths[code] = found ? widthInDots(advance, faceUnitsPerEm(face), sizeHundredths) : 0;
  }
}
