/*
 * Runs the checks on fonts and entries built in memory, or read from the shipped PRT files, and
 * compares what they print and return with what is expected. Helpers turn a test record into the
 * neutral form and give it a made-up place that depends on its index, so a finding's line and
 * column show which record and which string it came from. Each run needs a ConsoleCapture alive
 * before the first finding, then checkBegin, then the fonts and entries in order, since the check
 * numbers them itself by counting calls. The expected texts are exact, so a change of wording or
 * order in the findings shows up here.
 */
#include "pendrel/check/check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/check_cases.h"
#include "tests/support/console_capture.h"
#include "tests/support/text.h"

using namespace cases;

namespace {

// A counted string as the checks take it: the length in byte 0, the bytes after it. The length
// must be at most 255, as the count is one byte and the copy goes by s.size(). Bytes past the
// count are left unset, so compare by count and not over the whole array.
struct Counted {
  std::uint8_t bytes[256];
  explicit Counted(const std::string& s) {
    bytes[0] = (std::uint8_t)s.size();
    std::memcpy(bytes + 1, s.data(), s.size());
  }
};

// The places a PRT reader would give; made up, one line per font or entry.
TextPlace place(Spot spot, int index) {
  switch (spot) {
    case Spot::kCommentary: return {1, 1};
    case Spot::kFontName: return {10 * (index + 1), 1};
    case Spot::kSelect: return {10 * (index + 1), 20};
    case Spot::kWidths: return {10 * (index + 1) + 1, 1};
    case Spot::kEntryName: return {1000 + index, 1};
    case Spot::kAttr: return {1000 + index, 10};
  }
  // Reached only for a Spot not listed above.
  return {};
}

// index must be the count of fonts already fed: it only sets the places, while checkFont numbers
// the font by its own counter. The widths and the select string are locals, which is enough
// because checkFont copies the name and select string it keeps before it returns.
void feedFont(Check* c, const TestFont& t, int index) {
  std::int16_t widths[256] = {};
  // Entries past the test's table stay 0, as checkFontOf leaves them. The loop's c hides the Check
  // pointer of the same name.
  for (std::size_t c = 0; c < t.widths.size() && c < 256; c++) widths[c] = (std::int16_t)t.widths[c];
  Counted select(t.select);
  // Height and style are cut to the 0 to 255 that a font stores. A pitch of 0 or less means a
  // width table, the same rule as in checkFontOf.
  CheckFont f{t.name.data(), t.name.size(), t.height & 0xFF, t.style & 0xFF, t.pitch,
              t.pitch <= 0, widths, (int)t.widths.size(), select.bytes,
              place(Spot::kFontName, index), place(Spot::kSelect, index),
              place(Spot::kWidths, index)};
  checkFont(c, &f);
}

void feedEntry(Check* c, const TestColorAttr& t, int index) {
  Counted attr(t.attr);
  CheckEntry e{t.name.data(), t.name.size(), attr.bytes, place(Spot::kEntryName, index),
               place(Spot::kAttr, index)};
  checkEntry(c, &e);
}

struct Outcome {
  std::string console;
  int status;
};

// One whole check as a PRT, without a width comparison. The Check is left uninitialised on purpose
// of the test alone: checkBegin sets the counts, and the seen fonts are read only up to the count.
Outcome check(PrinterFamily family, const std::string& commentary, const std::vector<TestFont>& fonts,
          const std::vector<TestColorAttr>& entries) {
  ConsoleCapture capture;
  Check c;
  checkBegin(&c, "fonts.prt", family, CheckSource::kPrt, nullptr);
  checkCommentary(&c, commentary.data(), commentary.size(), place(Spot::kCommentary, 0));
  for (std::size_t i = 0; i < fonts.size(); i++) feedFont(&c, fonts[i], (int)i);
  for (std::size_t i = 0; i < entries.size(); i++) feedEntry(&c, entries[i], (int)i);
  int status = checkEnd(&c);
  return {capture.text(), status};
}

// A comparison that finds fault with a table whose 'A' is not 10, and
// notes what it was given.
struct Compared {
  std::vector<std::string> names;
  std::vector<int> entries;
};

bool compareA(void* context, PrinterFamily, const CheckFont* f, const char* name, char* text,
              std::size_t capacity) {
  Compared* seen = (Compared*)context;
  // Noted before the verdict, so that the test also sees the fonts whose table passes.
  seen->names.push_back(name);
  seen->entries.push_back(f->widthEntries);
  if (f->widths['A'] == 10) return false;
  // The text must end in a NUL within capacity, which snprintf sees to: the check takes its length
  // with strlen.
  std::snprintf(text, capacity, "width table of %s: A is %d", name, f->widths['A']);
  return true;
}

// The caller's comparison, for each font with a table: its finding at the
// table, counted; the name in its text form.
TEST(Check, WidthTablesComparedByTheCallersComparison) {
  // One odd width in each table keeps it from being reported as all equal, as a fixed pitch would
  // be. That leaves the comparison as the only source of findings about the tables.
  std::vector<int> good(128, 20), bad(256, 20);
  good['A'] = 10;
  bad['B'] = 30;
  for (CheckSource source : {CheckSource::kPrt, CheckSource::kPrf}) {
    ConsoleCapture capture;
    Compared seen;
    WidthComparison comparison{compareA, &seen};
    Check c;
    checkBegin(&c, "fonts.prt", PrinterFamily::kHp, source, &comparison);
    feedFont(&c, TestFont{"Good", 42, 0, 0, 0, 0, "\x1b(s1P", "", good}, 0);
    // With pitch 30 this font has no table, so the comparison is not called for it and its name is
    // absent from the list below.
    feedFont(&c, TestFont{"Fixed", 42, 0, 0, 30, 0, "\x1b(s0P", "", {}}, 1);
    // Gives two warnings: the control byte in the name, and the comparison's. The s3T makes the
    // select string differ from the first font's, which would otherwise be reported as a repeat; T
    // is not one of the letters held against the font.
    feedFont(&c, TestFont{"Bad\x1b", 42, 0, 0, -1, 0, "\x1b(s1P\x1b(s3T", "", bad}, 2);
    EXPECT_EQ(checkEnd(&c), 1);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"Good", "Bad\\e"}));
    EXPECT_EQ(seen.entries, (std::vector<int>{128, 256}));
    std::string at = source == CheckSource::kPrt ? "fonts.prt:31:1: " : "fonts.prt: font 2 (Bad\\e): ";
    EXPECT_NE(capture.text().find(at + "warning: width table of Bad\\e: A is 20\r\n"),
              std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("0 errors, 2 warnings"), std::string::npos) << capture.text();
  }
}

const char* familyName(PrinterFamily f) { return f == PrinterFamily::kHp ? "hp" : "canon"; }

TEST(Check, EachCheckGivesItsFindingAtItsPlace) {
  for (const Case& c : findings()) {
    Outcome r = check(c.family, c.commentary, c.fonts, c.entries);
    TextPlace p = place(c.spot, c.index);
    // The whole console is compared, so a case that sets off a second finding fails as well as one
    // that gives none.
    EXPECT_EQ(r.console, crlf("fonts.prt:" + std::to_string(p.line) + ":" +
                              std::to_string(p.column) + ": warning: " + c.text +
                              "\n0 errors, 1 warning\n"))
        << c.what << " (" << familyName(c.family) << ")";
    EXPECT_EQ(r.status, 1) << c.what;
  }
}

TEST(Check, CleanDescriptions) {
  for (const Clean& c : clean()) {
    Outcome r = check(c.family, c.commentary, c.fonts, c.entries);
    EXPECT_EQ(r.console, crlf("no problems found\n")) << c.what << " (" << familyName(c.family) << ")";
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

TEST(Check, EscapesInTheRawText) {
  struct Row {
    const char* raw;
    const char* text;  // "" when clean
  };
  // Three digits are read as one decimal number: \255 passes, \300 is too large, and \1550 is \155
  // followed by a plain 0. In the last row the byte after the backslash is an ESC, which the
  // finding shows as \e, hence two backslashes in the quoted text.
  const Row rows[] = {
      {"\\e(s3T \\\\ \\000\\255\\1550", ""},
      {"\\E(s3T", "select string: \"\\E\" at offset 0 is not \\e, \\\\ or \\000 to \\255"},
      {"ab\\N", "select string: \"\\N\" at offset 2 is not \\e, \\\\ or \\000 to \\255"},
      {"\\27E", "select string: \"\\27E\" at offset 0 is not \\e, \\\\ or \\000 to \\255"},
      {"\\300", "select string: \"\\300\" at offset 0 is not \\e, \\\\ or \\000 to \\255"},
      {"x\\7", "select string: \"\\7\" at offset 1 is not \\e, \\\\ or \\000 to \\255"},
      {"x\\", "select string: \"\\\" at offset 1 is not \\e, \\\\ or \\000 to \\255"},
      {"\\\\E", ""},  // a backslash, then E
      {"\\\x1b", "select string: \"\\\\e\" at offset 0 is not \\e, \\\\ or \\000 to \\255"},
  };
  for (const Row& r : rows) {
    ConsoleCapture capture;
    Check c;
    checkBegin(&c, "fonts.prt", PrinterFamily::kHp, CheckSource::kPrt, nullptr);
    checkRawString(&c, PrtString::kSelect, r.raw, std::strlen(r.raw), TextPlace{4, 7});
    int status = checkEnd(&c);
    std::string expected = *r.text ? std::string("fonts.prt:4:7: warning: ") + r.text +
                                         "\n0 errors, 1 warning\n"
                                   : "no problems found\n";
    EXPECT_EQ(capture.text(), crlf(expected)) << r.raw;
    EXPECT_EQ(status, *r.text ? 1 : 0);
  }
  // Each bad escape of a string, and the string named.
  ConsoleCapture capture;
  Check c;
  checkBegin(&c, "a.prt", PrinterFamily::kHp, CheckSource::kPrt, nullptr);
  // Two findings from one string share the place of its opening quote; the offsets 0 and 2 tell
  // them apart.
  checkRawString(&c, PrtString::kAttr, "\\q\\E", 4, TextPlace{2, 3});
  checkRawString(&c, PrtString::kEntryComment, "\\300", 4, TextPlace{2, 9});
  EXPECT_EQ(checkEnd(&c), 1);
  EXPECT_EQ(capture.text(),
            crlf("a.prt:2:3: warning: attribute string: \"\\q\" at offset 0 is not \\e, \\\\ or \\000 to \\255\n"
                 "a.prt:2:3: warning: attribute string: \"\\E\" at offset 2 is not \\e, \\\\ or \\000 to \\255\n"
                 "a.prt:2:9: warning: comment: \"\\300\" at offset 0 is not \\e, \\\\ or \\000 to \\255\n"
                 "0 errors, 3 warnings\n"));
}

TEST(Check, SummaryCountsErrorsAndWarnings) {
  struct Row {
    int errors;
    int warnings;
    const char* summary;
  };
  const Row rows[] = {{0, 0, "no problems found"},  {1, 0, "1 error, 0 warnings"},
                      {0, 1, "0 errors, 1 warning"}, {1, 2, "1 error, 2 warnings"},
                      {2, 1, "2 errors, 1 warning"}};
  for (const Row& r : rows) {
    ConsoleCapture capture;
    Check c;
    checkBegin(&c, "x.prt", PrinterFamily::kCanon, CheckSource::kPrt, nullptr);
    for (int i = 0; i < r.errors; i++) checkCountError(&c);
    // Each call has a single control byte and so adds exactly one warning.
    for (int i = 0; i < r.warnings; i++) checkCommentary(&c, "\a", 1, TextPlace{1, 1});
    int status = checkEnd(&c);
    std::string text = capture.text();
    // Only the end of the output is compared, because the warnings come before the summary. The 2
    // is for the CR and LF that close the line.
    EXPECT_EQ(text.substr(text.size() - std::strlen(r.summary) - 2), crlf(std::string(r.summary) + "\n"));
    EXPECT_EQ(status, r.errors + r.warnings ? 1 : 0);
  }
}

TEST(Check, EveryFindingOfAFontInOrder) {
  // Each check sees the font on its own: one font can give several.
  TestFont f = font("Tms\x01", 50, 0, 0, "\x1b" "E\x1b(s0p7v1s3b5Tx", evenWidths(0));
  Outcome r = check(PrinterFamily::kHp, "c", {hpFixed(), f, font("Tms\x01", 42, 0, 25, f.select)}, {});
  EXPECT_EQ(r.console,
            crlf("fonts.prt:20:1: warning: name holds the control byte \\001 at offset 3\n"
                 "fonts.prt:20:20: warning: select string: \"\\eE\" at offset 0 changes the page\n"
                 "fonts.prt:20:20: warning: select string: \"x\" at offset 15 is not a printer command\n"
                 "fonts.prt:20:20: warning: select string asks for 7 points (29 dots), the height is 50\n"
                 "fonts.prt:20:20: warning: select string asks for fixed spacing, the font has a width table\n"
                 "fonts.prt:20:20: warning: select string asks for italic, the style is 0\n"
                 "fonts.prt:20:20: warning: select string asks for bold, the style is 0\n"
                 "fonts.prt:21:1: warning: width table gives 0 for byte 32 and 0 or less for 94 more of bytes 32 to 126\n"
                 "fonts.prt:30:1: warning: name holds the control byte \\001 at offset 3\n"
                 "fonts.prt:30:1: warning: name \"Tms\\001\" already used by font 1\n"
                 "fonts.prt:30:20: warning: select string: \"\\eE\" at offset 0 changes the page\n"
                 "fonts.prt:30:20: warning: select string: \"x\" at offset 15 is not a printer command\n"
                 "fonts.prt:30:20: warning: select string asks for 7 points (29 dots), the height is 42\n"
                 "fonts.prt:30:20: warning: select string asks for italic, the style is 0\n"
                 "fonts.prt:30:20: warning: select string asks for bold, the style is 0\n"
                 "fonts.prt:30:20: warning: select string already used by font 1\n"
                 "0 errors, 16 warnings\n"));
}

// The shipped examples, read as a PRT reader reads them: tokens with their
// places, raw strings checked, then their escapes processed.
struct PrtText {
  std::string s;
  std::size_t pos = 0;
  int line = 1;
  std::size_t lineStart = 0;
  TextPlace at{};

  void skip() {
    for (; pos < s.size() && std::isspace((unsigned char)s[pos]); pos++)
      if (s[pos] == '\n') line++, lineStart = pos + 1;
  }
  // Reads a quoted string or a bare word and leaves its start in at, which the next token
  // overwrites, so callers copy it first. Escapes stay as written. The text must be well formed: a
  // quoted string is read up to its closing quote with no check for the end of the text.
  std::string token() {
    skip();
    at = TextPlace{line, (int)(pos - lineStart) + 1};
    std::string t;
    if (s[pos] == '"') {
      // A quote ends the string only if another does not follow; a doubled one is added once and
      // its twin skipped, so "a""b" gives a"b. Line ends inside the quotes are counted too, or
      // later places would be wrong.
      for (pos++; !(s[pos] == '"' && s[pos + 1] != '"'); pos++) {
        t += s[pos];
        if (s[pos] == '"') pos++;
        if (s[pos] == '\n') line++, lineStart = pos + 1;
      }
      pos++;
    } else {
      while (pos < s.size() && !std::isspace((unsigned char)s[pos]) && s[pos] != '}') t += s[pos++];
    }
    return t;
  }
  int integer() { return std::stoi(token()); }
  // Steps over one character, taken to be a brace of either kind, and keeps its place.
  void brace() {
    skip();
    at = TextPlace{line, (int)(pos - lineStart) + 1};
    pos++;
  }
};

Counted escaped(const std::string& raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); i++) {
    if (raw[i] != '\\') {
      out += raw[i];
    } else if (raw[i + 1] == 'e') {
      out += '\x1b', i++;
    } else if (raw[i + 1] == '\\') {
      out += '\\', i++;
    } else {
      out += (char)std::stoi(raw.substr(i + 1, 3)), i += 3;
    }
  }
  return Counted(out);
}

// Reads the fields in the order the file has them; an integer() whose result is dropped steps over
// a field the checks do not use. If the file cannot be read the text is empty and the first
// integer() throws, so it cannot pass as clean.
Outcome checkPrtFile(const std::string& path, PrinterFamily family) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  PrtText t{all.str()};
  ConsoleCapture capture;
  Check c;
  checkBegin(&c, path.c_str(), family, CheckSource::kPrt, nullptr);
  std::string commentary = t.token();
  checkCommentary(&c, commentary.data(), commentary.size(), t.at);
  int fonts = t.integer();
  for (int i = 0; i < fonts; i++) {
    std::string name = t.token();
    TextPlace namePlace = t.at;
    int height = t.integer(), style = t.integer();
    t.integer();
    int pitch = t.integer();
    t.integer();
    std::string select = t.token();
    // Saved before the comment is read, since that token moves at.
    TextPlace selectPlace = t.at;
    checkRawString(&c, PrtString::kSelect, select.data(), select.size(), selectPlace);
    std::string comment = t.token();
    checkRawString(&c, PrtString::kFontComment, comment.data(), comment.size(), t.at);
    std::int16_t widths[256] = {};
    TextPlace widthsPlace{};
    int entries = 0;
    if (pitch <= 0) {
      t.brace();
      widthsPlace = t.at;
      for (int c = 0; c < 128; c++) widths[c] = (std::int16_t)t.integer();
      entries = 128;
      t.skip();
      // After 128 widths, a closing brace ends the table; anything else means 128 more follow.
      if (t.s[t.pos] != '}') {
        for (int c = 128; c < 256; c++) widths[c] = (std::int16_t)t.integer();
        entries = 256;
      }
      t.brace();
    }
    Counted s = escaped(select);
    CheckFont f{name.data(), name.size(), height, style, pitch, pitch <= 0, widths, entries, s.bytes,
                namePlace, selectPlace, widthsPlace};
    checkFont(&c, &f);
  }
  int entries = t.integer();
  for (int i = 0; i < entries; i++) {
    std::string name = t.token();
    TextPlace namePlace = t.at;
    t.integer();
    std::string attr = t.token();
    TextPlace attrPlace = t.at;
    checkRawString(&c, PrtString::kAttr, attr.data(), attr.size(), attrPlace);
    std::string comment = t.token();
    checkRawString(&c, PrtString::kEntryComment, comment.data(), comment.size(), t.at);
    Counted a = escaped(attr);
    CheckEntry e{name.data(), name.size(), a.bytes, namePlace, attrPlace};
    checkEntry(&c, &e);
  }
  int status = checkEnd(&c);
  return {capture.text(), status};
}

TEST(Check, ShippedExamplesCheckClean) {
  // EXAMPLES_DIR must be a string literal, as the path is joined to it at compile time.
  Outcome hp = checkPrtFile(EXAMPLES_DIR "/laserjet2/ljii.prt", PrinterFamily::kHp);
  EXPECT_EQ(hp.console, crlf("no problems found\n"));
  EXPECT_EQ(hp.status, 0);
  Outcome canon = checkPrtFile(EXAMPLES_DIR "/canon/canon.prt", PrinterFamily::kCanon);
  EXPECT_EQ(canon.console, crlf("no problems found\n"));
  EXPECT_EQ(canon.status, 0);
  // And the other way round: each is wrong in the other's language.
  EXPECT_EQ(checkPrtFile(EXAMPLES_DIR "/canon/canon.prt", PrinterFamily::kHp).status, 1);
  EXPECT_EQ(checkPrtFile(EXAMPLES_DIR "/laserjet2/ljii.prt", PrinterFamily::kCanon).status, 1);
}

}  // namespace
