/*
 * Checks the text form byte by byte around the edges of the escaped ranges in both families, then
 * as whole strings against small buffers. Both tests go through formOf, which also compares the
 * returned length with the terminated text.
 */
#include "pendrel/printer/text_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string formOf(const std::string& bytes, bool canon, std::size_t capacity = 1024) {
  char out[1024];
  std::size_t n =
      textFormOf(out, capacity, (const unsigned char*)bytes.data(), bytes.size(), canon);
  EXPECT_EQ(n, std::strlen(out));
  return std::string(out, n);
}

TEST(TextForm, EachByteOfBothFamilies) {
  struct Row {
    int byte;
    const char* hp;
    const char* canon;
  };
  const Row rows[] = {
      {0x00, "\\000", "\\000"}, {0x07, "\\007", "\\007"}, {0x09, "\\009", "\\009"},
      {0x0A, "\\010", "\\010"}, {0x1B, "\\e", "\\e"},     {0x1F, "\\031", "\\031"},
      {0x20, " ", " "},         {'"', "\"", "\""},        {'\\', "\\", "\\"},
      {0x7E, "~", "~"},         {0x7F, "\\127", "\\127"}, {0x80, "\x80", "\\128"},
      {0x9B, "\x9b", "\\155"},  {0x9F, "\x9f", "\\159"},  {0xA0, "\xa0", "\xa0"},
      {0xFF, "\xff", "\xff"},
  };
  for (const Row& r : rows) {
    std::string b(1, (char)r.byte);
    EXPECT_EQ(formOf(b, false), r.hp) << r.byte;
    EXPECT_EQ(formOf(b, true), r.canon) << r.byte;
    // A byte counts as escaped exactly when its expected form differs from the byte itself, so the
    // table serves this check too.
    EXPECT_EQ(textFormEscapes((unsigned char)r.byte, false), std::string(r.hp) != b);
    EXPECT_EQ(textFormEscapes((unsigned char)r.byte, true), std::string(r.canon) != b);
  }
}

TEST(TextForm, WholeTextAndTheBuffersEnd) {
  // The explicit length 8 keeps the zero byte and the b after it in the input.
  EXPECT_EQ(formOf(std::string("a\x1b&l1O\0b", 8), false), "a\\e&l1O\\000b");
  EXPECT_EQ(formOf("", false), "");
  // Only whole forms: room for "ab" and a terminator, not for half of \e.
  EXPECT_EQ(formOf("ab\x1b", false, 4), "ab");
  // 2 + 2 + 1 = 5 bytes, an exact fit.
  EXPECT_EQ(formOf("ab\x1b", false, 5), "ab\\e");
  EXPECT_EQ(formOf("x", false, 1), "");
}

}  // namespace
