#include "pendrel/prf/width_text.h"

#include "pendrel/prf/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>

namespace {

// The layout as the header says it, a value at a time: a blank between
// values, a line end and a blank after every 25th.
std::string layoutOf(const int* widths, int count, const char* lineEnd) {
  std::string t = "{";
  for (int i = 0; i < count; i++) {
    t += std::to_string(widths[i]);
    bool lineEnds = (i + 1) % 25 == 0;
    if (i + 1 < count || lineEnds) t += lineEnds ? std::string(lineEnd) + " " : " ";
  }
  return t + "}" + lineEnd;
}

TEST(FormatWidthTable, EveryCountLaidOutAsAValueAtATime) {
  int widths[256];
  for (int i = 0; i < 256; i++) widths[i] = (i * 7919) % 70000 - 3000;
  char text[kWidthTableTextMax];
  unsigned char words[2 * 256];
  for (int i = 0; i < 256; i++) {
    words[2 * i] = (unsigned char)(widths[i] & 0xFF);
    words[2 * i + 1] = (unsigned char)((widths[i] >> 8) & 0xFF);
  }
  int asWords[256];
  for (int i = 0; i < 256; i++) asWords[i] = (int)(std::int16_t)(std::uint16_t)widths[i];
  for (int count = 0; count <= 256; count++) {
    EXPECT_EQ(std::string(text, formatWidthTable(widths, count, text)),
              layoutOf(widths, count, "\n"))
        << count;
    EXPECT_EQ(std::string(text, formatWidthTable(widths, count, text, true)),
              layoutOf(widths, count, "\r\n"))
        << count;
    EXPECT_EQ(std::string(text, formatPrfWidthTable(words, count, text, false)),
              layoutOf(asWords, count, "\n"))
        << count;
  }
}

// A PRF table whose words all lie in the decimal table is written without
// a test per value: the same text as the layout, whatever the count, and
// whichever one word leaves the table (1024 and up, negative), at its
// first, middle or last place.
TEST(FormatWidthTable, PrfTablesInAndOutOfTheDecimalTable) {
  std::mt19937 random(1024);
  char text[kWidthTableTextMax];
  for (int round = 0; round < 2000; round++) {
    int count = (int)(random() % 257);
    int widths[256];
    unsigned char words[2 * 256];
    for (int i = 0; i < count; i++) widths[i] = (int)(random() % 1024);
    if (count && round % 2) {
      const int outside[] = {1024, 1025, 4096, 32767, -1, -32768, 1023};
      int at = round % 3 == 0 ? 0 : round % 3 == 1 ? count / 2 : count - 1;
      widths[at] = outside[random() % 7];
    }
    for (int i = 0; i < count; i++) {
      words[2 * i] = (unsigned char)(widths[i] & 0xFF);
      words[2 * i + 1] = (unsigned char)((widths[i] >> 8) & 0xFF);
    }
    bool textStream = random() % 2;
    std::string table(text, formatPrfWidthTable(words, count, text, textStream));
    ASSERT_EQ(table, layoutOf(widths, count, textStream ? "\r\n" : "\n")) << round;
    ASSERT_EQ(table, std::string(text, formatPrfWidthTablePlain(words, count, text, textStream)))
        << round;
  }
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

// A table's entries taken at once as they are taken one by one.
TEST(PrfWords, AllAtOnceAsOneByOne) {
  unsigned char bytes[2 * 256];
  for (int i = 0; i < 2 * 256; i++) bytes[i] = (unsigned char)(i * 37 + 11);
  for (int count : {0, 1, 128, 255, 256}) {
    std::int16_t all[256], each[256];
    for (int i = 0; i < 256; i++) all[i] = each[i] = -1;
    prfWordsAt(all, bytes, count);
    for (int i = 0; i < count; i++) each[i] = prfWordAt(bytes + 2 * i);
    for (int i = 0; i < 256; i++) ASSERT_EQ(all[i], each[i]) << count << " " << i;
  }
}

}  // namespace
