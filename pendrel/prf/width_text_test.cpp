#include "pendrel/prf/width_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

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

// The widest numbers a font could give stay within the room.
TEST(FormatWidthTable, TheWidestNumbersFit) {
  int widths[256];
  for (int i = 0; i < 256; i++) widths[i] = i % 2 ? INT_MIN : -32768;
  char text[kWidthTableTextMax];
  std::size_t n = formatWidthTable(widths, 256, text);
  ASSERT_LE(n, kWidthTableTextMax);
  std::string t(text, n);
  EXPECT_EQ(t.substr(0, 20), "{-32768 -2147483648 ");
  EXPECT_EQ(t.substr(t.size() - 13), "-2147483648}\n");
}

}  // namespace
