// Descriptions for the checker's tests, each with the one finding it must
// give, shared by the test of the neutral form (as a PRT gives it, with
// places) and the test of the PRF walk (as PRF bytes): the text of each
// finding is the same for both. Also the descriptions that must check
// clean.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "pendrel/check/language.h"
#include "tests/support/prf_builder.h"

namespace cases {

// Which place a finding stands at.
enum class Spot { kCommentary, kFontName, kSelect, kWidths, kEntryName, kAttr };

// A finding is kept in two parts: spot and index say where it stands, text says what it is. The
// text can therefore be the same for the PRT form and the PRF walk, and prfSubject below builds
// the PRF's form of the place. The rows are aggregates filled by position, so a field added or
// moved here shifts the values of the whole table in findings().
struct Case {
  const char* what;
  // Picks the command language the strings are read in. The same bytes can mean different things:
  // ESC E in a select string is a page change for kHp, and passes for kCanon.
  PrinterFamily family;
  // Tab, CR and LF are allowed here, other control bytes are not, and offsets count all of them
  // from 0: in "Demo\r\n\tx\x1b" "E" the ESC stands at offset 8. A name is held to more, as a tab
  // in it is reported too.
  std::string commentary;
  // Order matters: a name or select string used twice is reported at the later font, and the text
  // names the earlier one by its number from 0.
  std::vector<TestFont> fonts;
  std::vector<TestColorAttr> entries;
  Spot spot;
  // Counts from 0, into entries for kEntryName and kAttr, and into fonts for kFontName, kSelect
  // and kWidths. For kCommentary it is 0 and the helpers below do not read it.
  int index;         // of the font or entry
  // Without the place. Control bytes appear in it as a backslash and three decimal digits, not
  // octal, so 0x9B is \155 and CR is \013; ESC alone is \e.
  const char* text;  // the finding's text
};

// Short names that keep each row of the tables below to a few lines.
constexpr PrinterFamily kHp = PrinterFamily::kHp;
constexpr PrinterFamily kCanon = PrinterFamily::kCanon;

// A table that passes each check of widths: bytes 32 to 126 are above 0 and not all equal, and
// with the default they stay far below twice the height of the 42-dot fonts here. The other bytes
// are 0, which is no finding, as the check for 0 covers 32 to 126 only.
inline std::vector<int> widths(int first = 10) {
  std::vector<int> w(256, 0);
  // The remainder makes the widths run from first to first + 16. With first at 10, 'A' (65) gets
  // 10 + 14 = 24.
  for (int c = 0x20; c <= 0x7E; c++) w[c] = first + c % 17;
  return w;
}

// The table comes in by value, so the caller's own is not changed and calls can be nested to set
// several bytes. The index is not checked: c must be 0 to 255 for a table of widths().
inline std::vector<int> widthsWith(std::vector<int> w, int c, int value) {
  w[c] = value;
  return w;
}

// The table that must be reported as no better than a fixed pitch: one value for bytes 32 to 126,
// and 0 elsewhere, which does not count as a difference.
inline std::vector<int> evenWidths(int value) {
  std::vector<int> w(256, 0);
  for (int c = 0x20; c <= 0x7E; c++) w[c] = value;
  return w;
}

// Takes the fields the checks look at and fills the rest with 0 or an empty string. The pitch also
// decides the spacing: above 0 the font is fixed and has no table unless one is given, at 0 or
// below it is proportional.
inline TestFont font(const std::string& name, int height, int style, int pitch,
                     const std::string& select, std::vector<int> w = {}) {
  // Keeps a proportional font from being left without a table by mistake, so a row that is about
  // something else needs no table of its own. It also means that this helper cannot make a font
  // with neither a pitch nor a table.
  if (pitch <= 0 && w.empty()) w = widths();
  return TestFont{name, height, style, 0, pitch, 0, select, "", w};
}

// Fonts that check clean in their family.
const std::string kHpSelect = "\x1b(s0p10h12v0s0b3T";
// The numbers agree with kHpSelect at 300 dots per inch: 12 points are 12 x 300 / 72 = 50 dots, 10
// characters per inch are 300 / 10 = 30 dots. That string is 17 bytes long, hence offset 17 for
// whatever a row appends to it.
inline TestFont hpFixed() { return font("Courier", 50, 0, 30, kHpSelect); }
// 10 points are 41.67 dots, rounded to a height of 42. The pitch of 0 brings the table that the
// string's proportional spacing (s1p) calls for.
inline TestFont hpProportional() { return font("Times", 42, 0, 0, "\x1b(s1p10v0s0b5T"); }
// The literal is broken after each \x9b because a hex escape takes in every hex digit that
// follows: unbroken, "\x9b50" would be one escape too large for a char. The whole is 18 bytes,
// hence offset 18 in the row that appends a command cut short.
const std::string kCanonSelect = "\x1b(B\x9b" "0 K\x9b" "50 C\x9b" "0m\x9b" "3y";
// The fixed Canon font's select string with another SGR.
inline std::string canonWith(const std::string& sgr) {
  // The argument is what follows the CSI, its final m included; "0m" gives kCanonSelect again. It
  // may go on with a sequence of its own, as "1;3;26m\x9bm" does in clean().
  return "\x1b(B\x9b" "0 K\x9b" "50 C\x9b" + sgr + "\x9b" "3y";
}
// Matches kCanonSelect: character spacing 0 is 10 per inch, a pitch of 30 dots, and the size is
// given in dots, so the 50 there is the height itself.
inline TestFont canonFixed() { return font("Courier", 50, 0, 30, kCanonSelect); }
// SGR 26 asks for proportional spacing, which needs the table that the pitch of 0 brings. Without
// the 26 the same font is a finding, as the row "fixed spacing with a table" shows.
inline TestFont canonProportional() {
  return font("Dutch", 42, 0, 0, "\x1b(B\x1b-A\x9b" "42 C\x9b" "0;26m\x9b" "5y");
}

// Only the name and the attribute string matter to the checks tested here; the other two fields
// stay 0 and empty.
inline TestColorAttr entry(const std::string& name, const std::string& attr) {
  return TestColorAttr{name, 0, attr, ""};
}

// A row must differ from a clean description in one respect only, since a second slip would give a
// second finding. That is why a changed select string still agrees with its font's height, pitch
// and style elsewhere. Heights are compared in dots: 7 points are 29.17, shown as 29, and 52
// against 50 is just outside the one dot allowed. Several rows share the same "what", so it does
// not identify a row by itself.
inline std::vector<Case> findings() {
  // 42 bytes, longer than a finding quotes: the expected text stops after 32 of them, four times
  // "garbage " with its space, and adds three dots.
  const std::string garbage42 = "garbage garbage garbage garbage garbage 42";
  return {
      // Bytes that are no command, in both languages.
      {"text", kHp, "c", {font("Courier", 50, 0, 30, "garbage")}, {}, Spot::kSelect, 0,
       "select string: \"garbage\" at offset 0 is not a printer command"},
      {"text", kCanon, "c", {font("Courier", 50, 0, 30, "garbage")}, {}, Spot::kSelect, 0,
       "select string: \"garbage\" at offset 0 is not a printer command"},
      {"a line end after the command", kHp, "c", {font("Courier", 50, 0, 30, kHpSelect + "\r\n")},
       {}, Spot::kSelect, 0,
       "select string: \"\\013\\010\" at offset 17 is not a printer command"},
      {"a long piece is cut", kHp, "c", {font("Courier", 50, 0, 30, garbage42)}, {},
       Spot::kSelect, 0,
       "select string: \"garbage garbage garbage garbage \"... at offset 0 is not a printer command"},
      {"cut short", kHp, "c", {font("Courier", 50, 0, 30, kHpSelect + "\x1b(s")}, {},
       Spot::kSelect, 0, "select string: \"\\e(s\" at offset 17 is a command cut short"},
      {"cut short", kCanon, "c", {font("Courier", 50, 0, 30, kCanonSelect + "\x9b" "12")}, {},
       Spot::kSelect, 0, "select string: \"\\15512\" at offset 18 is a command cut short"},
      {"data past the string", kHp, "c",
       {font("Courier", 50, 0, 30, kHpSelect + "\x1b(s10Wabc")}, {}, Spot::kSelect, 0,
       "select string: \"\\e(s10W\" at offset 17 announces 10 bytes of data, the string holds 3"},
      {"text in an attribute string", kHp, "c", {hpFixed()}, {entry("Bold", "\x1b(s3Bx")},
       Spot::kAttr, 0, "attribute string: \"x\" at offset 5 is not a printer command"},
      {"text in an attribute string", kCanon, "c", {canonFixed()},
       {entry("Normal", "\x9b" "0m"), entry("Bold", "\x9b" "1m!")}, Spot::kAttr, 1,
       "attribute string: \"!\" at offset 3 is not a printer command"},

      // What an HP string asks for against the font.
      {"height", kHp, "c", {font("Courier", 50, 0, 30, "\x1b(s0p10h7v0s0b3T")}, {}, Spot::kSelect,
       0, "select string asks for 7 points (29 dots), the height is 50"},
      {"height two dots off", kHp, "c", {font("Courier", 52, 0, 30, kHpSelect)}, {},
       Spot::kSelect, 0, "select string asks for 12 points (50 dots), the height is 52"},
      {"the last height counts", kHp, "c",
       {font("Courier", 50, 0, 30, "\x1b(s12V\x1b(s0p10h14.4v0s0b3T")}, {}, Spot::kSelect, 0,
       "select string asks for 14.4 points (60 dots), the height is 50"},
      {"pitch", kHp, "c", {font("Courier", 50, 0, 30, "\x1b(s0p12h12v0s0b3T")}, {},
       Spot::kSelect, 0, "select string asks for 12 characters per inch (pitch 25), the pitch is 30"},
      {"fixed spacing with a width table", kHp, "c", {font("Times", 42, 0, 0, "\x1b(s0p10v0s0b5T")},
       {}, Spot::kSelect, 0, "select string asks for fixed spacing, the font has a width table"},
      {"proportional spacing without one", kHp, "c",
       {font("Courier", 50, 0, 30, "\x1b(s1p10h12v0s0b3T")}, {}, Spot::kSelect, 0,
       "select string asks for proportional spacing, the font has no width table"},
      {"italic", kHp, "c", {font("Courier", 50, 0, 30, "\x1b(s0p10h12v1s0b3T")}, {},
       Spot::kSelect, 0, "select string asks for italic, the style is 0"},
      {"bold", kHp, "c", {font("Courier", 50, 1, 30, "\x1b(s0p10h12v1s3b3T")}, {}, Spot::kSelect,
       0, "select string asks for bold, the style is 1"},
      {"a reset", kHp, "c", {font("Courier", 50, 0, 30, "\x1b" "E" + kHpSelect)}, {},
       Spot::kSelect, 0, "select string: \"\\eE\" at offset 0 changes the page"},
      {"orientation", kHp, "c", {hpFixed()}, {entry("Wide", "\x1b&l1O")}, Spot::kAttr, 0,
       "attribute string: \"\\e&l1O\" at offset 0 changes the page"},
      {"page size in a combined command", kHp, "c",
       {font("Courier", 50, 0, 30, kHpSelect + "\x1b&l66p2A")}, {}, Spot::kSelect, 0,
       "select string: \"\\e&l66p2A\" at offset 17 changes the page"},
      {"left margin", kHp, "c", {hpFixed()}, {entry("Indent", "\x1b&a10L")}, Spot::kAttr, 0,
       "attribute string: \"\\e&a10L\" at offset 0 changes the page"},
      {"motion index", kHp, "c", {hpFixed()}, {entry("Narrow", "\x1b&k.4H")}, Spot::kAttr, 0,
       "attribute string: \"\\e&k.4H\" at offset 0 changes the page"},
      {"a job's end", kHp, "c", {hpFixed()}, {entry("Exit", "\x1b%-12345X")}, Spot::kAttr, 0,
       "attribute string: \"\\e%-12345X\" at offset 0 changes the page"},

      // Tables, names and text.
      {"a width of 0", kHp, "c",
       {font("Times", 42, 0, 0, "\x1b(s1p10v0s0b5T", widthsWith(widths(), 'A', 0))}, {}, Spot::kWidths, 0,
       "width table gives 0 for byte 65"},
      {"widths of 0 or less", kCanon, "c",
       {font("Dutch", 42, 0, -1, canonProportional().select,
             widthsWith(widthsWith(widths(), 'A', 0), '~', -3))},
       {}, Spot::kWidths, 0,
       "width table gives 0 for byte 65 and 0 or less for 1 more of bytes 32 to 126"},
      {"widths all equal", kHp, "c", {font("Times", 42, 0, 0, "\x1b(s1p10v0s0b5T", evenWidths(21))},
       {}, Spot::kWidths, 0,
       "width table gives 21 for each byte of 32 to 126, as a fixed pitch would"},
      {"widths all equal", kCanon, "c",
       {font("Dutch", 42, 0, 0, canonProportional().select, evenWidths(30))}, {}, Spot::kWidths, 0,
       "width table gives 30 for each byte of 32 to 126, as a fixed pitch would"},
      {"a name used again", kHp, "c",
       {hpFixed(), font("Courier", 42, 0, 25, "\x1b(s0p12h10v0s0b3T")}, {}, Spot::kFontName, 1,
       "name \"Courier\" already used by font 0"},
      {"a name used again", kCanon, "c",
       {canonProportional(), canonFixed(), font("Dutch", 33, 0, 20, "\x9b" "2 K")}, {}, Spot::kFontName, 2,
       "name \"Dutch\" already used by font 0"},
      {"a select string used again", kHp, "c", {hpFixed(), font("Courier10", 50, 0, 30, kHpSelect)},
       {}, Spot::kSelect, 1, "select string already used by font 0"},
      {"a select string used again", kCanon, "c",
       {canonFixed(), font("Courier10", 50, 0, 30, kCanonSelect)}, {}, Spot::kSelect, 1,
       "select string already used by font 0"},
      {"a control byte in a name", kHp, "c", {font("Cour\x07ier", 50, 0, 30, kHpSelect)}, {},
       Spot::kFontName, 0, "name holds the control byte \\007 at offset 4"},
      {"C1 in a name", kCanon, "c", {font("Cour\x9bier", 50, 0, 30, kCanonSelect)}, {},
       Spot::kFontName, 0, "name holds the control byte \\155 at offset 4"},
      {"a control byte in an entry's name", kHp, "c", {hpFixed()},
       {entry("\x1b" "Bold", "\x1b(s3B")}, Spot::kEntryName, 0,
       "name holds the control byte \\e at offset 0"},
      {"ESC in the commentary", kHp, "Demo\r\n\tx\x1b" "E", {hpFixed()}, {}, Spot::kCommentary, 0,
       "commentary holds the control byte \\e at offset 8"},
      {"C1 in the commentary", kCanon, "Demo \x85", {canonFixed()}, {}, Spot::kCommentary, 0,
       "commentary holds the control byte \\133 at offset 5"},
      {"C1 in the commentary", kHp, "x\x9b", {hpFixed()}, {}, Spot::kCommentary, 0,
       "commentary holds the control byte \\155 at offset 1"},
      {"C1 in a name", kHp, "c", {font("\x85" "A", 50, 0, 30, kHpSelect)}, {}, Spot::kFontName, 0,
       "name holds the control byte \\133 at offset 0"},
      {"control bytes in the commentary", kHp, "a\x0c\tb\x1b\r\nc\x07", {hpFixed()}, {},
       Spot::kCommentary, 0,
       "commentary holds control bytes \\012 at offset 1, \\e at offset 4, \\007 at offset 8"},
      {"control bytes in the commentary", kCanon, "\x9b\x0e" "x\x0f", {canonFixed()}, {},
       Spot::kCommentary, 0,
       "commentary holds control bytes \\155 at offset 0, \\014 at offset 1, \\015 at offset 3"},
      {"control bytes in a name, a tab among them", kHp, "c",
       {font("a\tb\x7f", 50, 0, 30, kHpSelect)}, {}, Spot::kFontName, 0,
       "name holds control bytes \\009 at offset 1, \\127 at offset 3"},
      {"control bytes in an entry's name", kCanon, "c", {canonFixed()},
       {entry("A\x9b\x01", "\x9b" "0m")}, Spot::kEntryName, 0,
       "name holds control bytes \\155 at offset 1, \\001 at offset 2"},

      // A width no glyph has: more than two ems, at the first such byte.
      {"a width over twice the height", kHp, "c",
       {font("Times", 42, 0, 0, "\x1b(s1p10v0s0b5T",
             widthsWith(widthsWith(widths(), 'W', 85), 'Z', 99))},
       {}, Spot::kWidths, 0, "width table gives 85 for byte 87, more than twice the height 42"},
      {"a width over twice the height", kCanon, "c",
       {font("Dutch", 42, 0, 0, canonProportional().select,
             widthsWith(widthsWith(widths(), 0xE9, 900), 0xF0, 90))},
       {}, Spot::kWidths, 0, "width table gives 900 for byte 233, more than twice the height 42"},

      // Style and weight both ways (1 italic, 2 and up bold).
      {"upright for an italic font", kHp, "c", {font("Courier", 50, 1, 30, kHpSelect)}, {},
       Spot::kSelect, 0, "select string asks for upright, the style is 1"},
      {"no slant field for an italic font", kHp, "c",
       {font("Courier", 50, 1, 30, "\x1b(s0p10h12v0b3T")}, {}, Spot::kSelect, 0,
       "select string asks for upright, the style is 1"},
      {"medium for a bold font", kHp, "c", {font("Courier", 50, 3, 30, kHpSelect)}, {},
       Spot::kSelect, 0, "select string asks for medium weight, the style is 3"},
      {"no weight field for a bold font", kHp, "c",
       {font("Courier", 50, 2, 30, "\x1b(s0p10h12v0s3T")}, {}, Spot::kSelect, 0,
       "select string asks for medium weight, the style is 2"},
      {"upright for an italic font", kCanon, "c", {font("Courier", 50, 1, 30, kCanonSelect)}, {},
       Spot::kSelect, 0, "select string asks for upright, the style is 1"},
      {"SGR 3 for an upright font", kCanon, "c", {font("Courier", 50, 0, 30, canonWith("0;3m"))},
       {}, Spot::kSelect, 0, "select string asks for italic, the style is 0"},
      {"SGR 3 for a bold font", kCanon, "c", {font("Courier", 50, 3, 30, canonWith("0;1;3m"))},
       {}, Spot::kSelect, 0, "select string asks for italic, the style is 3"},
      {"medium for a bold font", kCanon, "c", {font("Courier", 50, 2, 30, kCanonSelect)}, {},
       Spot::kSelect, 0, "select string asks for medium weight, the style is 2"},
      {"SGR 1 for an italic font", kCanon, "c", {font("Courier", 50, 1, 30, canonWith("3;1m"))},
       {}, Spot::kSelect, 0, "select string asks for bold, the style is 1"},

      // What an ECMA-48 string asks for against the font.
      {"size", kCanon, "c", {font("Courier", 50, 0, 30, "\x1b(B\x9b" "0 K\x9b" "42 C\x9b" "0m")},
       {}, Spot::kSelect, 0, "select string asks for a size of 42 dots, the height is 50"},
      {"character spacing", kCanon, "c", {font("Courier", 50, 0, 30, "\x9b" "1 K")}, {},
       Spot::kSelect, 0,
       "select string asks for 12 characters per inch (pitch 25), the pitch is 30"},
      {"character spacing 4.5 per inch", kCanon, "c", {font("Courier", 50, 0, 70, "\x9b" "5 K")},
       {}, Spot::kSelect, 0,
       "select string asks for 4.5 characters per inch (pitch 67), the pitch is 70"},
      {"a character spacing ECMA-48 has not", kCanon, "c",
       {font("Courier", 50, 0, 30, "\x9b" "7 K")}, {}, Spot::kSelect, 0,
       "select string asks for character spacing 7, which is none of ECMA-48's 0 to 6"},
      {"proportional spacing without a table", kCanon, "c",
       {font("Courier", 50, 0, 30, canonWith("0;26m"))}, {}, Spot::kSelect, 0,
       "select string asks for proportional spacing, the font has no width table"},
      {"fixed spacing with a table", kCanon, "c",
       {font("Dutch", 42, 0, 0, "\x1b(B\x1b-A\x9b" "42 C\x9b" "0m\x9b" "5y")}, {}, Spot::kSelect, 0,
       "select string asks for fixed spacing, the font has a width table"},
  };
}

// Each must check clean.
struct Clean {
  const char* what;
  // Decides which commands count, so a row can be clean in one family only: "HP meaning is no
  // Canon check" ends in the ESC E that kHp would report.
  PrinterFamily family;
  std::string commentary;
  std::vector<TestFont> fonts;
  std::vector<TestColorAttr> entries;
};

// 100 fonts of well-formed PCL, 4 to 61 points, fixed and proportional,
// upright, italic and bold.
inline std::vector<TestFont> hundredFonts() {
  // The pitch is 300 / cpi to the nearest dot, so 16.66 gives 18. The cpi is text because it is
  // copied into the select string as written.
  static const struct {
    const char* cpi;
    int pitch;
  } kPitches[] = {{"10", 30}, {"12", 25}, {"16.66", 18}, {"5", 60}};
  std::vector<TestFont> fonts;
  // Number i also makes each name and each select string unlike the others; a repeat of either
  // would be a finding.
  for (int i = 0; i < 100; i++) {
    // Goes from 4 to 61 and starts over at i = 58.
    int points = 4 + i % 58;
    // Whole-number rounding: points x 25 / 6, doubled above and below so that adding 6 to the
    // dividend adds one half. 4 points give 206 / 12 = 17 (from 16.67), 12 points give 606 / 12 =
    // 50.
    int height = (points * 25 * 2 + 6) / 12;  // points x 300 / 72, to the nearest dot
    // One in four is italic (1), one in four bold (3), the others upright and medium. The select
    // strings below must ask for the same, as the checker compares slant and weight both ways.
    int style = i % 4 == 1 ? 1 : i % 4 == 2 ? 3 : 0;
    // Room to spare: a name takes 6 characters and the longest select string fewer than 30.
    char name[16], select[64];
    std::snprintf(name, sizeof name, "Font%02d", i);
    // Every third font is proportional, 34 of the 100; the others are fixed.
    if (i % 3 == 0) {
      // The slant is the comparison style == 1 printed as 0 or 1. The typeface number 100 + i is
      // what keeps two fonts of the same size and style from having the same string.
      std::snprintf(select, sizeof select, "\x1b(8U\x1b(s1p%dv%ds%db%dT", points, style == 1,
                    style == 3 ? 3 : 0, 100 + i);
      // The pitch runs from 0 down to -33, to show that a pitch below 0 with a table is clean too.
      // Widths reach 27 at most, under twice even the smallest height, 17.
      fonts.push_back(font(name, height, style, -(i / 3), select, widths(5 + i % 7)));
    } else {
      // The same i % 4 chooses the style, so pitch and style go together: the italic fixed fonts
      // are the 12 per inch ones, the bold ones those of 16.66.
      const auto& p = kPitches[i % 4];
      std::snprintf(select, sizeof select, "\x1b(8U\x1b(s0p%sh%dv%ds%db%dT", p.cpi, points,
                    style == 1, style == 3 ? 3 : 0, 100 + i);
      // No table is passed and none is added, as these pitches are above 0; a table would
      // contradict the s0p in the string.
      fonts.push_back(font(name, height, style, p.pitch, select));
    }
  }
  return fonts;
}

// Mostly the near side of the limits in findings(): heights of 49 and 51 pass for 50 dots, and
// pitches of 66 and 67 both pass for 4.5 per inch. In "commands that keep the page" the final ESC
// E and \x01 are the three data bytes that (s3W announces, so they are no reset. An empty select
// string asks for nothing and so contradicts no font.
inline std::vector<Clean> clean() {
  return {
      {"one font each", kHp, "a\r\nb\tc\n", {hpFixed(), hpProportional()},
       {entry("Normal", "\x1b&d@\x1b(s0b0S"), entry("Underline", "\x1b&dD")}},
      {"one font each", kCanon, "a\r\nb\tc", {canonFixed(), canonProportional()},
       {entry("Normal", "\x9b" "0m"), entry("Reset", "\x1b" "c")}},
      {"within one dot", kHp, "c",
       {font("A", 49, 0, 30, kHpSelect), font("B", 51, 0, 30, "\x1b(s0p10h12v0s0b4T")}, {}},
      {"the last height counts", kHp, "c", {font("A", 50, 0, 30, "\x1b(s7V\x1b(s0p10h12V")}, {}},
      {"bold and italic as style", kHp, "c",
       {font("A", 50, 3, 30, "\x1b(s0p10h12v1s3b3T"), font("B", 50, 1, 30, "\x1b(s0p10h12v1s0b3T")},
       {}},
      {"commands that keep the page", kHp, "c",
       {font("A", 50, 0, 30, kHpSelect + "\x1b&l1X\x1b&a5R\x1b&k2S\x1b(s3W\x1b" "E\x01")}, {}},
      {"HP meaning is no Canon check", kCanon, "c",
       {font("A", 50, 0, 30, "\x1b(B\x9b" "50 C\x1b" "E")}, {}},
      {"renditions set and cancelled", kCanon, "c",
       {font("A", 50, 0, 30, canonWith("1;3;26;22;23;50m")),
        font("B", 50, 0, 30, canonWith("1;3;26m\x9bm"))},
       {}},
      {"SHS 5 is 66 or 67 dots", kCanon, "c",
       {font("A", 50, 0, 66, "\x9b" "5 K"), font("B", 50, 0, 67, "\x9b" "5 K\x9b" "0m")}, {}},
      {"wide entries the summary does not use", kHp, "c",
       {font("Times", 42, 0, 0, "\x1b(s1p10v0s0b5T",
             widthsWith(widthsWith(widths(), 0x1F, 500), 0x85, 500))},
       {}},
      {"no width check for a height of 0", kCanon, "c",
       {font("Dutch", 0, 0, 0, "\x1b(B\x1b-A\x9b" "0 C\x9b" "0;26m",
             widthsWith(widths(), 'W', 900))},
       {}},
      {"empty strings", kHp, "", {font("A", 50, 0, 30, "")}, {entry("B", "")}},
      {"no fonts", kCanon, "c", {}, {}},
      {"100 fonts", kHp, "c", hundredFonts(), {}},
  };
}

// The findings' place for a PRF: the font or entry by number and name.
inline std::string prfSubject(const Case& c, const std::string& nameForm) {
  // The result ends in a colon and a space, so the finding's text can follow directly. The name
  // comes from the caller, already in the form the finding shows, since a raw name may hold
  // control bytes.
  switch (c.spot) {
    case Spot::kCommentary: return "";
    case Spot::kEntryName:
    case Spot::kAttr: return "entry " + std::to_string(c.index) + " (" + nameForm + "): ";
    // Takes in kFontName, kSelect and kWidths. A new Spot that is not about a font needs a case of
    // its own, or it is named as one.
    default: return "font " + std::to_string(c.index) + " (" + nameForm + "): ";
  }
}

// Gives the name as the description holds it, control bytes and all, and an empty string for the
// commentary.
inline std::string caseName(const Case& c) {
  // The spot is tested before either list is indexed, because index means a different list for
  // each and either list may be empty.
  return c.spot == Spot::kEntryName || c.spot == Spot::kAttr ? c.entries[c.index].name
         : c.spot == Spot::kCommentary                       ? ""
                                                             : c.fonts[c.index].name;
}

}  // namespace cases
