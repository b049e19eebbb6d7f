#include "pendrel/prf/text_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string formOf(const std::string& bytes, TextForm form, std::size_t capacity = 1024) {
  char out[1024];
  std::size_t n = textFormOf(out, capacity, (const unsigned char*)bytes.data(), bytes.size(), form);
  EXPECT_EQ(n, std::strlen(out));
  return std::string(out, n);
}

TEST(TextForm, EachByteOfBothForms) {
  struct Row {
    int byte;
    const char* shown;
    const char* prt;  // in a quoted string of the text conversion
  };
  const Row rows[] = {
      {0x00, "\\000", "\\000"}, {0x07, "\\007", "\\007"}, {0x09, "\\009", "\\009"},
      {0x0A, "\\010", "\\010"}, {0x1B, "\\e", "\\e"},       {0x1F, "\\031", "\\031"},
      {0x20, " ", " "},           {'"', "\"", "\"\""},        {'\\', "\\", "\\\\"},
      {0x7E, "~", "~"},           {0x7F, "\\127", "\\127"}, {0x80, "\\128", "\\128"},
      {0x9B, "\\155", "\\155"}, {0x9F, "\\159", "\\159"}, {0xA0, "\xa0", "\\160"},
      {0xFF, "\xff", "\\255"},
  };
  for (const Row& r : rows) {
    std::string b(1, (char)r.byte);
    EXPECT_EQ(formOf(b, TextForm::kShown), r.shown) << r.byte;
    EXPECT_EQ(formOf(b, TextForm::kPrtString), r.prt) << r.byte;
    EXPECT_EQ(textFormEscapes((unsigned char)r.byte, TextForm::kShown), std::string(r.shown) != b);
  }
}

TEST(TextForm, WholeTextAndTheBuffersEnd) {
  const TextForm shown = TextForm::kShown;
  EXPECT_EQ(formOf(std::string("a\x1b&l1O\0b", 8), shown), "a\\e&l1O\\000b");
  EXPECT_EQ(formOf("", shown), "");
  // Only whole forms: room for "ab" and a terminator, not for half of \e.
  EXPECT_EQ(formOf("ab\x1b", shown, 4), "ab");
  EXPECT_EQ(formOf("ab\x1b", shown, 5), "ab\\e");
  EXPECT_EQ(formOf("x", shown, 1), "");
}

// The digits of the string form are those of printf's "\%03d".
TEST(TextForm, PrtStringEscapesAreFormattedPrint) {
  for (int b = 0; b <= 255; b++) {
    if (b == 0x1B || !textFormEscapes((unsigned char)b, TextForm::kPrtString)) continue;
    char mine[kTextFormMax], theirs[8];
    ASSERT_EQ(textFormOfByte(mine, (unsigned char)b, TextForm::kPrtString), 4);
    std::snprintf(theirs, sizeof theirs, "\\%03d", b);
    ASSERT_EQ(std::string(mine, 4), theirs) << b;
  }
}

}  // namespace
