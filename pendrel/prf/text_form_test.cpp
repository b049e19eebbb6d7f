#include "pendrel/prf/text_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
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

// Every form at once where there is room, as a byte at a time: bytes of
// each kind, and rooms from none to more than enough.
TEST(TextForm, WholeTextAsByteByByte) {
  std::mt19937 random(3101);
  for (int round = 0; round < 20000; round++) {
    std::size_t n = random() % 40;
    unsigned char bytes[40];
    for (std::size_t i = 0; i < n; i++)
      bytes[i] = (unsigned char)(random() % 2 ? 'a' + random() % 26 : random());
    std::size_t capacity = 1 + random() % 200;
    TextForm form = random() % 2 ? TextForm::kShown : TextForm::kPrtString;
    char a[200], b[200];
    std::size_t an = textFormOf(a, capacity, bytes, n, form);
    std::size_t bn = textFormOfPlain(b, capacity, bytes, n, form);
    ASSERT_EQ(std::string(a, an + 1), std::string(b, bn + 1)) << round;  // the terminator too
  }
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

// The table of the string form against its plain writer, every byte.
TEST(TextForm, PrtStringFormsOfTheTableAreThoseWritten) {
  for (int b = 0; b <= 255; b++) {
    char table[kTextFormMax], plain[kTextFormMax];
    int n = prtStringFormOf(table, (unsigned char)b);
    ASSERT_EQ(n, textFormOfByte(plain, (unsigned char)b, TextForm::kPrtString)) << b;
    ASSERT_EQ(std::string(table, (std::size_t)n), std::string(plain, (std::size_t)n)) << b;
  }
}

// A string's form by words and the table against its form a byte at a
// time: strings of every length up to 255, of bytes kept, bytes of every
// kind and runs of both.
TEST(TextForm, StringFormAsByteByByte) {
  std::mt19937 random(20261231);
  for (int round = 0; round < 3000; round++) {
    std::size_t n = random() % 256;
    unsigned char bytes[256];
    int kind = (int)(random() % 5);
    for (std::size_t i = 0; i < n; i++) {
      unsigned r = (unsigned)random();
      bytes[i] = kind == 0   ? (unsigned char)(0x20 + r % 0x5F)
                 : kind == 1 ? (unsigned char)r
                 : kind == 2 ? (unsigned char)"\"\\\x1b\x7f\x80" "ab "[r % 8]
                 : kind == 3 ? (unsigned char)(r % 8 ? 'a' + r % 26 : r >> 8)
                             : (unsigned char)(r % 16 ? 'a' : '"');
    }
    std::string word(prtStringFormRoom(n), '\0'), plain(kTextFormMax * n + 1, '\0');
    std::size_t wordQuotes = 99, plainQuotes = 99;
    word.resize(prtStringForm(&word[0], bytes, n, &wordQuotes));
    plain.resize(prtStringFormPlain(&plain[0], bytes, n, &plainQuotes));
    ASSERT_EQ(word, plain) << round;
    ASSERT_EQ(wordQuotes, plainQuotes) << round;
  }
}

// Texts longer than a counted string: the chunks' quote counts over many
// blocks of chunks, quotes at every byte and at none.
TEST(TextForm, LongStringFormAsByteByByte) {
  std::mt19937 random(4111);
  for (std::size_t n : {4095u, 4096u, 4097u, 4111u, 4112u, 4113u, 10000u}) {
    for (int kind = 0; kind < 3; kind++) {
      std::string bytes(n, '"');
      for (std::size_t i = 0; i < n; i++)
        if (kind == 1 || (kind == 2 && random() % 3)) bytes[i] = (char)(kind == 1 ? 'a' : random());
      const unsigned char* b = (const unsigned char*)bytes.data();
      std::string word(prtStringFormRoom(n), '\0'), plain(kTextFormMax * n + 1, '\0');
      std::size_t wordQuotes = 0, plainQuotes = 1;
      word.resize(prtStringForm(&word[0], b, n, &wordQuotes));
      plain.resize(prtStringFormPlain(&plain[0], b, n, &plainQuotes));
      ASSERT_EQ(word, plain) << n << " " << kind;
      ASSERT_EQ(wordQuotes, plainQuotes) << n << " " << kind;
    }
  }
}

// The word test of the string form against its byte test: each byte value
// at each place of a word, after bytes that are kept and before any.
TEST(TextForm, WordOfTheStringFormMarksTheFirstByteNotKept) {
  if (!kWordScan) GTEST_SKIP() << "words are not stored low byte first";
  std::mt19937 random(1231);
  std::string kept;
  for (int b = 0; b < 256; b++)
    if (prtStringKeeps((unsigned char)b)) kept += (char)b;
  for (int b = 0; b < 256; b++) {
    for (int at = 0; at < 8; at++) {
      unsigned char bytes[8];
      for (int i = 0; i < 8; i++)
        bytes[i] = i < at ? (unsigned char)kept[random() % kept.size()] : (unsigned char)random();
      bytes[at] = (unsigned char)b;
      std::uint64_t marks = prtEscapedInWord(wordAt(bytes));
      if (prtStringKeeps((unsigned char)b)) {
        ASSERT_TRUE(marks == 0 || wordFirstMarked(marks) > at) << b << " " << at;
      } else {
        ASSERT_NE(marks, 0u) << b << " " << at;
        ASSERT_EQ(wordFirstMarked(marks), at) << b << " " << at;
      }
    }
  }
}

// Sixteen bytes at a time as findAny finds them: texts of every length up
// to 80 around the chunks' ends, with no value, one at any place, or many.
TEST(HoldsAny, AsFindAny) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; round++) {
    std::size_t n = random() % 81;
    unsigned char bytes[80];
    for (std::size_t i = 0; i < n; i++) bytes[i] = (unsigned char)('a' + random() % 26);
    int hits = (int)(random() % 3);
    for (int h = 0; h < hits && n; h++)
      bytes[random() % n] = (unsigned char)" \t\r\n;\"\x1a"[random() % 7];
    bool found = findAny(bytes, n, ' ', '\t', '\r', '\n', ';', '"', 0x1A) != n;
    ASSERT_EQ(holdsAny(bytes, n, ' ', '\t', '\r', '\n', ';', '"', 0x1A), found) << round;
  }
}

}  // namespace
