#include "pendrel/fonts/width_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exact half-up rounding, where floating point would land on either side.
TEST(WidthInDots, RoundsHalfUpExactly) {
  struct Row {
    long advance;
    int unitsPerEm;
    int sizeHundredths;
    int dots;
  };
  const Row rows[] = {
      {278, 1000, 1000, 12},    // 11.58
      {12, 1000, 1000, 1},      // 0.5 exactly: up
      {36, 1000, 1000, 2},      // 1.5 exactly
      {35, 1000, 1000, 1},      // 1.458
      {556, 1000, 1008, 23},    // 23.35 at 10.08 points
      {1000, 1000, 99900, 4163},  // 4162.5 at 999 points
      {1, 1000, 100, 0},
      {0, 2048, 1000, 0},
      {1139, 2048, 1000, 23},   // 23.17, a TrueType em
      {500000, 1000000, 850, 18},  // AFM thousandths: 17.7
      {-12, 1000, 1000, 0},     // -0.5 rounds up to 0
      {-13, 1000, 1000, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(widthInDots(r.advance, r.unitsPerEm, r.sizeHundredths), r.dots)
        << r.advance << "/" << r.unitsPerEm << " at " << r.sizeHundredths;
  // Every advance of a 1000-unit em at 10 points, against the exact
  // fraction: w = advance/24, half up.
  for (long a = 0; a < 3000; a++) EXPECT_EQ(widthInDots(a, 1000, 1000), (int)((2 * a + 24) / 48));
}

}  // namespace
