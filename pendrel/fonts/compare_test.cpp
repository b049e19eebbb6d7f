/*
 * Checks the comparison of width tables at three depths: the parsing of select strings by itself,
 * the comparison against a small font made up for the test, and the full path through installed
 * fonts. The made-up font is written as an AFM file whose widths follow a formula, so expected
 * texts can be worked out by hand; widths_ starts as its matching table and tests then spoil some
 * entries. Tests that need the font libraries or system fonts are skipped where those are absent.
 */
#include "pendrel/fonts/compare.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pendrel/fonts/libraries.h"
#include "pendrel/fonts/width_table.h"

namespace {

SelectedFace read(PrinterFamily family, const std::string& s) {
  SelectedFace f;
  readSelectString(family, (const unsigned char*)s.data(), (int)s.size(), &f);
  return f;
}

TEST(ReadSelectString, WhatTheStringAsksFor) {
  struct Row {
    PrinterFamily family;
    std::string select;
    int typeface;
    bool italic, bold, known;
    SymbolSet set;
  };
  const PrinterFamily hp = PrinterFamily::kHp, canon = PrinterFamily::kCanon;
  const SymbolSet r8 = SymbolSet::kRoman8, l1 = SymbolSet::kLatin1, pc8 = SymbolSet::kPc8,
                  ascii = SymbolSet::kAscii;
  // The Canon strings are cut after \x9b because a hexadecimal escape takes in as many digits as
  // follow: \x9b42 would be read as one number. In the fourth HP row the weight is 2, below the 3
  // that makes bold, and in the fifth 3b is undone by 0B and 1s by 0S.
  const Row rows[] = {
      {hp, "\x1b(8U\x1b(s1p10v0s0b4T", 4, false, false, true, r8},
      {hp, "\x1b(s1p10v0s0b5T", 5, false, false, true, r8},  // no ESC ( ID: Roman-8
      {hp, "\x1b(0N\x1b(s1p12v1s3b4101T", 4101, true, true, true, l1},
      {hp, "\x1b(10U\x1b(s1P\x1b(s4148t2B", 4148, false, false, true, pc8},
      {hp, "\x1b(0U\x1b(s3b0B\x1b(s4t1s0S", 4, false, false, true, ascii},  // the last counts
      {hp, "\x1b(19U\x1b(s1p10v4T", 4, false, false, false, r8},
      {hp, "\x1b(8.5U\x1b(s4T", 4, false, false, false, r8},
      {hp, "\x1b(s1p10v", kNoTypeface, false, false, true, r8},
      {canon, "\x1b(B\x1b-A\x9b" "42 C\x9b" "0;26m\x9b" "5y", 5, false, false, true, l1},
      {canon, "\x1b(B\x9b" "0;3m\x9b" "4y", 4, true, false, true, ascii},
      {canon, "\x1b(B\x1b[1m\x1b[3y", 3, false, true, true, ascii},
      {canon, "\x9b" "1;3m\x9b" "22m\x9b" "3y", 3, true, false, true, ascii},
      {canon, "\x9b" "1;3m\x9bm", kNoTypeface, false, false, true, ascii},
      {canon, "\x1b(0\x1b-A\x9b" "4y", 4, false, false, false, ascii},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.select);
    SelectedFace f = read(r.family, r.select);
    EXPECT_EQ(f.typeface, r.typeface);
    EXPECT_EQ(f.italic, r.italic);
    EXPECT_EQ(f.bold, r.bold);
    EXPECT_EQ(f.symbolSetKnown, r.known);
    // With an unknown set, the value of symbolSet carries no meaning, so it is left unchecked.
    if (r.known) {
      EXPECT_EQ(f.symbolSet, r.set);
    }
  }
}

// A face whose widths at 10.08 points (42 dots to the em) are easy to
// tell: each printable ASCII character and e acute has 8 + code % 21 dots.
class CompareTest : public ::testing::Test {
 protected:
  // A skip or a fatal failure here keeps the test body from running, but TearDown still runs.
  void SetUp() override {
    char why[512];
    if (!fontsBuilt()) GTEST_SKIP() << "built without fonts";
    if (!fontsLoad(why, sizeof why)) GTEST_SKIP() << why;
    // Tests run side by side, each in a process of its own.
    path_ = ::testing::TempDir() + "/compare_test." + std::to_string(getpid()) + ".afm";
    // 96 glyphs: the 95 from 0x20 to 0x7E and eacute.
    std::string afm = "StartFontMetrics 3.0\nFamilyName Test Sans\nStartCharMetrics 96\n";
    char line[80];
    for (int c = 0x20; c < 0x7F; c++) {
      // The advance is in thousandths of the em and the division rounds down. 'W' (87) is 8 + 87 %
      // 21 = 11 dots wide, so WX is 261, which at 42 dots to the em is 10.96 and rounds to 11
      // again.
      std::snprintf(line, sizeof line, "C %d ; WX %d ; N uni%04X ;\n", c, 1000 * width(c) / 42, c);
      afm += line;
    }
    std::snprintf(line, sizeof line, "C -1 ; WX %d ; N eacute ;\n", 1000 * width(0xE9) / 42);
    afm += line + std::string("EndCharMetrics\n");
    FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(afm.c_str(), f);
    std::fclose(f);
    face_ = faceOpenFile(path_.c_str(), why, sizeof why);
    ASSERT_NE(face_, nullptr) << why;
    // Codes the face lacks get 0 here, which must not be reported as a difference.
    for (int c = 0; c < 256; c++) widths_[c] = (std::int16_t)(faceHas(c) ? width(c) : 0);
    widths_[0xA0] = (std::int16_t)width(' ');  // no-break space and soft hyphen, in 0N
    widths_[0xAD] = (std::int16_t)width('-');
  }
  void TearDown() override {
    faceClose(face_);
    // path_ is still empty when SetUp skipped before writing a file.
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // The widths in dots, 42 units of the face's em apart.
  static int width(int c) { return 8 + c % 21; }
  static bool faceHas(int c) { return (c >= 0x20 && c < 0x7F) || c == 0xE9; }

  Comparison compare(const std::string& select, int given, std::string* text,
                     PrinterFamily family = PrinterFamily::kHp) {
    TableToCompare t{"Helv10", family, read(family, select), 42, widths_, given};
    StandIn standIn = standInFor(family, t.face.typeface, false);
    char out[kComparisonTextMax] = "";
    Comparison c = compareWithFace(&t, standIn, face_, out, sizeof out);
    *text = out;
    return c;
  }

  std::string path_;
  Face* face_ = nullptr;
  std::int16_t widths_[256];
};

const char kHelvetica[] = "\x1b(0N\x1b(s1p10v0s0b4T";

TEST_F(CompareTest, ATableOfTheFontAgreesWithinADot) {
  std::string text;
  EXPECT_EQ(compare(kHelvetica, 256, &text), Comparison::kAgrees) << text;
  // Exactly one dot off in either direction is still agreement.
  widths_['A'] += 1;
  widths_['B'] -= 1;
  widths_[0x10] = 99;  // controls are not compared
  widths_[0x7F] = 99;
  widths_[0x90] = 99;
  widths_[0xC0] = 99;  // nor a character the font lacks
  EXPECT_EQ(compare(kHelvetica, 256, &text), Comparison::kAgrees) << text;
}

TEST_F(CompareTest, OneEntryChangedByThreeIsOneFindingNamingIt) {
  widths_['W'] -= 3;
  std::string text;
  EXPECT_EQ(compare(kHelvetica, 128, &text), Comparison::kDiffers);
  EXPECT_EQ(text, "width table of Helv10 differs from Test Sans at 10.08 points for 1 character: "
                  "W 8 (the font has 11)");
}

TEST_F(CompareTest, FiveNamedLargestFirstTiesByCode) {
  // The differences rank 9, 4, 4, 3, 2, 2, 2. Space (32) goes before '!' (33) at 4, and 'a' (97)
  // takes the fifth place before 'z' and '~', which are counted but not named. For code 233 the
  // font has 8 + 233 % 21 = 10, and 10 + 9 is 19.
  const int changes[][2] = {{'z', 2}, {'a', -2}, {' ', 4}, {0xE9, 9}, {'!', -4}, {'"', 3},
                            {'~', 2}};
  for (const auto& c : changes) widths_[c[0]] = (std::int16_t)(widths_[c[0]] + c[1]);
  std::string text;
  EXPECT_EQ(compare(kHelvetica, 256, &text), Comparison::kDiffers);
  EXPECT_EQ(text,
            "width table of Helv10 differs from Test Sans at 10.08 points for 7 characters: "
            "\\233 19 (the font has 10), \\032 23 (the font has 19), ! 16 (the font has 20), "
            "\" 24 (the font has 21), a 19 (the font has 21)");
  // Given 128 entries, the upper half is none of the table's.
  EXPECT_EQ(compare(kHelvetica, 128, &text), Comparison::kDiffers);
  // Without code 233 six differences are left, and the space leads.
  EXPECT_NE(text.find("for 6 characters: \\032 23"), std::string::npos) << text;
}

TEST_F(CompareTest, WhatCannotBeCompared) {
  struct Row {
    const char* select;
    const char* text;
  };
  // The open face is passed in these cases too, so the refusal comes from the typeface or the
  // symbol set alone.
  const Row rows[] = {
      {"\x1b(s1p10v4148T",
       "no font on this system shares the metrics of typeface 4148 (Univers): its width table is "
       "not compared"},
      {"\x1b(s1p10v4101T",
       "no font on this system shares the metrics of typeface 4101 (CG Times): its width table "
       "is not compared"},
      {"\x1b(s1p10v77T",
       "no font on this system shares the metrics of typeface 77: its width table is not "
       "compared"},
      {"\x1b(s1p10v", "the select string names no typeface: its width table is not compared"},
      {"\x1b(19U\x1b(s1p10v4T",
       "its symbol set is none of 8U, 0N, 10U and 0U: its width table is not compared"},
  };
  for (const Row& r : rows) {
    std::string text;
    EXPECT_EQ(compare(r.select, 256, &text), Comparison::kNotCompared) << r.select;
    EXPECT_EQ(text, r.text);
  }
  // A stand-in that shares the metrics but is not on the system.
  TableToCompare t{"Helv10", PrinterFamily::kHp, read(PrinterFamily::kHp, kHelvetica), 42,
                   widths_, 256};
  char out[kComparisonTextMax];
  EXPECT_EQ(compareWithFace(&t, standInFor(PrinterFamily::kHp, 4, false), nullptr, out, sizeof out),
            Comparison::kNotCompared);
  EXPECT_STREQ(out,
               "no font on this system shares the metrics of typeface 4 (Helvetica): its width "
               "table is not compared");
}

// The shipped examples' tables, made at 10 points, agree with their
// stand-ins at their heights (42 dots: 10.08 points).
TEST(CompareWidthTable, TheShippedExamplesAgree) {
  struct stat st;
  char why[512];
  if (!fontsBuilt() || !fontsLoad(why, sizeof why)) GTEST_SKIP() << "no fonts";
  if (stat("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", &st) != 0)
    GTEST_SKIP() << "fonts-urw-base35 not installed";
  struct Row {
    PrinterFamily family;
    const char* select;
    const char* pattern;
    const char* set;
    int count;
  };
  const Row rows[] = {
      {PrinterFamily::kHp, "\x1b(8U\x1b(s1p10v0s0b5T", "Nimbus Roman", "8U", 128},
      {PrinterFamily::kHp, "\x1b(8U\x1b(s1p10v0s0b4T", "Nimbus Sans", "8U", 128},
      {PrinterFamily::kCanon, "\x1b(B\x1b-A\x9b" "42 C\x9b" "0;26m\x9b" "5y", "Nimbus Roman", "0N",
       256},
      {PrinterFamily::kCanon, "\x1b(B\x1b-A\x9b" "42 C\x9b" "0;26m\x9b" "4y", "Nimbus Sans", "0N",
       256},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    Face* face = faceOpenPattern(r.pattern, why, sizeof why);
    ASSERT_NE(face, nullptr) << why;
    int widths[256];
    bool present[256];
    SymbolSet set;
    ASSERT_TRUE(symbolSetFromId(r.set, &set));
    // 1000 hundredths is 10 points, while a height of 42 dots is compared at 1008. The gap is
    // under one percent, about a third of a dot for a glyph one em wide, so rounding keeps it
    // within one dot.
    faceWidths(face, set, 1000, widths, present);  // as --size=10 makes them
    faceClose(face);
    std::int16_t table[256];
    // Entries past r.count are zero and stay outside the given range.
    for (int c = 0; c < 256; c++) table[c] = (std::int16_t)(c < r.count ? widths[c] : 0);
    TableToCompare t{"F", r.family, read(r.family, r.select), 42, table, r.count};
    char text[kComparisonTextMax] = "";
    EXPECT_EQ(compareWidthTable(&t, text, sizeof text), Comparison::kAgrees) << text;
    // Bold is another face, whose widths differ.
    t.face.bold = true;
    EXPECT_EQ(compareWidthTable(&t, text, sizeof text), Comparison::kDiffers);
    // rfind with position 0 finds the prefix only at the start; the count and the names after it
    // depend on the installed font.
    EXPECT_EQ(std::string(text).rfind(std::string("width table of F differs from ") + r.pattern +
                                          " at 10.08 points for ",
                                      0),
              0u)
        << text;
  }
}

}  // namespace
