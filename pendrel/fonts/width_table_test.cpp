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

TEST(FormatWidthTable, TwentyFiveToALine) {
  int widths[256];
  for (int i = 0; i < 256; i++) widths[i] = i * 100;
  char text[kWidthTableTextMax];
  std::string t(text, formatWidthTable(widths, 128, text));
  EXPECT_EQ(t.substr(0, 8), "{0 100 2");
  EXPECT_EQ(t.substr(t.size() - 20), " 12500 12600 12700}\n");
  std::size_t lines = 0;
  for (char c : t) lines += c == '\n';
  EXPECT_EQ(lines, 6u);
  EXPECT_NE(t.find(" 2400\n 2500 "), std::string::npos);
  EXPECT_EQ(t.find("  "), std::string::npos);

  for (int i = 0; i < 256; i++) widths[i] = 65535;  // the widest entries fit
  std::size_t n = formatWidthTable(widths, 256, text);
  ASSERT_LE(n, kWidthTableTextMax);
  t.assign(text, n);
  EXPECT_EQ(t.substr(t.size() - 8), " 65535}\n");
  lines = 0;
  for (char c : t) lines += c == '\n';
  EXPECT_EQ(lines, 11u);
}

}  // namespace
