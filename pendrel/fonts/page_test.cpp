#include "pendrel/fonts/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kDot = kCentipointsPerDot;

// Stand-ins of known metrics: every character half an em wide, 'i' a
// quarter; no glyph for '~'. The glyph index is the character.
bool fakeGlyph(void*, int, const FontChoice*, unsigned character, unsigned* glyph, double* ems) {
  if (character == '~') return false;
  *glyph = character;
  *ems = character == 'i' ? 0.25 : 0.5;
  return true;
}

struct Read {
  JobPages pages;
  Read(PrinterFamily family, const std::string& job, Paper paper = Paper::kLetter,
       const std::vector<TickFont>& ticks = {}) {
    PageSetUp s;
    s.family = family;
    s.paper = paper;
    s.fonts = PageFonts{fakeGlyph, nullptr};
    s.tickFonts = ticks.data();
    s.tickFontCount = (int)ticks.size();
    EXPECT_TRUE(readJob(&s, (const unsigned char*)job.data(), job.size(), &pages));
  }
  ~Read() { freeJobPages(&pages); }
  int count() const { return jobPageCount(&pages); }
  const JobPage* page(int i) const { return jobPage(&pages, i); }
  const PageGlyph& glyph(int i, int p = 0) const { return *pageGlyph(page(p), i); }
  int glyphs(int p = 0) const { return pageGlyphCount(page(p)); }
  // The characters of a page, with their places in dots.
  std::string where(int p = 0) const {
    std::string out;
    for (int i = 0; i < glyphs(p); i++) {
      const PageGlyph& g = glyph(i, p);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%c@%g,%g", out.empty() ? "" : " ", (char)g.character,
                    (double)g.x / kDot, (double)g.y / kDot);
      out += buf;
    }
    return out;
  }
};

const std::string kEsc = "\x1b";
const PrinterFamily kHp = PrinterFamily::kHp;
const PrinterFamily kCanon = PrinterFamily::kCanon;

// The logical page starts 75 dots in on letter; the first line is 3/4 of
// the VMI below the half-inch top margin.
TEST(PageHp, FirstLineAndCharactersByThePitch) {
  Read r(kHp, kEsc + "EAB");
  ASSERT_EQ(r.count(), 1);
  EXPECT_EQ(r.where(), "A@75,187.5 B@105,187.5");
  EXPECT_EQ(r.page(0)->widthCp, 2550 * kDot);
  EXPECT_EQ(r.page(0)->heightCp, 3300 * kDot);

  // The listing's set-up: a VMI of one dot at the home position moves home.
  Read listing(kHp, kEsc + "E" + kEsc + "(8U" + kEsc + "(s0p10h12v0s0b3T" + kEsc + "&l.16C" +
                        kEsc + "&k.4HA" + kEsc + "(s0p10h12v0s0b3TB");
  EXPECT_EQ(listing.where(), "A@75,150.75 B@76,150.75");
}

TEST(PageHp, Moves) {
  struct Row {
    const char* what;
    std::string job;
    const char* where;
  } rows[] = {
      {"dots down and across, signed and not", "A" + kEsc + "*p+50Y" + kEsc + "*p100XB" + kEsc +
                                                   "*p-10.7XC",
       "A@75,187.5 B@175,237.5 C@194,237.5"},
      {"absolute dots from the top margin", kEsc + "*p0Y" + kEsc + "*p0XA",
       "A@75,150"},
      {"columns and decipoints", kEsc + "&a10CA" + kEsc + "&a720H" + kEsc + "&a360VB",
       "A@375,187.5 B@375,300"},
      {"rows", "A" + kEsc + "&a+2RB" + kEsc + "&a0R" + kEsc + "&a0CC",
       "A@75,187.5 B@105,287.5 C@75,187.5"},
      {"CR and LF", "AB\r\nC\nD", "A@75,187.5 B@105,187.5 C@75,237.5 D@105,287.5"},
      {"a backspace centres the next character over the last", "A\bi_",
       "A@75,187.5 i@75,187.5 _@105,187.5"},
      {"tabs every 8 columns from the left margin", "A\tB\t\tC",
       "A@75,187.5 B@315,187.5 C@795,187.5"},
      {"margins in columns", kEsc + "&a2L" + kEsc + "&a3MABCDE\rF",
       "A@135,187.5 B@165,187.5 F@135,187.5"},
      {"nothing past the logical page", kEsc + "*p2390XABC", "A@2465,187.5"},
      {"moves stop at the page's edges", kEsc + "*p-9999Y" + kEsc + "*p-9999XA",
       "A@75,0"},
      {"line spacing", kEsc + "&l8DA\nB", "A@75,178.125 B@105,215.625"},
      {"top margin in lines, before anything moved", kEsc + "&l2EA", "A@75,137.5"},
      {"the top margin stays once the cursor moved", kEsc + "*p+0Y" + kEsc + "&l2EA",
       "A@75,187.5"},
  };
  for (const Row& row : rows) {
    Read r(kHp, row.job);
    EXPECT_EQ(r.where(), row.where) << row.what;
  }
}

TEST(PageHp, PageEnds) {
  Read r(kHp, "A\f\fB\f" + kEsc + "EC\f" + kEsc + "*p0XD");
  ASSERT_EQ(r.count(), 5);  // a form feed ends even an empty page
  EXPECT_EQ(r.glyphs(1), 0);
  EXPECT_EQ(r.where(2), "B@105,187.5");  // a form feed keeps the column
  EXPECT_EQ(r.where(3), "C@75,187.5");
  EXPECT_EQ(r.where(4), "D@75,187.5");  // the marks after the last form feed

  Read none(kHp, "\f");
  EXPECT_EQ(none.count(), 1);
  Read empty(kHp, kEsc + "E" + kEsc + "*p+50Y");
  EXPECT_EQ(empty.count(), 0);

  // A reset ends a marked page only.
  Read reset(kHp, "A" + kEsc + "E" + kEsc + "EB");
  EXPECT_EQ(reset.count(), 2);
}

TEST(PageHp, LineFeedsPastTheTextLength) {
  // 3 lines of text from the top margin: the third line feed ejects.
  Read r(kHp, kEsc + "&l3FA\r\nB\r\nC\r\nD\r\nE");
  ASSERT_EQ(r.count(), 2);
  EXPECT_EQ(r.where(0), "A@75,187.5 B@75,237.5 C@75,287.5");
  EXPECT_EQ(r.where(1), "D@75,187.5 E@75,237.5");
  // The default on letter is 60 lines, 64 on A4; moves in dots never eject.
  std::string lines(61, '\n');
  EXPECT_EQ(Read(kHp, "A" + lines + "B").count(), 2);
  EXPECT_EQ(Read(kHp, "A" + lines + "B", Paper::kA4).count(), 1);
  EXPECT_EQ(Read(kHp, "A" + kEsc + "*p+4000YB").count(), 1);
}

TEST(PageHp, PaperAndOrientation) {
  Read a4(kHp, "A", Paper::kA4);
  EXPECT_EQ(a4.where(), "A@71,187.5");
  EXPECT_EQ(a4.page(0)->widthCp, 2480 * kDot);
  EXPECT_EQ(a4.page(0)->heightCp, 3507 * kDot);

  // A page size command ends the marked page; the next page is A4.
  Read sized(kHp, "A" + kEsc + "&l26AB" + kEsc + "&l3AC");
  ASSERT_EQ(sized.count(), 3);
  EXPECT_EQ(sized.page(0)->heightCp, 3300 * kDot);
  EXPECT_EQ(sized.page(1)->heightCp, 3507 * kDot);
  EXPECT_EQ(sized.page(2)->heightCp, 4200 * kDot);

  // Landscape: the text runs up the paper from 60 dots above its bottom.
  Read land(kHp, kEsc + "&l1OAB");
  ASSERT_EQ(land.count(), 1);
  EXPECT_EQ(land.where(), "A@187.5,3240 B@187.5,3210");
  EXPECT_EQ(land.glyph(0).orientation, 1);
  // Turning a marked page ends it; the same orientation again does nothing.
  Read turned(kHp, "A" + kEsc + "&l0O" + kEsc + "&l2OB" + kEsc + "&l3OC");
  ASSERT_EQ(turned.count(), 3);
  EXPECT_EQ(turned.where(1), "B@2475,3112.5");
  EXPECT_EQ(turned.where(2), "C@2362.5,60");
}

TEST(PageHp, FontsBySelection) {
  Read r(kHp, "A" + kEsc + "(0N" + kEsc + "(s1p14v1s3b4TAi\xe9" + kEsc + "(s0P" + kEsc +
                  "(s16.66HAi");
  ASSERT_EQ(jobFontCount(&r.pages), 3);
  const FontChoice& first = *jobFont(&r.pages, 0);
  EXPECT_EQ(first.typeface, 3);
  EXPECT_FALSE(first.proportional);
  EXPECT_EQ(first.pitchCp, 720);
  EXPECT_EQ(first.heightCp, 1200);
  EXPECT_EQ(first.symbolSet, SymbolSet::kRoman8);
  const FontChoice& second = *jobFont(&r.pages, 1);
  EXPECT_TRUE(second.proportional);
  EXPECT_TRUE(second.italic);
  EXPECT_TRUE(second.bold);
  EXPECT_EQ(second.typeface, 4);
  EXPECT_EQ(second.heightCp, 1400);
  EXPECT_EQ(second.symbolSet, SymbolSet::kLatin1);
  // A proportional advance is the stand-in's, in whole dots: half an em of
  // 14 points is 29.17 dots, a quarter 14.58; 16.66 cpi is 18 dots.
  EXPECT_EQ(r.where(), "A@75,187.5 A@105,187.5 i@134,187.5 \xe9@149,187.5 A@178,187.5 "
                       "i@196,187.5");
  EXPECT_EQ(r.glyph(3).character, 0xE9u);
  EXPECT_EQ(jobFont(&r.pages, 2)->pitchCp, 432);
}

TEST(PageHp, CharactersBySymbolSet) {
  // Roman-8: 0x85 is a control and takes no room, 0xC5 is e acute; a
  // character the stand-in lacks takes its room unseen.
  Read r(kHp, "A\x85\xc5~B");
  EXPECT_EQ(r.where(), "A@75,187.5 \xe9@105,187.5 B@165,187.5");
  EXPECT_EQ(r.glyph(1).character, 0xE9u);
}

TEST(PageHp, Underline) {
  Read r(kHp, "A" + kEsc + "&dDBC" + kEsc + "&d@D" + kEsc + "&d3DE\rF");
  const JobPage* page = r.page(0);
  ASSERT_EQ(pageBoxCount(page), 3);
  const PageBox& fixed = *pageBox(page, 0);
  EXPECT_EQ(fixed.x, 105 * kDot);
  EXPECT_EQ(fixed.width, 60 * kDot);
  EXPECT_EQ(fixed.y, 4500 + 5 * kDot - 36);  // 5 dots under the baseline, 3 thick
  EXPECT_EQ(fixed.height, 3 * kDot);
  const PageBox& floating = *pageBox(page, 1);  // broken by the CR
  EXPECT_EQ(floating.x, 195 * kDot);
  EXPECT_EQ(floating.width, 30 * kDot);
  EXPECT_EQ(floating.y, 4500 + 240 - 36);  // a fifth of the height
  EXPECT_FALSE(floating.tick);
  EXPECT_EQ(pageBox(page, 2)->x, 75 * kDot);  // on from the left margin, to the job's end
  EXPECT_EQ(pageBox(page, 2)->width, 30 * kDot);
}

TEST(PageHp, SkippedByKind) {
  std::string job = kEsc + "*t300R" + kEsc + "*r1A" + kEsc + "*b3WXYZ" + kEsc + "*rB" +  // raster
                    kEsc + "*c100a100b0P" +                                         // patterns
                    kEsc + "*v2S" +                                                 // colour
                    kEsc + "&f1y2X" +                                               // macros
                    kEsc + ")s2WAB" + kEsc + "(3X" + kEsc + "*c5D" +                 // soft fonts
                    kEsc + "&l2X" + kEsc + "9" + kEsc + "(3@" + "\x0e" + kEsc + "&l1";  // other
  Read r(kHp, job);
  int expected[kSkipKinds] = {4, 3, 1, 2, 3, 5};
  for (int k = 0; k < kSkipKinds; k++) EXPECT_EQ(r.pages.skipped[k], expected[k]) << k;
  EXPECT_EQ(r.count(), 0);
  Read data(kHp, kEsc + "*b10WAB");
  EXPECT_EQ(data.pages.skipped[kSkipRaster], 1);
}

TEST(PageHp, TicksUnderSamplesOfTabledFonts) {
  std::vector<std::int16_t> widths(256, 0), other(256, 7);
  widths['A'] = 20;
  widths['i'] = 9;
  std::string prop = kEsc + "(s1P", fixed = kEsc + "(s0P";
  std::vector<TickFont> fonts = {
      {(const unsigned char*)fixed.data(), (int)fixed.size(), nullptr},
      {(const unsigned char*)prop.data(), (int)prop.size(), widths.data()},
      {(const unsigned char*)prop.data(), (int)prop.size(), other.data()},  // the first counts
  };
  Read r(kHp, prop + "Ai\r" + fixed + "AA" + prop + "\rA" + prop + "Ai", Paper::kLetter, fonts);
  const JobPage* page = r.page(0);
  std::vector<int> ticks;
  for (int i = 0; i < pageBoxCount(page); i++) {
    const PageBox& b = *pageBox(page, i);
    EXPECT_TRUE(b.tick);
    ticks.push_back((b.x + b.width / 2) / kDot);
  }
  // The first sample at 75, the last after a proportional A of 25 dots:
  // none under the fixed font, none under text that follows a CR.
  EXPECT_EQ(ticks, (std::vector<int>{75, 95, 104, 100, 120, 129}));
  EXPECT_EQ(pageBox(page, 0)->y, 4500 + 1200 / 4);  // under the descenders
}

TEST(PageCanon, SetUpMovesAndFonts) {
  std::string csi = "\x9b";
  std::string init = kEsc + ";" + csi + "0m" + csi + "2h" + csi + "11h" + csi + "7 I";
  std::string font = kEsc + "(B" + csi + "0 K" + csi + "50 C" + csi + "0m" + csi + "3y";
  Read r(kCanon, init + font + "AB\r" + csi + "50e" + "C" + csi + "100`" + csi + "10aD" + csi +
                     "5jE" + csi + "2;3HF" + csi + "1 KG" + csi + "26m" + csi + "42 C" + csi +
                     "5yAi" + kEsc + "-A\xe9");
  EXPECT_EQ(r.where(), "A@75,187.5 B@105,187.5 C@75,237.5 D@184,237.5 E@209,237.5 "
                       "F@77,188.5 G@107,188.5 A@132,188.5 i@153,188.5 \xe9@164,188.5");
  for (int k = 0; k < kSkipKinds; k++) EXPECT_EQ(r.pages.skipped[k], 0) << k;
  const FontChoice& last = *jobFont(&r.pages, jobFontCount(&r.pages) - 1);
  EXPECT_TRUE(last.proportional);
  EXPECT_EQ(last.typeface, 5);
  EXPECT_EQ(last.heightCp, 42 * kDot);
  EXPECT_EQ(last.symbolSet, SymbolSet::kLatin1);
  EXPECT_EQ(jobFont(&r.pages, 1)->pitchCp, 600);  // SHS 1: 12 characters per inch
}

TEST(PageCanon, RenditionAndSkips) {
  std::string csi = "\x9b";
  Read r(kCanon, csi + "1;3;4mA" + csi + "22;23;24mB" + csi + "21mC" + csi + "0mD" + csi +
                     "31m" + csi + "5n" + "\x85" + kEsc + "E" + "\t" + csi + "2J" + csi + "?5h");
  ASSERT_EQ(jobFontCount(&r.pages), 2);
  EXPECT_TRUE(jobFont(&r.pages, 0)->bold);
  EXPECT_TRUE(jobFont(&r.pages, 0)->italic);
  EXPECT_FALSE(jobFont(&r.pages, 1)->bold);
  const JobPage* page = r.page(0);
  ASSERT_EQ(pageBoxCount(page), 3);  // A's underline, then C's twice
  EXPECT_EQ(pageBox(page, 0)->width, 30 * kDot);
  EXPECT_EQ(pageBox(page, 1)->x, pageBox(page, 2)->x);
  EXPECT_EQ(pageBox(page, 2)->y - pageBox(page, 1)->y, 4 * kDot);
  EXPECT_EQ(r.pages.skipped[kSkipColour], 1);
  EXPECT_EQ(r.pages.skipped[kSkipOther], 6);
}

}  // namespace
