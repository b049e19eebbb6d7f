/*
 * Holds the symbol set tables against the C library's iconv, code by code, and then against values
 * written out by hand. The comparison covers the first character of each code that isn't a
 * control. The later tests cover what a converter can't tell: which codes are controls, the second
 * characters, the ids and the default counts. The tests share no state and can run in any order.
 */
#include "pendrel/fonts/symbol_sets.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// The character iconv gives for one byte in the named encoding; 0 when it
// has none.
unsigned iconvCharacter(const char* encoding, int code) {
  // UTF-32LE fixes the byte order and so writes no byte order mark, which would otherwise take the
  // place of the first character.
  iconv_t cd = iconv_open("UTF-32LE", encoding);
  if (cd == (iconv_t)-1) return 0;
  char in[1] = {(char)code};
  unsigned char out[8] = {};
  char* from = in;
  char* to = (char*)out;
  std::size_t left = 1, room = sizeof out;
  std::size_t r = iconv(cd, &from, &left, &to, &room);
  iconv_close(cd);
  // Exactly four bytes must have been written, one character. A failed conversion counts as no
  // character.
  if (r == (std::size_t)-1 || room != sizeof out - 4) return 0;
  // Lowest byte first: E9 00 00 00 is U+00E9. The cast keeps the top byte from being shifted into
  // an int's sign bit.
  return out[0] | out[1] << 8 | out[2] << 16 | (unsigned)out[3] << 24;
}

// Each code outside the controls is the character the C library's
// converter gives, and a code it does not convert stands for none.
TEST(SymbolSets, AreTheConvertersCharacters) {
  struct Row {
    SymbolSet set;
    const char* encoding;
  };
  const Row rows[] = {
      {SymbolSet::kRoman8, "HP-ROMAN8"},
      {SymbolSet::kLatin1, "ISO-8859-1"},
      {SymbolSet::kPc8, "CP437"},
      {SymbolSet::kAscii, "ASCII"},
  };
  for (const Row& row : rows) {
    // Tried beforehand because iconvCharacter also gives 0 when the encoding is unknown, which
    // would look like a set of undefined codes.
    iconv_t cd = iconv_open("UTF-32LE", row.encoding);
    if (cd == (iconv_t)-1) GTEST_SKIP() << "iconv has no " << row.encoding;
    iconv_close(cd);
    for (int code = 0; code < 256; code++) {
      SCOPED_TRACE(std::string(row.encoding) + " code " + std::to_string(code));
      unsigned out[2] = {};
      int n = symbolSetCharacters(row.set, code, out);
      // Controls are left out of the comparison, as iconv does convert them (0x0A to U+000A) while
      // the table must give none.
      if (symbolSetIsControl(row.set, code)) {
        EXPECT_EQ(n, 0);
        continue;
      }
      unsigned expected = iconvCharacter(row.encoding, code);
      // No character is compared as 0, so a code the converter refuses, such as 0x80 in ASCII,
      // must have none in the table either.
      EXPECT_EQ(n > 0 ? out[0] : 0u, expected);
    }
  }
}

TEST(SymbolSets, ControlsAndUndefinedCodesStandForNothing) {
  unsigned out[2];
  const SymbolSet sets[] = {SymbolSet::kRoman8, SymbolSet::kLatin1, SymbolSet::kPc8,
                            SymbolSet::kAscii};
  for (SymbolSet set : sets) {
    EXPECT_EQ(symbolSetCharacters(set, 0, out), 0);
    EXPECT_EQ(symbolSetCharacters(set, 31, out), 0);
    EXPECT_EQ(symbolSetCharacters(set, 127, out), 0);
    // Codes just outside 0-255 must give none, not read beyond a table.
    EXPECT_EQ(symbolSetCharacters(set, 256, out), 0);
    EXPECT_EQ(symbolSetCharacters(set, -1, out), 0);
  }
  EXPECT_TRUE(symbolSetIsControl(SymbolSet::kRoman8, 0x9F));
  EXPECT_TRUE(symbolSetIsControl(SymbolSet::kLatin1, 0x80));
  EXPECT_FALSE(symbolSetIsControl(SymbolSet::kPc8, 0x80));
  EXPECT_FALSE(symbolSetIsControl(SymbolSet::kAscii, 0x80));  // undefined, not a control
  EXPECT_EQ(symbolSetCharacters(SymbolSet::kRoman8, 0xFF, out), 0);
  EXPECT_EQ(symbolSetCharacters(SymbolSet::kAscii, 0xC5, out), 0);
  EXPECT_EQ(symbolSetCharacters(SymbolSet::kPc8, 0x80, out), 1);
  EXPECT_EQ(out[0], 0x00C7u);
}

TEST(SymbolSets, SecondCharactersServeWhereAFontLacksTheFirst) {
  struct Row {
    SymbolSet set;
    int code;
    unsigned first, second;
  };
  const Row rows[] = {
      {SymbolSet::kRoman8, 0xA9, 0x02CB, 0x0060},  // grave accent
      {SymbolSet::kRoman8, 0xA0, 0x00A0, 0x0020},  // no-break space
      {SymbolSet::kLatin1, 0xAD, 0x00AD, 0x002D},  // soft hyphen
      {SymbolSet::kPc8, 0xFF, 0x00A0, 0x0020},
      {SymbolSet::kPc8, 0xEA, 0x03A9, 0x2126},  // Omega, the ohm sign
  };
  for (const Row& r : rows) {
    unsigned out[2];
    ASSERT_EQ(symbolSetCharacters(r.set, r.code, out), 2) << r.code;
    EXPECT_EQ(out[0], r.first);
    EXPECT_EQ(out[1], r.second);
  }
  unsigned out[2];
  // A code with a single character returns 1, and then only out[0] may be relied on.
  EXPECT_EQ(symbolSetCharacters(SymbolSet::kRoman8, 0xC5, out), 1);
  EXPECT_EQ(out[0], 0x00E9u);
}

TEST(SymbolSets, IdsAndDefaultCounts) {
  // For an unknown id the set and count are fillers and are not checked. The whole string has to
  // match, so "8U" followed by a space is refused.
  struct Row {
    const char* id;
    bool known;
    SymbolSet set;
    int count;
  };
  const Row rows[] = {
      {"8U", true, SymbolSet::kRoman8, 256}, {"0N", true, SymbolSet::kLatin1, 256},
      {"10U", true, SymbolSet::kPc8, 256},   {"0U", true, SymbolSet::kAscii, 128},
      {"0n", true, SymbolSet::kLatin1, 256}, {"19U", false, SymbolSet::kRoman8, 0},
      {"8", false, SymbolSet::kRoman8, 0},   {"", false, SymbolSet::kRoman8, 0},
      {"8U ", false, SymbolSet::kRoman8, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    SymbolSet set = SymbolSet::kRoman8;
    ASSERT_EQ(symbolSetFromId(r.id, &set), r.known);
    if (!r.known) continue;
    EXPECT_EQ(set, r.set);
    EXPECT_EQ(symbolSetDefaultCount(set), r.count);
    SymbolSet back;
    // Goes from the set to its id and back, which ties the two functions together whatever case
    // the row's id had.
    EXPECT_TRUE(symbolSetFromId(symbolSetId(set), &back));
    EXPECT_EQ(back, set);
  }
  SymbolSet set;
  EXPECT_TRUE(symbolSetFromPcl(10, 'U', &set));
  EXPECT_EQ(set, SymbolSet::kPc8);
  EXPECT_FALSE(symbolSetFromPcl(19, 'U', &set));
  // The value 0 is known with U and N, so this refusal rests on the letter.
  EXPECT_FALSE(symbolSetFromPcl(0, 'E', &set));
}

}  // namespace
