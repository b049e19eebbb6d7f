#include "pendrel/printer/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "pendrel/prf/layout.h"
#include "pendrel/printer/commands.h"
#include "tests/support/console_capture.h"
#include "tests/support/printer_bytes.h"
#include "tests/support/sink_printer.h"
#include "tests/support/text.h"

// The allocations of the listing would reach these wrappers (the test
// links with --wrap for both, as the compiler may turn a malloc that is
// cleared at once into a calloc), so that a test can run out of memory
// after a number of them, or get every new malloc block filled with 0xAA.
extern "C" void* __real_malloc(std::size_t n);
extern "C" void* __real_calloc(std::size_t count, std::size_t n);
namespace {
int mallocsLeft = -1;  // -1: no limit
bool poisonMallocs = false;

bool mayAllocate() {
  if (mallocsLeft == 0) return false;
  if (mallocsLeft > 0) mallocsLeft--;
  return true;
}
}  // namespace
extern "C" void* __wrap_malloc(std::size_t n) {
  void* block = mayAllocate() ? __real_malloc(n) : nullptr;
  if (block && poisonMallocs) std::memset(block, 0xAA, n);
  return block;
}
extern "C" void* __wrap_calloc(std::size_t count, std::size_t n) {
  return mayAllocate() ? __real_calloc(count, n) : nullptr;
}

namespace {
// The file the listing reads, named t.prf, held in memory.
class Listing : public ::testing::Test {
 protected:
  void TearDown() override {
    mallocsLeft = -1;
    poisonMallocs = false;
  }
  void setFile(const std::string& bytes) { file_ = bytes; }
  void read(const char* name = "t.prf") {
    listRead(&listed_, (const unsigned char*)file_.data(), file_.size(), name);
  }
  // The file read afresh, and one pass over it: the first (1, the console)
  // or the second (3, the printer p). True when the file is whole.
  bool load(Printer* p, int level, const char* name = "t.prf") {
    read(name);
    return level == 1 ? listShowCommentary(listed_, false) : listPrintSummary(p, listed_);
  }
  bool list(Printer* p) {
    read();
    return listFontSummary(p, listed_, false);
  }
  // What the printer may select of the file read last: none of one that is
  // not whole.
  int fontCount() const {
    const Description* d = listFonts(listed_);
    return d ? d->fontCount : 0;
  }
  int entryCount() const {
    const Description* d = listFonts(listed_);
    return d ? d->entryCount : 0;
  }
  const Description& loaded() const { return listed_.d; }
  std::string file_;
  ListedFile listed_;
};

const std::string kNulLf("\x1b\0\n(s3T", 7);

TestFont courier() { return {"Courier", 50, 0, 0, 30, 0, "\x1b(s3T", "", {}}; }
// Its sample is 580 dots wide, narrow enough for the number's usual field.
TestFont timesItalic() {
  return {"Times", 42, 1, -5, 0, 7, kNulLf, "a comment", widthRun(128, -50)};
}

// The lines of one font: label, description, then the sample in the font.
std::string fontLine(const Family& f, const std::string& label, const std::string& text, int i,
                     const std::string& select, const std::string& select0) {
  return label + text + "\r" + col56(std::to_string(i)) + ": " + select + "Quillotype" + select0 +
         f.defaultFont + f.newline;
}

// Labels of words, blanks, marks that a line may break after, numbers with
// points, tied blanks and words longer than a line, laid out a run at a
// time as a column at a time.
TEST(ListingLabels, LaidOutAsAColumnAtATime) {
  std::mt19937 random(1231);
  const char* const pieces[] = {"word", " ", "  ", "-", "_", ".", "/", "10.0", "12",
                                "abcdefghijklmnopqrstuvwxyz", "\\e", "x"};
  for (int round = 0; round < 3000; round++) {
    std::string text;
    int count = (int)(random() % 60);
    for (int i = 0; i < count; i++) text += pieces[random() % 12];
    std::size_t ties[2];
    int tieCount = 0;
    for (std::size_t k = 0; k < text.size() && tieCount < 2; k++)
      if (text[k] == ' ' && random() % 8 == 0) ties[tieCount++] = k;
    ASSERT_EQ(listLabelLayout(text, ties, tieCount, false),
              listLabelLayout(text, ties, tieCount, true))
        << text;
  }
}

// The bytes that break and their neighbours, high bytes among them, in
// texts of every length a line's reach may have and past it.
TEST(ListingLabels, BreakingColumnsAsAByteAtATime) {
  std::mt19937 random(77);
  const unsigned char bytes[] = {' ', '-', '.', '/', '_', 'a', '0', 0x1F, 0x21, 0x2C, 0x30,
                                 0x5E, 0x60, 0x00, 0xA0, 0xAD, 0xAE, 0xDF, 0xFF};
  for (int round = 0; round < 3000; round++) {
    char text[64];
    int n = (int)(random() % 65);
    for (int i = 0; i < n; i++) text[i] = (char)bytes[random() % sizeof bytes];
    ASSERT_EQ(listBreakingColumns(text, n), listBreakingColumnsPlain(text, n))
        << std::string(text, (std::size_t)n);
  }
  EXPECT_EQ(listBreakingColumnsPlain("a b-c.d/e_f", 11), 0x2AAu);
}

TEST_F(Listing, HpVersion2PageByteForByte) {
  setFile(prfFile(2, "Demo", {courier(), timesItalic()}, {{"Red", 9, "\x1b&v1S\n", "c"}}));
  SinkPrinter printer(0x115);
  ConsoleCapture console;
  load(printer, 3);
  Family f = familyFor(0x115);
  std::string sel0 = "\x1b(s3T";
  std::string expected =
      f.init + f.defaultFont + ".prf file: t.prf  (Demo)" + f.newline + f.newline +
      "The native font numbers for this .prf file are as follows" + f.newline + f.newline +
      fontLine(f, "\\fn\\f0 is: ", "Courier, 12 points, 10.0 cpi", 0, sel0, sel0) +
      fontLine(f, "\\fn\\f1 is: ", "Times, 10 points, italic, proportional", 1, kNulLf, sel0) +
      f.newline + "The Color/Attribute numbers for this .prf file are as follows" + f.newline +
      f.newline + "\\e0 is: Red\r" + col56("0") + ": \x1b&v1S\nQuillotype\x1b&v1S\n" + f.defaultFont +
      f.newline +
      f.newline + "\x0c" + f.reset;
  EXPECT_EQ(printer.take(), expected);
  EXPECT_EQ(console.text(), "");

  ASSERT_EQ(fontCount(), 2);
  const DescFont& t = loaded().fonts[1];
  EXPECT_EQ(t.height, 42);
  EXPECT_EQ(t.extraWord, -5);
  EXPECT_EQ(t.pitch, 0);
  EXPECT_EQ(t.modeFlag, 7);
  EXPECT_EQ(std::string((const char*)t.select + 1, t.select[0]), kNulLf);
  ASSERT_EQ(loaded().widthTables, 1);
  EXPECT_EQ(listWidth(loaded(), 0, 0), -50);
  EXPECT_EQ(listWidth(loaded(), 0, 127), 77);
  for (int e = 128; e < 256; e++) ASSERT_EQ(listWidth(loaded(), 0, e), 0);
  ASSERT_EQ(entryCount(), 1);
  EXPECT_EQ(loaded().entries[0].number, 9);
}

// A table that no font fills is cleared: nothing the allocation held before
// shows through.
TEST_F(Listing, TablesNoFontFillsAreCleared) {
  poisonMallocs = true;
  Prf p;
  p.text("T").byte(0x1A).byte(4).byte(0).byte(2).byte(3);
  for (int t : {2, 0}) {
    p.text("F").byte(50).byte(0).word(0).word(-t).byte(0).counted("").counted("");
    for (int e = 0; e < 256; e++) p.word(1000 * (t + 1) + e);
  }
  setFile(p.byte(0).bytes);
  ConsoleCapture console;
  load(nullptr, 1);
  ASSERT_EQ(loaded().widthTables, 3);
  for (int e = 0; e < 256; e++) {
    ASSERT_EQ(listWidth(loaded(), 0, e), 1000 + e);
    ASSERT_EQ(listWidth(loaded(), 1, e), 0);
    ASSERT_EQ(listWidth(loaded(), 2, e), 3000 + e);
  }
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
    setFile(prfFile(r.version, "Demo", {courier(), t}, {{"Red", 9, "R", ""}}, r.colorSection));
    SinkPrinter printer;
    ConsoleCapture console;
    load(printer, 1);
    EXPECT_EQ(console.text(), r.console) << r.version;
    EXPECT_EQ(printer.take(), "") << r.version;
    EXPECT_EQ(fontCount(), 2);
    EXPECT_EQ(entryCount(), r.version >= 2 && r.colorSection ? 1 : 0);
    EXPECT_EQ(listWidth(loaded(), 0, 255), r.version >= 3 ? 252 : 0) << r.version;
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
    setFile(prfFile(r.version, "", {courier()}, {}, r.colorSection) + (r.version == 1 ? "junk" : ""));
    SinkPrinter printer(0x132);
    ConsoleCapture console;
    load(printer, 3);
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
  setFile(prfFile(2, "x", fonts, colors));
  SinkPrinter printer(0x110);
  ConsoleCapture console;
  load(printer, 3);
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
  // 1 cpi: the sample is wider than the page, its number's field the narrowest
  EXPECT_NE(bytes.find("1.0 cpi" + f.newline + "\r 11: LQuillotypeA" + f.defaultFont + f.newline),
            std::string::npos);
  EXPECT_NE(bytes.find("\r" + col56("a") + ": kQuillotypea" + f.defaultFont + f.newline),
            std::string::npos);
  EXPECT_NE(bytes.find("\r" + col56("e") + ": oQuillotypea" + f.defaultFont + f.newline),
            std::string::npos);
}

std::string repeat(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

std::string fontLabel(int i) {
  return i <= 9 ? "\\fn\\f" + std::to_string(i) + " is: " : "\\fn\\fx" + std::to_string(i) + " is: ";
}

TEST_F(Listing, CommentaryIsBrokenToFitTheLine) {
  // ".prf file: t.prf  (" takes columns 1 to 19; its blanks are too far left.
  const std::string prefix = ".prf file: t.prf  (";
  const std::string a(1, 'a');
  struct Row {
    const char* what;
    std::string commentary;
    std::vector<std::string> lines;  // as printed, ")" included
  };
  const Row rows[] = {
      {"78 columns stay whole", std::string(58, 'a'), {prefix + std::string(58, 'a') + ")"}},
      {"blanks at columns 29, 39 ... 79, 225 columns",
       repeat(20, "abcdefghi ") + "finis",
       {prefix + repeat(5, "abcdefghi ") + "abcdefghi", repeat(6, "abcdefghi ") + "abcdefghi",
        repeat(7, "abcdefghi ") + "finis)"}},
      {"last blank in reach at column 41",
       std::string(21, 'a') + " " + std::string(38, 'b') + " c",
       {prefix + std::string(21, 'a'), std::string(38, 'b') + " c)"}},
      {"blank at column 40 is out of reach",
       std::string(20, 'a') + " " + std::string(50, 'b'),
       {prefix + std::string(20, 'a') + " " + std::string(38, 'b'), std::string(12, 'b') + ")"}},
      {"200 columns without a blank", std::string(200, 'x'),
       {prefix + std::string(59, 'x'), std::string(78, 'x'), std::string(63, 'x') + ")"}},
      {"a line end starts the count again",
       "abc\r\n" + std::string(77, 'd') + " e",
       {prefix + "abc", std::string(77, 'd'), "e)"}},
  };
  Family f = familyFor(0x115);
  for (const Row& r : rows) {
    setFile(prfFile(2, r.commentary, {}));
    SinkPrinter printer;
    ConsoleCapture console;
    load(printer, 1);
    EXPECT_EQ(console.text(), crlf(r.commentary + "\n\n")) << r.what;
    printer.take();
    load(printer, 3);
    std::string head = f.init + f.defaultFont;
    for (const std::string& line : r.lines) head += line + f.newline;
    head += f.newline + "The native font numbers";
    std::string bytes = printer.take();
    EXPECT_EQ(bytes.substr(0, head.size()), head) << r.what;
  }
}

TEST_F(Listing, SamplesKeepClearOfLongLines) {
  // Font 0's line is its label (11 columns), the name and ", 12 points,
  // 10.0 cpi" (21 columns).
  struct Row {
    int nameLength;
    std::string line;  // as printed before the sample
  };
  const Row rows[] = {
      {21, fontLabel(0) + std::string(21, 'N') + ", 12 points, 10.0 cpi"},
      {22, fontLabel(0) + std::string(22, 'N') + ", 12 points, 10.0 cpi" + "\n"},
      {46, fontLabel(0) + std::string(46, 'N') + ", 12 points, 10.0 cpi" + "\n"},
      {60, fontLabel(0) + std::string(60, 'N') + ",\n12 points, 10.0 cpi"},
      {110, fontLabel(0) + std::string(67, 'N') + "\n" + std::string(43, 'N') +
                ", 12 points, 10.0 cpi\n"},
  };
  for (int type : {0x115, 0x132, 0x110}) {
    Family f = familyFor(type);
    for (const Row& r : rows) {
      TestFont font = courier();
      font.name = std::string(r.nameLength, 'N');
      setFile(prfFile(2, "", {font}));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 3);
      std::string line;
      for (char c : r.line) line += c == '\n' ? f.newline : std::string(1, c);
      std::string expected = line + "\r" + col56("0") + ": \x1b(s3TQuillotype\x1b(s3T" +
                             f.defaultFont + f.newline + f.newline;
      EXPECT_NE(printer.take().find(f.newline + f.newline + expected), std::string::npos)
          << type << " " << r.nameLength;
    }
  }
}

std::vector<TestFont> numberedFonts(int n) {
  std::vector<TestFont> fonts;
  for (int i = 0; i < n; i++) fonts.push_back({"F" + std::to_string(i), 50, 0, 0, 30, 0, "s", "", {}});
  return fonts;
}

char entryLabel(int j) { return (char)(j < 10 ? '0' + j : 'a' + (j - 10)); }

// The listing of numberedFonts(fonts), their heights taken in turn from
// heights, and as many entries C0... (entry j's string is its label), with a
// form feed before the fonts and entries given (entry -1: the heading).
struct Paged {
  int fonts, entries;
  std::vector<int> feedBeforeFont, feedBeforeEntry;
  // Of the empty lines after the fonts (one, or two without entries), how
  // many fit before the page is full.
  int emptyKept;
  std::vector<int> heights = {50};
};

int heightOf(const Paged& p, int i) { return p.heights[(std::size_t)i % p.heights.size()]; }

std::vector<TestFont> pagedFonts(const Paged& p) {
  std::vector<TestFont> fonts = numberedFonts(p.fonts);
  for (int i = 0; i < p.fonts; i++) fonts[(std::size_t)i].height = heightOf(p, i);
  return fonts;
}

std::string pagedListing(const Family& f, const Paged& p) {
  auto feed = [](const std::vector<int>& at, int i) {
    for (int a : at)
      if (a == i) return std::string("\x0c");
    return std::string();
  };
  std::string s = f.init + f.defaultFont + ".prf file: t.prf  (p)" + f.newline + f.newline +
                  "The native font numbers for this .prf file are as follows" + f.newline +
                  f.newline;
  for (int i = 0; i < p.fonts; i++) {
    int h = heightOf(p, i), above = h > 50 ? h - 50 : 0;
    s += feed(p.feedBeforeFont, i) + f.down(above) +
         fontLine(f, fontLabel(i),
                  "F" + std::to_string(i) + ", " + std::to_string(h * 72 / 300) +
                      " points, 10.0 cpi",
                  i, "s", "s") +
         f.down(above / 2);
  }
  s += repeat(p.entries > 0 ? std::min(p.emptyKept, 1) : p.emptyKept, f.newline);
  if (p.entries > 0)
    s += feed(p.feedBeforeEntry, -1) +
         "The Color/Attribute numbers for this .prf file are as follows" + f.newline + f.newline;
  for (int j = 0; j < p.entries; j++) {
    char c = entryLabel(j);
    s += feed(p.feedBeforeEntry, j) + "\\e" + c + " is: C" + std::to_string(j) + "\r" +
         col56(std::string(1, c)) + ": " + c + "Quillotype0" + f.defaultFont + f.newline;
  }
  return s + f.newline + "\x0c" + f.reset;
}

// A page holds 3000 dots: 60 lines of 50, fewer where tall samples take
// more. The first page has 200 dots of headings before the fonts.
TEST_F(Listing, PagesOfSixtyLines) {
  const Paged rows[] = {
      // fonts 0-55; fonts 56-99, 3 lines and entries 0-12; entries 13 and 14
      {100, 15, {56}, {13}, 1},
      // an empty line ends the page, the heading starts the next
      {55, 1, {}, {-1}, 1},
      // the heading and its empty line would end the page: 2900 + 100 and
      // entry 0's 50 do not fit, where 2850 + 150 do
      {53, 1, {}, {-1}, 1},
      {52, 1, {}, {}, 1},
      // nothing is left for another page
      {56, 0, {}, {}, 0},
      {57, 0, {56}, {}, 2},
      {55, 0, {}, {}, 1},
      // tall samples need 50 + (h - 50) + (h - 50) / 2 dots each
      {100, 0, {54}, {}, 2, {51}},
      {100, 0, {22, 46, 70, 94}, {}, 2, {100}},
      // 24 fonts of 125 dots fill a page to the dot
      {94, 0, {22, 46, 70}, {}, 0, {100}},
      {100, 0, {7, 15, 23, 31, 39, 47, 55, 63, 71, 79, 87, 95}, {}, 2, {255}},
      // 200 + 6 x 407 + 357 is 2999 and fits; the next 50 do not
      {100, 2, {13, 28, 42, 56, 70, 84, 98}, {}, 1, {255, 50}},
  };
  for (int type : {0x115, 0x132, 0x110}) {
    Family f = familyFor(type);
    for (const Paged& r : rows) {
      std::vector<TestColorAttr> entries;
      for (int j = 0; j < r.entries; j++)
        entries.push_back({"C" + std::to_string(j), j, std::string(1, entryLabel(j)), ""});
      setFile(prfFile(2, "p", pagedFonts(r), entries));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 3);
      EXPECT_EQ(printer.take(), pagedListing(f, r))
          << type << ": " << r.fonts << " fonts of " << r.heights[0] << " dots";
    }
  }
}

// Font 55 comes when one line is left on the first page: a label of two
// lines, or one whose sample has a line of its own, goes to the next page
// whole.
TEST_F(Listing, LabelAtTheFootOfAPage) {
  struct Row {
    std::string name;
    std::string lines;  // font 55's, \n for each line end before its sample
  };
  const Row rows[] = {
      {std::string(22, 'L'), fontLabel(55) + std::string(22, 'L') + ", 12 points, 10.0 cpi\n"},
      {std::string(70, 'L'), fontLabel(55) + std::string(65, 'L') + "\n" + std::string(5, 'L') +
                                 ", 12 points, 10.0 cpi"},
  };
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    for (const Row& r : rows) {
      std::vector<TestFont> fonts = numberedFonts(56);
      fonts[55].name = r.name;
      setFile(prfFile(2, "p", fonts, {}));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 3);
      std::string lines;
      for (char c : r.lines) lines += c == '\n' ? f.newline : std::string(1, c);
      std::string tail = "sQuillotypes" + f.defaultFont + f.newline + "\x0c" + lines + "\r" +
                         col56("55") + ": sQuillotypes" + f.defaultFont + repeat(4, f.newline) +
                         "\x0c" + f.reset;
      std::string bytes = printer.take();
      ASSERT_GE(bytes.size(), tail.size());
      EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << r.name.size();
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x0c'), 2);
    }
  }
}

// A label longer than a page (a name of 4279 bytes, 55 lines of 78
// columns with its label, and a 56th) cannot stay with its sample: it
// starts a page of its own, and the tall sample's own line goes to the
// next page when the 357 dots it needs do not fit.
TEST_F(Listing, LabelLongerThanAPage) {
  TestFont font = courier();
  font.height = 255;
  font.name = std::string(78 * 55 - 11, 'L');
  setFile(prfFile(2, "p", {font}));
  SinkPrinter printer;
  ConsoleCapture console;
  load(printer, 3);
  Family f = familyFor(0x115);
  std::string bytes = printer.take();
  std::string lastLine =
      ", 61 points, 10.0 cpi" + f.newline + "\x0c" + f.down(205) + "\r" + col56("0") + ": ";
  EXPECT_NE(bytes.find(lastLine), std::string::npos);
  // before the heading, before the label, before the sample, at the end
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x0c'), 4);
}

// The commentary's own lines can fill the first page: the fonts' heading
// then starts the next with font 0, or stays when no font follows it.
TEST_F(Listing, FontHeadingAtTheFootOfAPage) {
  Family f = familyFor(0x115);
  std::string heading = "The native font numbers for this .prf file are as follows";
  // The first line, 55 empty lines and ")" take 2850 dots with their line
  // ends, the empty line after them 50.
  std::string top = f.init + f.defaultFont + ".prf file: t.prf  (c" + repeat(56, f.newline) +
                    ")" + f.newline + f.newline;
  struct Row {
    int fonts;
    std::string rest;
  };
  const Row rows[] = {
      {1, "\x0c" + heading + f.newline + f.newline +
              fontLine(f, fontLabel(0), "F0, 12 points, 10.0 cpi", 0, "s", "s") + f.newline +
              f.newline + f.newline + "\x0c" + f.reset},
      {0, heading + f.newline + f.newline + f.newline + "\x0c" + f.reset},
  };
  for (const Row& r : rows) {
    setFile(prfFile(2, "c" + std::string(56, '\n'), numberedFonts(r.fonts), {}));
    SinkPrinter printer;
    ConsoleCapture console;
    load(printer, 3);
    EXPECT_EQ(printer.take(), top + r.rest) << r.fonts;
  }
}

// A sample taller than a line: the extra height above its line, half of it
// below.
TEST_F(Listing, TallSamplesGetTheirRoom) {
  struct Row {
    int height, points, above, below;
  };
  const Row rows[] = {{50, 12, 0, 0}, {51, 12, 1, 0}, {100, 24, 50, 25}, {255, 61, 205, 102}};
  for (int type : {0x115, 0x132, 0x110}) {
    Family f = familyFor(type);
    for (const Row& r : rows) {
      TestFont font = courier();
      font.height = r.height;
      TestFont own = font;  // a label of 54 columns: the sample on a line of its own
      own.name = std::string(22, 'N');
      setFile(prfFile(2, "", {font, own}));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 3);
      std::string size = ", " + std::to_string(r.points) + " points, 10.0 cpi";
      std::string sample = ": \x1b(s3TQuillotype\x1b(s3T" + f.defaultFont + f.newline;
      std::string fonts = f.down(r.above) + fontLabel(0) + "Courier" + size + "\r" + col56("0") +
                          sample + f.down(r.below) + fontLabel(1) + own.name + size + f.newline +
                          f.down(r.above) + "\r" + col56("1") + sample + f.down(r.below);
      std::string bytes = printer.take();
      EXPECT_NE(bytes.find("follows" + f.newline + f.newline + fonts + f.newline + f.newline +
                           f.newline + "\x0c" + f.reset),
                std::string::npos)
          << type << ": " << r.height;
    }
  }
}

// The number's field narrows so that a wide sample ends at the right edge
// (column 78, 2340 dots), and the sample takes a line of its own when the
// label's line reaches into the field.
TEST_F(Listing, WideSamplesStayOnThePage) {
  std::vector<int> sampleLetters(128, 1000);  // only the letters of the sample count
  for (char c : std::string("Quillotype")) sampleLetters[(unsigned char)c] = 60;
  struct Row {
    const char* what;
    int pitch;
    std::vector<int> widths;
    int nameLength;
    int field;
    bool ownLine;
  };
  const Row rows[] = {
      {"10 cpi", 30, {}, 1, 56, false},
      {"600 dots end at the edge", 60, {}, 1, 56, false},
      {"610 dots", 61, {}, 1, 55, false},
      {"4 cpi, a label of 48 columns", 75, {}, 16, 51, false},
      {"4 cpi, a label of 49 columns", 75, {}, 17, 51, true},
      {"proportional, 2000 dots", 0, std::vector<int>(128, 200), 1, 9, true},
      {"proportional, its letters 600 dots", 0, sampleLetters, 1, 56, false},
      {"proportional, negative widths", 0, std::vector<int>(128, -7), 1, 56, false},
      {"wider than the page", 300, {}, 1, 3, true},
      {"the widest pitch", 32767, {}, 1, 3, true},
  };
  Family f = familyFor(0x115);
  for (const Row& r : rows) {
    TestFont font{std::string((std::size_t)r.nameLength, 'N'), 50, 0, 0, r.pitch, 0, "s", "",
                  r.widths};
    setFile(prfFile(2, "", {font}));
    SinkPrinter printer;
    ConsoleCapture console;
    load(printer, 3);
    std::string bytes = printer.take();
    std::size_t label = bytes.find(fontLabel(0));
    ASSERT_NE(label, std::string::npos) << r.what;
    std::string line = bytes.substr(label, bytes.find(f.defaultFont, label) - label);
    std::string text = line.substr(0, line.find('\r'));
    EXPECT_EQ(line, text + (r.ownLine ? f.newline : "") + "\r" + field(r.field, "0") +
                        ": sQuillotypes")
        << r.what;
  }
}

// A tall sample after a label of two lines or more has a line of its own,
// with the room above it between the label and the sample; after a label
// of one line, or a sample no taller than a line, it stays on the label's
// last line.
TEST_F(Listing, TallSampleAfterAWrappedLabel) {
  const std::string wrapped = "Poster Display Extra Condensed Headline Type of Thirty Points Wide";
  const std::string first = fontLabel(1) + wrapped + ",";  // 78 columns
  for (int type : {0x115, 0x132, 0x110}) {
    Family f = familyFor(type);
    const std::string sample = ": \x1b(s9TQuillotype\x1b(s3T" + f.defaultFont + f.newline;
    struct Row {
      const char* what;
      std::string name;
      int height;
      std::string lines;  // font 1's, from its label to the end of its sample
    };
    const Row rows[] = {
        {"30 points, two lines", wrapped, 125,
         first + f.newline + "30 points, 10.0 cpi" + f.newline + f.down(75) + "\r" + col56("1") +
             sample + f.down(37)},
        {"51 dots, two lines", wrapped, 51,
         first + f.newline + "12 points, 10.0 cpi" + f.newline + f.down(1) + "\r" + col56("1") +
             sample},
        {"50 dots, two lines", wrapped, 50,
         first + f.newline + "12 points, 10.0 cpi\r" + col56("1") + sample},
        {"30 points, one line", "Poster", 125,
         f.down(75) + fontLabel(1) + "Poster, 30 points, 10.0 cpi\r" + col56("1") + sample +
             f.down(37)},
    };
    for (const Row& r : rows) {
      TestFont tall = courier();
      tall.name = r.name;
      tall.height = r.height;
      tall.select = "\x1b(s9T";
      setFile(prfFile(2, "", {courier(), tall}));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 3);
      std::string expected =
          fontLine(f, fontLabel(0), "Courier, 12 points, 10.0 cpi", 0, "\x1b(s3T", "\x1b(s3T") +
          r.lines + f.newline + f.newline + f.newline + "\x0c" + f.reset;
      std::string bytes = printer.take();
      ASSERT_GE(bytes.size(), expected.size());
      EXPECT_EQ(bytes.substr(bytes.size() - expected.size()), expected) << type << ": " << r.what;
    }
  }
}

// The sample's own line counts when the label and its sample are kept on
// one page: after 51 fonts 250 dots are left, where the 30-point font of a
// two-line label needs 262.
TEST_F(Listing, TallSampleOwnLineIsKeptWithItsLabel) {
  std::vector<TestFont> fonts = numberedFonts(51);
  fonts.push_back({"Poster Display Extra Condensed Headline Type of Thirty Points Wide", 125, 0,
                   0, 30, 0, "t", "", {}});
  setFile(prfFile(2, "p", fonts));
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    SinkPrinter printer(type);
    ConsoleCapture console;
    load(printer, 3);
    std::string tail = fontLine(f, fontLabel(50), "F50, 12 points, 10.0 cpi", 50, "s", "s") +
                       "\x0c" + fontLabel(51) +
                       "Poster Display Extra Condensed Headline Type of Thirty Points" +
                       f.newline + "Wide, 30 points, 10.0 cpi" + f.newline + f.down(75) + "\r" +
                       col56("51") + ": tQuillotypes" + f.defaultFont + f.newline + f.down(37) +
                       f.newline + f.newline + f.newline + "\x0c" + f.reset;
    std::string bytes = printer.take();
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << type;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x0c'), 2) << type;
  }
}

// After each attribute sample entry 0's string and then the default font:
// a size or pitch of an entry never reaches the labels after it, and font
// 0's string is not sent there.
TEST_F(Listing, DefaultFontAfterEachAttributeSample) {
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    bool canon = type == 0x132;
    // 5 cpi on the HP family, a size of 100 dots on the Canon one
    std::string normal = canon ? "\x9b" "0m" : "\x1b&d@";
    std::string large = canon ? "\x9b" "100 C" : "\x1b(s5H";
    setFile(prfFile(2, "", {courier()},
                    {{"Normal", 0, normal, ""}, {"Large", 1, large, ""}, {"After", 2, "\x0e", ""}}));
    SinkPrinter printer(type);
    ConsoleCapture console;
    load(printer, 3);
    std::string expected =
        "The Color/Attribute numbers for this .prf file are as follows" + f.newline + f.newline +
        "\\e0 is: Normal\r" + col56("0") + ": " + normal + "Quillotype" + normal + f.defaultFont +
        f.newline +
        "\\e1 is: Large\r" + col56("1") + ": " + large + "Quillotype" + normal + f.defaultFont +
        f.newline +
        "\\e2 is: After\r" + col56("2") + ": \x0eQuillotype" + normal + f.defaultFont + f.newline +
        f.newline + "\x0c" + f.reset;
    std::string bytes = printer.take();
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(bytes.substr(bytes.size() - expected.size()), expected) << type;
  }
}

// Bytes 0x80 to 0x9F of the file name, the commentary and the names are
// shown as text in both families (Roman-8 prints nothing there), and the
// tab stops after them count their text form.
TEST_F(Listing, BytesFrom0x80To0x9FAreShownInBothFamilies) {
  TestFont font = courier();
  font.name = "A\x85" "B\x9b";
  setFile(prfFile(2, "\x85\tX\x9b\tY", {font}, {{"E\x9b\x85", 0, "\x9b" "4m", ""}}));
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    SinkPrinter printer(type);
    ConsoleCapture console;
    load(printer, 3, "t\x85.prf");
    std::string expected =
        f.init + f.defaultFont + ".prf file: t\\133.prf  (\\133     X\\155   Y)" + f.newline +
        f.newline + "The native font numbers for this .prf file are as follows" + f.newline +
        f.newline +
        fontLine(f, fontLabel(0), "A\\133B\\155, 12 points, 10.0 cpi", 0, "\x1b(s3T", "\x1b(s3T") +
        f.newline + "The Color/Attribute numbers for this .prf file are as follows" + f.newline +
        f.newline + "\\e0 is: E\\155\\133\r" + col56("0") + ": \x9b" "4mQuillotype\x9b" "4m" +
        f.defaultFont + f.newline + f.newline + "\x0c" + f.reset;
    EXPECT_EQ(printer.take(), expected) << type;
  }
}

// Where a long line breaks: at its last blank in columns 41 to 79 but for
// those of "12 points" and "16.7 cpi", else after its last mark (- _ . /)
// in columns 41 to 78 that is no decimal point, else after column 78; the
// blanks on either side of a break, of the text or of a TAB, are not
// printed.
TEST_F(Listing, LinesBreakWhereAReaderExpects) {
  const std::string prefix = ".prf file: t.prf  (";  // 19 columns
  const std::string hyphenated =
      "Extra-Condensed-Ultra-Black-Poster-Display-Headline-Gothic-Grotesque-Sans-Serif-Typeface-1";
  struct Row {
    const char* what;
    std::string commentary;  // or, when empty, font 0's name and pitch
    std::string name;
    int pitch;
    std::vector<std::string> lines;  // as printed, a commentary's ")" included
  };
  const Row rows[] = {
      {"blanks before a break", std::string(50, 'a') + "    " + std::string(10, 'b'), "", 0,
       {prefix + std::string(50, 'a'), "bbbbbbbbbb)"}},
      {"blanks after a break", std::string(59, 'a') + "      b", "", 0,
       {prefix + std::string(59, 'a'), "b)"}},
      {"a TAB at a break, another after it", std::string(57, 'a') + "\t\tb", "", 0,
       {prefix + std::string(57, 'a'), "b)"}},
      {"tab stops of the line after a break",
       std::string(40, 'a') + " " + std::string(30, 'b') + "\tc", "", 0,
       {prefix + std::string(40, 'a'), std::string(30, 'b') + "  c)"}},
      {"after the last slash", "see /usr/share/doc/quillotype/laserjet2/ljii-list.png", "", 0,
       {prefix + "see /usr/share/doc/quillotype/laserjet2/ljii-list.png)"}},
      {"after the last underscore",
       "see /usr/share/doc/quillotype/examples/ljii_list_as_printed_on_paper_at_300_dpi.png", "",
       0,
       {prefix + "see /usr/share/doc/quillotype/examples/ljii_list_as_",
        "printed_on_paper_at_300_dpi.png)"}},
      {"a decimal point is no break",
       "Nimbus.Sans.Narrow.Bold.Oblique.Cyrillic.Greek.Version.10.25.2024.Release", "", 0,
       {prefix + "Nimbus.Sans.Narrow.Bold.Oblique.Cyrillic.Greek.Version.",
        "10.25.2024.Release)"}},
      {"a mark before column 41 is out of reach",
       std::string(15, 'a') + "-" + std::string(60, 'b'), "", 0,
       {prefix + std::string(15, 'a') + "-" + std::string(43, 'b'), std::string(17, 'b') + ")"}},
      {"the pitch at the 78th column", "", std::string(50, 'N'), 18,
       {fontLabel(0) + std::string(50, 'N') + ", 12 points,", "16.7 cpi"}},
      {"the number of points at the 78th column", "", std::string(66, 'N'), 30,
       {fontLabel(0) + std::string(66, 'N') + ",", "12 points, 10.0 cpi"}},
      {"a 90-character hyphenated name", "", hyphenated, 30,
       {fontLabel(0) + "Extra-Condensed-Ultra-Black-Poster-Display-Headline-Gothic-",
        "Grotesque-Sans-Serif-Typeface-1, 12 points, 10.0 cpi"}},
  };
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    for (const Row& r : rows) {
      bool label = r.commentary.empty();
      TestFont font = courier();
      font.name = r.name;
      font.pitch = r.pitch;
      setFile(prfFile(2, r.commentary, label ? std::vector<TestFont>{font} : std::vector<TestFont>{}));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 3);
      std::string expected;
      for (const std::string& line : r.lines) expected += (expected.empty() ? "" : f.newline) + line;
      if (label)
        expected = "follows" + f.newline + f.newline + expected + "\r" + col56("0") +
                   ": \x1b(s3TQuillotype\x1b(s3T" + f.defaultFont + f.newline;
      else
        expected = f.init + f.defaultFont + expected + f.newline + f.newline + "The native";
      EXPECT_NE(printer.take().find(expected), std::string::npos) << type << ": " << r.what;
    }
  }
}

// The commentary's own line ends and tabs shape its lines; control bytes
// are shown, not sent, 0x80 to 0x9F too. The console shows them in the same
// forms, its line ends and tabs as they are.
TEST_F(Listing, CommentaryShowsItsControls) {
  const std::string prefix = ".prf file: t.prf  (";  // 19 columns
  struct Row {
    const char* what;
    std::string commentary;
    std::vector<std::string> lines;  // as printed, ")" included
    std::string console;             // when it is not the commentary
  };
  const Row rows[] = {
      {"CR LF, LF and CR alone", "one\r\ntwo\nthree\rfour",
       {prefix + "one", "two", "three", "four)"}, ""},
      {"an empty line", "a\n\nb", {prefix + "a", "", "b)"}, ""},
      {"tabs to the next multiple of 8", "\tx\n\ty\nab\tc\nabcdefgh\ti",
       {prefix + "     x", "        y", "ab      c", "abcdefgh        i)"}, ""},
      {"a wrap among a tab's blanks drops them", std::string(57, 'a') + "\tb",
       {prefix + std::string(57, 'a'), "b)"}, ""},
      {"ESC, 0x9B and other controls", "\x1b(s3B bold\x9b" "1m\x07\x7f\x80\xa0",
       {prefix + "\\e(s3B bold\\1551m\\007\\127\\128\xa0)"},
       "\\e(s3B bold\\1551m\\007\\127\\128\xa0"},
      {"each character of a text form is a column", std::string(30, '\x1b'),
       {prefix + repeat(29, "\\e") + "\\", "e)"}, repeat(30, "\\e")},
  };
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    for (const Row& r : rows) {
      setFile(prfFile(2, r.commentary, {}));
      SinkPrinter printer(type);
      ConsoleCapture console;
      load(printer, 1);
      EXPECT_EQ(console.text(), crlf((r.console.empty() ? r.commentary : r.console) + "\n\n"))
          << r.what;
      load(printer, 3);
      std::string head = f.init + f.defaultFont;
      for (const std::string& line : r.lines) head += line + f.newline;
      head += f.newline + "The native font numbers";
      std::string bytes = printer.take();
      EXPECT_EQ(bytes.substr(0, head.size()), head) << type << ": " << r.what;
    }
  }
}

// Names of fonts and entries and the file's name are shown as text too;
// select and attribute strings go as they are.
TEST_F(Listing, NamesAreShownNotSent) {
  for (int type : {0x115, 0x132}) {
    TestFont font = courier();
    font.name = "A\x1b&l1O\x9b";
    setFile(prfFile(2, "", {font}, {{"R\x07", 1, "\x1b&v1S", ""}}));
    SinkPrinter printer(type);
    ConsoleCapture console;
    load(printer, 3, "t\x1b.prf");
    std::string bytes = printer.take();
    EXPECT_NE(bytes.find(".prf file: t\\e.prf  ("), std::string::npos) << type;
    EXPECT_NE(bytes.find(fontLabel(0) + "A\\e&l1O\\155, 12 points"), std::string::npos) << type;
    EXPECT_NE(bytes.find("\\e0 is: R\\007\r"), std::string::npos) << type;
    EXPECT_EQ(bytes.find("\x1b&l1O"), std::string::npos) << type;
    EXPECT_NE(bytes.find(": \x1b&v1SQuillotype\x1b&v1S"), std::string::npos) << type;
  }
}

// The list mode's passes: a listing starts from the printer's reset, and a
// file that is not whole leaves nothing of a summary in the job.
TEST_F(Listing, ListModeStartsFromTheResetOrPrintsNothing) {
  std::string good = prfFile(2, "Demo", {courier()});
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    setFile(good);
    SinkPrinter printer(type);
    {
      ConsoleCapture console;
      load(printer, 3);
    }
    std::string summary = printer.take();
    ASSERT_EQ(summary.substr(0, f.init.size()), f.init);
    ConsoleCapture console;
    EXPECT_TRUE(list(printer));
    EXPECT_EQ(console.text(), "Demo\r\n\r\n");
    EXPECT_EQ(printer.take(), f.reset + "\x1b(s3T" + summary) << type;
  }

  std::string v5 = good;
  v5[6] = 5;
  struct Row {
    std::string file;
    std::string console;
  };
  const Row rows[] = {
      {v5, "Demo\r\nIncompatible PRF file version (5), native fonts not available.\r\n"
           "Incompatible PRF file version (5), native fonts not available.\r\n"},
      {good.substr(0, 20),
       "Demo\r\nThe .prf file 't.prf' ends too early, native fonts not available.\r\n"
       "The .prf file 't.prf' ends too early, native fonts not available.\r\n"},
  };
  for (int type : {0x115, 0x132}) {
    Family f = familyFor(type);
    for (const Row& r : rows) {
      setFile(r.file);
      SinkPrinter printer(type);
      ConsoleCapture console;
      EXPECT_FALSE(list(printer));
      EXPECT_EQ(console.text(), r.console);
      EXPECT_EQ(printer.take(), f.reset + f.defaultFont) << type;
    }
  }
}

TEST_F(Listing, MissingFileLeavesNoFonts) {
  setFile(prfFile(2, "Demo", {courier()}));
  SinkPrinter printer;
  ConsoleCapture console;
  load(printer, 1);
  ASSERT_EQ(fontCount(), 1);
  listNotOpened(&listed_, "gone.prf", ENOENT);
  EXPECT_FALSE(listPrintSummary(printer, listed_));
  EXPECT_EQ(console.text(),
            "Demo\r\n\r\nCan't find the .prf file 'gone.prf' (No such file or directory).  Not "
            "using multiple native fonts.\r\n");
  EXPECT_EQ(fontCount(), 0);
  EXPECT_EQ(printer.take(), "");
  prSelectFont(printer, listFonts(listed_), 0);
  EXPECT_EQ(printer.take(), familyFor(0x115).defaultFont);
}

TEST_F(Listing, RejectedFilesLeaveNoFontsAndPrintNothing) {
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
    setFile(r.file);
    SinkPrinter printer;
    ConsoleCapture console;
    EXPECT_FALSE(load(printer, 3));
    EXPECT_EQ(console.text(), r.message);
    EXPECT_EQ(fontCount(), 0);
    EXPECT_EQ(entryCount(), 0);
    EXPECT_EQ(printer.take(), "");
  }
}

TEST_F(Listing, EveryEarlyEndIsRejected) {
  TestFont t = timesItalic();
  t.widths = widthRun(256, 0);
  std::string good = prfFile(4, "Demo", {courier(), t}, {{"Red", 9, std::string("R\0\n", 3), "cc"}});
  std::size_t afterFonts = prfFile(4, "Demo", {courier(), t}, {}, false).size();
  for (std::size_t n = 0; n < good.size(); n++) {
    setFile(good.substr(0, n));
    for (int level : {1, 3}) {
      SinkPrinter printer;
      ConsoleCapture console;
      bool whole = load(printer, level);
      if (n == afterFonts) {  // the colour section may be missing
        EXPECT_TRUE(whole);
        EXPECT_EQ(fontCount(), 2);
        continue;
      }
      EXPECT_FALSE(whole) << n;
      EXPECT_NE(console.text().find("The .prf file 't.prf' ends too early, native fonts not "
                                    "available.\r\n"),
                std::string::npos)
          << n;
      EXPECT_EQ(fontCount(), 0) << n;
      EXPECT_EQ(printer.take(), "") << n;
    }
  }
}

// No valid file is longer than kPrfMaxBytes: what lies past that is never
// read, and a file that would need it is too long.
TEST_F(Listing, FileLongerThanAnyValidOne) {
  SinkPrinter printer;
  {
    setFile(prfFile(2, "Demo", {courier()}) + std::string(kPrfMaxBytes, 'x'));
    ConsoleCapture console;
    load(printer, 1);
    EXPECT_EQ(console.text(), "Demo\r\n\r\n");
    EXPECT_EQ(fontCount(), 1);
  }
  setFile(std::string(kPrfMaxBytes + 1, 'c'));
  ConsoleCapture console;
  load(printer, 1);
  EXPECT_EQ(console.text(), std::string(kPrfMaxBytes, 'c') +
                                "\r\nThe .prf file 't.prf' is longer than any valid one, native "
                                "fonts not available.\r\n");
  EXPECT_EQ(fontCount(), 0);
}

TEST_F(Listing, EachPassLoadsFreshCopies) {
  setFile(prfFile(2, "A", {courier()}));
  SinkPrinter printer;
  ConsoleCapture console;
  load(printer, 1);
  ASSERT_EQ(fontCount(), 1);
  ASSERT_NE(listFonts(listed_)->fonts[0].select, nullptr);
  TestFont other = courier();
  other.select = "\x1b(s9T";
  setFile(prfFile(2, "A", {other, courier()}));
  load(printer, 3);
  ASSERT_EQ(fontCount(), 2);
  printer.take();
  prSelectFont(printer, listFonts(listed_), 0);
  EXPECT_EQ(printer.take(), "\x1b(s9T");
}

// The listing makes no copies of the file's strings and tables: with no
// memory to allocate it still shows the commentary and prints the summary.
TEST_F(Listing, NeedsNoMemoryOfItsOwn) {
  setFile(prfFile(2, "", {courier(), timesItalic()}, {{"Red", 9, "R", ""}}));
  SinkPrinter printer;
  std::string summary;
  {
    ConsoleCapture console;
    EXPECT_TRUE(load(printer, 3));
    summary = printer.take();
  }
  ConsoleCapture console;
  mallocsLeft = 0;
  bool shown = load(printer, 1);
  bool printed = load(printer, 3);
  mallocsLeft = -1;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(printed);
  EXPECT_EQ(console.text(), "\r\n\r\n");
  EXPECT_EQ(printer.take(), summary);
}
}  // namespace
