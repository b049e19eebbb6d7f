#include "pendrel/printer/listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pendrel/printer/listing_test_support.h"
#include "pendrel/printer/printer_test_sink.h"
#include "tests/support/exit_trap.h"

namespace {
// Runs in a fresh directory so the listing can name its file briefly.
class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/listing_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(getcwd(old_, sizeof old_), old_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    setListingAllocator(nullptr);
    std::remove("t.prf");
    ASSERT_EQ(chdir(old_), 0);
    rmdir(dir_.c_str());
  }
  void write(const std::string& bytes) {
    std::FILE* fp = std::fopen("t.prf", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::fclose(fp);
  }
  std::string dir_;
  char old_[4096];
};

const std::string kNulLf("\x1b\0\n(s3T", 7);

TestFont courier() { return {"Courier", 50, 0, 0, 30, 0, "\x1b(s3T", "", {}}; }
TestFont timesItalic() {
  return {"Times", 42, 1, -5, 0, 7, kNulLf, "a comment", widthRun(128, 100)};
}

// The lines of one font: label, description, then the sample in the font.
std::string fontLine(const Family& f, const std::string& label, const std::string& text, int i,
                     const std::string& select, const std::string& select0) {
  return label + text + "\r" + col56(std::to_string(i)) + ": " + select + "Quillotype" + select0 +
         f.defaultFont + f.newline;
}

TEST_F(Listing, HpVersion2PageByteForByte) {
  write(prfFile(2, "Demo", {courier(), timesItalic()}, {{"Red", 9, "\x1b&v1S\n", "c"}}));
  SinkPrinter printer(0x115);
  ConsoleCapture console;
  loadNativeFonts("t.prf", 3);
  Family f = familyFor(0x115);
  std::string sel0 = "\x1b(s3T";
  std::string expected =
      f.init + f.defaultFont + ".prf file: t.prf  (Demo)" + f.newline + f.newline +
      "The native font numbers for this .prf file are as follows" + f.newline + f.newline +
      fontLine(f, "\\fn\\f0 is: ", "Courier, 12 points, 10.0 cpi", 0, sel0, sel0) +
      fontLine(f, "\\fn\\f1 is: ", "Times, 10 points, italic, proportional", 1, kNulLf, sel0) +
      f.newline + "The Color/Attribute numbers for this .prf file are as follows" + f.newline +
      f.newline + "\\e0 is: Red\r" + col56("0") + ": \x1b&v1S\nQuillotype\x1b&v1S\n" + f.newline +
      f.newline + "\x0c" + f.reset;
  EXPECT_EQ(printer.take(), expected);
  EXPECT_EQ(console.text(), "");

  ASSERT_EQ(nativeFontTable.fontCount, 2);
  const NativeFont& t = nativeFontTable.entries[1];
  EXPECT_EQ(t.height, 42);
  EXPECT_EQ(t.extraWord, -5);
  EXPECT_EQ(t.pitch, 0);
  EXPECT_EQ(t.modeFlag, 7);
  EXPECT_EQ(std::string((const char*)t.selectString + 1, t.selectString[0]), kNulLf);
  ASSERT_EQ(nativeWidthTables.widthTableCount, 1);
  EXPECT_EQ(nativeWidthTables.tables[0][0], 100);
  EXPECT_EQ(nativeWidthTables.tables[0][127], 227);
  for (int e = 128; e < 256; e++) ASSERT_EQ(nativeWidthTables.tables[0][e], 0);
  ASSERT_EQ(nativeColorAttrTable.colorAttrCount, 1);
  EXPECT_EQ(nativeColorAttrTable.entries[0].number, 9);
}

TEST_F(Listing, LevelOneShowsOnlyTheCommentaryButLoadsEverything) {
  struct Row {
    int version;
    bool colorSection;
    const char* console;
  };
  const Row rows[] = {
      {1, false, "Demo\r\n"},
      {2, true, "Demo\r\n\r\n"},
      {2, false, "Demo\r\n\r\n"},
      {4, true, "Demo\r\n\r\n"},
  };
  for (const Row& r : rows) {
    TestFont t = timesItalic();
    if (r.version >= 3) t.widths = widthRun(256, -3);
    write(prfFile(r.version, "Demo", {courier(), t}, {{"Red", 9, "R", ""}}, r.colorSection));
    SinkPrinter printer;
    ConsoleCapture console;
    loadNativeFonts("t.prf", 1);
    EXPECT_EQ(console.text(), r.console) << r.version;
    EXPECT_EQ(printer.take(), "") << r.version;
    EXPECT_EQ(nativeFontTable.fontCount, 2);
    EXPECT_EQ(nativeColorAttrTable.colorAttrCount, r.version >= 2 && r.colorSection ? 1 : 0);
    EXPECT_EQ(nativeWidthTables.tables[0][255], r.version >= 3 ? 252 : 0) << r.version;
  }
}

TEST_F(Listing, EndOfPageDependsOnTheColourSection) {
  Family f = familyFor(0x132);
  std::string sel0 = "\x1b(s3T";
  std::string font0 = fontLine(f, "\\fn\\f0 is: ", "Courier, 12 points, 10.0 cpi", 0, sel0, sel0);
  std::string end = "\x0c" + f.reset;
  struct Row {
    int version;
    bool colorSection;
    std::string tail;
  };
  const Row rows[] = {
      // version 1: bytes after the fonts are never looked at
      {1, true, font0 + f.newline + f.newline + end},
      {2, false, font0 + f.newline + f.newline + f.newline + end},
      {4, true, font0 + f.newline + f.newline + f.newline + end},
  };
  for (const Row& r : rows) {
    write(prfFile(r.version, "", {courier()}, {}, r.colorSection) + (r.version == 1 ? "junk" : ""));
    SinkPrinter printer(0x132);
    ConsoleCapture console;
    loadNativeFonts("t.prf", 3);
    std::string bytes = printer.take();
    std::string head = f.init + f.defaultFont + ".prf file: t.prf  ()" + f.newline;
    EXPECT_EQ(bytes.substr(0, head.size()), head) << r.version;
    ASSERT_GE(bytes.size(), r.tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - r.tail.size()), r.tail) << r.version;
    EXPECT_EQ(bytes.find("Color/Attribute"), std::string::npos);
  }
}

TEST_F(Listing, LabelsPastNineAndTheDescriptions) {
  std::vector<TestFont> fonts;
  const int heights[] = {50, 255, 41, 0, 42, 50, 50, 50, 50, 50, 50, 50};
  const int pitches[] = {30, 1, 60, 18, 25, -0, 30, 30, 30, 30, 30, 300};
  const int styles[] = {0, 1, 2, 255, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; i++) {
    TestFont font{"F" + std::to_string(i), heights[i], styles[i], i, pitches[i], 0,
                  std::string(1, (char)('A' + i)), "", {}};
    if (font.pitch <= 0) font.widths = widthRun(128, 0);
    fonts.push_back(font);
  }
  std::vector<TestColorAttr> colors;
  for (int j = 0; j < 15; j++) colors.push_back({"C" + std::to_string(j), j, std::string(1, (char)('a' + j)), ""});
  write(prfFile(2, "x", fonts, colors));
  SinkPrinter printer(0x110);
  ConsoleCapture console;
  loadNativeFonts("t.prf", 3);
  std::string bytes = printer.take();
  const char* pieces[] = {
      "\\fn\\f0 is: F0, 12 points, 10.0 cpi\r",
      "\\fn\\f1 is: F1, 61 points, italic, 300.0 cpi\r",
      "\\fn\\f2 is: F2, 9 points, bold,  5.0 cpi\r",
      "\\fn\\f3 is: F3, 0 points, bold, 16.7 cpi\r",
      "\\fn\\f4 is: F4, 10 points, 12.0 cpi\r",
      "\\fn\\f5 is: F5, 12 points, proportional\r",
      "\\fn\\f9 is: F9,",
      "\\fn\\fx10 is: F10,",
      "\\fn\\fx11 is: F11, 12 points,  1.0 cpi\r",
      "\\e9 is: C9\r",
      "\\ea is: C10\r",
      "\\ee is: C14\r",
  };
  for (const char* p : pieces) EXPECT_NE(bytes.find(p), std::string::npos) << p;
  Family f = familyFor(0x110);
  EXPECT_NE(bytes.find("\r" + col56("11") + ": LQuillotypeA" + f.defaultFont + f.newline),
            std::string::npos);
  EXPECT_NE(bytes.find("\r" + col56("a") + ": kQuillotypea" + f.newline), std::string::npos);
  EXPECT_NE(bytes.find("\r" + col56("e") + ": oQuillotypea" + f.newline), std::string::npos);
}

TEST_F(Listing, MissingFileLeavesNoFonts) {
  write(prfFile(2, "Demo", {courier()}));
  SinkPrinter printer;
  ConsoleCapture console;
  loadNativeFonts("t.prf", 1);
  ASSERT_EQ(nativeFontTable.fontCount, 1);
  loadNativeFonts("gone.prf", 3);
  EXPECT_EQ(console.text(),
            "Demo\r\n\r\nCan't find the .prf file 'gone.prf'.  Not using multiple native fonts.\r\n");
  EXPECT_EQ(nativeFontTable.fontCount, 0);
  EXPECT_EQ(printer.take(), "");
  prSelectFont(0);
  EXPECT_EQ(printer.take(), familyFor(0x115).defaultFont);
}

TEST_F(Listing, RejectedFilesLeaveNoFontsAndNoPageEnd) {
  std::string good = prfFile(2, "Demo", {courier()});
  std::string v5 = good;
  v5[6] = 5;
  std::string manyFonts = good;
  manyFonts[7] = 101;
  std::string manyColors = good;
  manyColors.back() = 16;
  std::string eofMark = good;
  eofMark.back() = 0x1A;
  TestFont badTable = courier();
  badTable.pitch = -1;
  badTable.widths = widthRun(128, 0);
  std::string tableOutside = prfFile(2, "Demo", {badTable});
  struct Row {
    std::string file;
    std::string message;
  };
  const Row rows[] = {
      {v5, "Incompatible PRF file version (5), native fonts not available.\r\n"},
      {manyFonts, "The .prf file 't.prf' is damaged (101 fonts, at most 100), native fonts not "
                  "available.\r\n"},
      {manyColors, "The .prf file 't.prf' is damaged (16 colors/general attributes, at most 15), "
                   "native fonts not available.\r\n"},
      {eofMark, "The .prf file 't.prf' is damaged (26 colors/general attributes, at most 15), "
                "native fonts not available.\r\n"},
      {tableOutside, "The .prf file 't.prf' is damaged (font 0 uses width table 1 of 1), native "
                     "fonts not available.\r\n"},
  };
  for (const Row& r : rows) {
    write(r.file);
    SinkPrinter printer;
    ConsoleCapture console;
    loadNativeFonts("t.prf", 3);
    EXPECT_EQ(console.text(), r.message);
    EXPECT_EQ(nativeFontTable.fontCount, 0);
    EXPECT_EQ(nativeColorAttrTable.colorAttrCount, 0);
    std::string bytes = printer.take();
    EXPECT_NE(bytes.find(".prf file: t.prf  (Demo)"), std::string::npos);
    EXPECT_EQ(bytes.find('\x0c'), std::string::npos);
  }
}

TEST_F(Listing, EveryEarlyEndIsRejected) {
  TestFont t = timesItalic();
  t.widths = widthRun(256, 0);
  std::string good = prfFile(4, "Demo", {courier(), t}, {{"Red", 9, "R\0\n", "cc"}});
  std::size_t afterFonts = prfFile(4, "Demo", {courier(), t}, {}, false).size();
  for (std::size_t n = 0; n < good.size(); n++) {
    write(good.substr(0, n));
    for (int level : {1, 3}) {
      SinkPrinter printer;
      ConsoleCapture console;
      loadNativeFonts("t.prf", level);
      if (n == afterFonts) {  // the colour section may be missing
        EXPECT_EQ(nativeFontTable.fontCount, 2);
        continue;
      }
      EXPECT_NE(console.text().find("The .prf file 't.prf' ends too early, native fonts not "
                                    "available.\r\n"),
                std::string::npos)
          << n;
      EXPECT_EQ(nativeFontTable.fontCount, 0) << n;
      EXPECT_EQ(printer.take().find('\x0c'), std::string::npos) << n;
    }
  }
}

TEST_F(Listing, EachPassLoadsFreshCopies) {
  write(prfFile(2, "A", {courier()}));
  SinkPrinter printer;
  ConsoleCapture console;
  loadNativeFonts("t.prf", 1);
  std::uint8_t* first = nativeFontTable.entries[0].selectString;
  ASSERT_NE(first, nullptr);
  TestFont other = courier();
  other.select = "\x1b(s9T";
  write(prfFile(2, "A", {other, courier()}));
  loadNativeFonts("t.prf", 3);
  ASSERT_EQ(nativeFontTable.fontCount, 2);
  printer.take();
  prSelectFont(0);
  EXPECT_EQ(printer.take(), "\x1b(s9T");
}

int allocationsLeft;
void* failingAllocator(std::size_t n) {
  if (allocationsLeft-- <= 0) return nullptr;
  return std::malloc(n);
}

TEST_F(Listing, NoMemoryEndsTheRun) {
  write(prfFile(2, "", {courier(), timesItalic()}, {{"Red", 9, "R", ""}}));
  struct Row {
    int allowed;
    const char* message;
  };
  const Row rows[] = {
      {0, "\r\nNative Width Tables: No more room in memory\r\n"},
      {1, "\r\nNative Font String: No more room in memory\r\n"},
      {3, "\r\n\r\nColor/General Attributes String: No more room in memory\r\n"},
  };
  for (const Row& r : rows) {
    SinkPrinter printer;
    ConsoleCapture console;
    allocationsLeft = r.allowed;
    setListingAllocator(failingAllocator);
    try {
      loadNativeFonts("t.prf", 1);
      FAIL() << "no exit";
    } catch (const ProgramExited& e) {
      EXPECT_EQ(e.status, 1);
    }
    setListingAllocator(nullptr);
    EXPECT_EQ(console.text(), r.message);
  }
}
}  // namespace
