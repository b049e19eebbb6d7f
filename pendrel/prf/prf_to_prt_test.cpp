/*
 * Tests the conversion to text on small files built field by field, comparing status, console and
 * output whole. header, fixedFont and table make the input, and tableLines makes the text expected
 * for a table. The tables of cases hold console and file texts with bare line feeds, which crlf
 * translates before the comparison. Some tests also send the text through toPrf and expect the
 * first bytes again. The last test calls convertPrfToPrt itself, because it needs the TextResult
 * and not just a status.
 */
#include "pendrel/prf/prf_to_prt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/conversion.h"

using namespace conv;

namespace {


TEST(PrfToPrt, DemoFileGivesThe47ByteTextAndBack) {
  Outcome o = toText(kDemoPrf);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.console, "");
  EXPECT_EQ(o.output, kDemoText);
  EXPECT_EQ(o.output.size(), 47u);
  EXPECT_EQ(toPrf(o.output).output, kDemoPrf);
}

// A header: commentary, mark, version (and minor byte), counts.
Prf header(const std::string& commentary, int version, int fonts, int tables) {
  Prf p;
  p.text(commentary).byte(0x1A).byte(version);
  // The value must not matter. Taken by mistake for the font count it would be 119, above the
  // limit of 100, and the test would fail.
  if (version >= 3) p.byte(0x77);
  return p.byte(fonts).byte(tables);
}

// Adds a font record up to its comment. With a pitch of 0 or below the record needs a width table,
// which the caller adds after it with raw.
Prf& fixedFont(Prf& p, const std::string& name, int pitch) {
  return p.text(name).byte(50).byte(1).word(-1).word(pitch).byte(9).counted("\x1B(s").counted("");
}

// The seed keeps tables apart, so a mix-up of two fonts' tables shows. Seed 1 gives 100, 97, 94
// and so on, and -2 at entry 34, so negative widths are covered too.
std::string table(int entries, int seed) {
  Prf p;
  for (int j = 0; j < entries; j++) p.word(seed * 100 - j * 3);
  return p.bytes;
}

// Must use the same formula as table, or the expected text no longer belongs to the input. v has
// room for 256 entries, the larger of the two table sizes.
std::string tableLines(int entries, int seed) {
  std::int16_t v[256];
  for (int j = 0; j < entries; j++) v[j] = (std::int16_t)(seed * 100 - j * 3);
  return tableText(v, entries);
}

TEST(PrfToPrt, FileForms) {
  const std::string fixedLine = " 50 1 -1 30 9 \"\\e(s\" \"\"\n";
  // Differs from fixedLine in the pitch alone: a font with a table is written with -1, whatever
  // its pitch was.
  const std::string propLine = " 50 1 -1 -1 9 \"\\e(s\" \"\"\n";
  // The bytes after the fonts begin with 0x05, which a reader looking for a colour section here
  // would take for a count of five entries.
  Prf v1 = header("one", 1, 2, 0);
  fixedFont(v1, "A", 30);
  fixedFont(v1, "B", 30).raw("\x05 bytes after the fonts are not read");

  // Pitches 0 and -7 both bring a table, and both must come out as -1.
  Prf v2 = header("two", 2, 2, 2);
  fixedFont(v2, "P", 0).raw(table(128, 1));
  fixedFont(v2, "Q", -7).raw(table(128, 2)).byte(0);

  Prf v3 = header("three", 3, 1, 1);
  fixedFont(v3, "R", -1).raw(table(256, 3)).byte(0x1A);

  // A font without a table stands before the one with it, so the table count of 1 differs from the
  // font count of 2.
  Prf v4 = header("four", 4, 2, 1);
  fixedFont(v4, "S", 30);
  fixedFont(v4, "T", 0).raw(table(256, 4));  // no colour section

  // 15 is the highest count accepted. The numbers run from 200 to 214, above 127, so a byte read
  // as signed would show as negative.
  Prf colours = header("c", 4, 0, 0).byte(15);
  std::string colourLines;
  for (int i = 0; i < 15; i++) {
    colours.text("Col" + std::to_string(i)).byte(200 + i).counted("\x1B*c" + std::to_string(i) + "G");
    // Covers both doublings of a quoted string: a quote becomes two quotes and a backslash becomes
    // two backslashes.
    colours.counted("a \"b\" \\c");
    colourLines += "Col" + std::to_string(i) + " " + std::to_string(200 + i) + " \"\\e*c" +
                   std::to_string(i) + "G\" \"a \"\"b\"\" \\\\c\"\n";
  }

  // 100 is the highest font count accepted. The pitches from 1000 to 1099 do not fit in one byte,
  // so both bytes of the word matter.
  Prf hundred = header("", 2, 100, 0);
  std::string hundredLines;
  for (int i = 0; i < 100; i++) {
    fixedFont(hundred, "H" + std::to_string(i), 1000 + i);
    hundredLines += "H" + std::to_string(i) + " 50 1 -1 " + std::to_string(1000 + i) + " 9 \"\\e(s\" \"\"\n";
  }
  hundred.byte(0);

  struct Case {
    const char* what;
    std::string prf;
    std::string text;  // before the CR LF translation
  };
  const Case cases[] = {
      {"version 1: no colour section read", v1.bytes,
       "\"one\"\n2\nA" + fixedLine + "B" + fixedLine + "0\n"},
      {"version 2: 128 entries, every table pitch as -1", v2.bytes,
       "\"two\"\n2\nP" + propLine + tableLines(128, 1) + "Q" + propLine + tableLines(128, 2) + "0\n"},
      {"version 3: minor byte skipped, 256 entries, count 0x1A as 0", v3.bytes,
       "\"three\"\n1\nR" + propLine + tableLines(256, 3) + "0\n"},
      {"version 4 ending after its fonts", v4.bytes,
       "\"four\"\n2\nS" + fixedLine + "T" + propLine + tableLines(256, 4) + "0\n"},
      {"15 colour entries", colours.bytes, "\"c\"\n0\n15\n" + colourLines},
      {"100 fonts", hundred.bytes, "\"\"\n100\n" + hundredLines + "0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = toText(c.prf);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(o.output, crlf(c.text));
  }
}

// Splits at CR LF and leaves the line ends out. Text after the last CR LF is dropped, so a last
// line without its end would be missing from the count.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> r;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    r.push_back(text.substr(at, end - at));
  return r;
}

// Each width equals its index, so the place of the line breaks can be read from the numbers
// themselves.
TEST(PrfToPrt, WidthTableLayout) {
  struct Case {
    int version, entries, tableLines;
    const char* last;
  };
  // A line takes 25 numbers. 128 entries make 5 full lines and a sixth with 125 to 127; 256 make
  // 10 full lines and an eleventh with 250 to 255.
  const Case cases[] = {{2, 128, 6, " 125 126 127}"}, {4, 256, 11, " 250 251 252 253 254 255}"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    Prf p = header("", c.version, 1, 1);
    fixedFont(p, "P", 0);
    for (int j = 0; j < c.entries; j++) p.word(j);
    Outcome o = toText(p.byte(0).bytes);
    ASSERT_EQ(o.status, 0);
    std::vector<std::string> l = lines(o.output);
    // Four lines besides the table: commentary, font count, font record and entry count. It is an
    // ASSERT because the lines are indexed below.
    ASSERT_EQ(l.size(), 4u + c.tableLines);
    EXPECT_EQ(l[3].substr(0, 8), "{0 1 2 3");
    for (int i = 0; i < c.tableLines; i++) {
      const std::string& line = l[3 + i];
      EXPECT_EQ(line[0], i == 0 ? '{' : ' ') << line;
      if (i + 1 < c.tableLines) {
        // The first line opens with a brace and the others with a blank, so 25 numbers have 24
        // blanks there and 25 elsewhere.
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), i == 0 ? 24 : 25) << line;
        EXPECT_NE(line.back(), ' ') << line;
      }
    }
    EXPECT_EQ(l[3 + c.tableLines - 1], c.last);
    EXPECT_EQ(l.back(), "0");
  }
}

// Only the bare line feed changes: it gains a carriage return, while CR LF and a lone CR stay. The
// text no longer compiles back to the same bytes, yet the status is still 0.
TEST(PrfToPrt, CommentaryLineEnds) {
  Outcome o = toText(header("a\r\nb\nc\rd", 2, 0, 0).byte(0).bytes);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "\"a\r\nb\r\nc\rd\"\r\n0\r\n0\r\n");
}

TEST(PrfToPrt, ErrorReports) {
  Prf oneProp = header("x", 2, 1, 2);
  fixedFont(oneProp, "P", 0).raw(table(128, 1));
  Prf noneExpected = header("x", 2, 1, 0);
  fixedFont(noneExpected, "P", -3).raw(table(128, 1)).byte(0);

  // Nothing follows "just before:", because the reader puts the offset of an early end at the end
  // of the file.
  const std::string eof = "Invalid .prf file format (unexpected end of file)\njust before: \n";
  // The cases below cut this file by position: 7 bytes end after the F without its 0x00, 11 end
  // halfway through the extra word, and 18 leave two of the select string's three bytes.
  Prf full = header("x", 2, 1, 0);
  fixedFont(full, "F", 30).byte(1).text("C").byte(1).counted("ab").counted("cd");
  struct Case {
    const char* what;
    std::string prf;
    std::string console;  // before the CR LF translation
  };
  // The text after "just before:" shows where the reading stood: for 101 fonts it starts at the
  // table count, \000, since the font count is already taken. Literals with a 0x00 inside are
  // given with their length, as they would otherwise end there.
  const Case cases[] = {
      {"version 5", header("Demo", 5, 1, 0).bytes,
       "Incompatible PRF file version (5), requires new Pendrel version.\n"},
      {"version 5 ending at its version byte", std::string("v\0\x1A\x05", 4),
       "Incompatible PRF file version (5), requires new Pendrel version.\n"},
      {"version 200", header("", 200, 1, 0).bytes,
       "Incompatible PRF file version (200), requires new Pendrel version.\n"},
      {"101 fonts", header("x", 2, 101, 0).raw("ab").bytes,
       "Invalid .prf file format (number of fonts)\njust before: \\000ab\n"},
      {"two tables announced, one there", oneProp.bytes,
       "Invalid .prf file format (number of width tables)\njust before: \n"},
      {"no table announced, one there", noneExpected.bytes,
       "Invalid .prf file format (number of width tables)\njust before: \\000\n"},
      {"16 colour entries", header("x", 4, 0, 0).byte(16).raw("Red\n").bytes,
       "Invalid .prf file format (number of colors/general attributes)\njust before: Red\n"},
      {"an empty file", "", eof},
      {"no end of the commentary", "abc", eof},
      {"ends after the mark", std::string("x\0\x1A", 3), eof},
      {"ends before the table count", header("x", 2, 1, 0).bytes.substr(0, 5), eof},
      {"ends inside a name", full.bytes.substr(0, 7), eof},
      {"ends inside a 16-bit value", full.bytes.substr(0, 11), eof},
      {"ends inside a string", full.bytes.substr(0, 18), eof},
      {"ends inside a width table", oneProp.bytes.substr(0, oneProp.bytes.size() - 1), eof},
      {"ends inside a colour entry", full.bytes.substr(0, full.bytes.size() - 1), eof},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = toText(c.prf);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.returned);  // the caller ends the run, writing nothing
    EXPECT_EQ(o.console, crlf(c.console));
    EXPECT_EQ(o.output, "");
  }
}

// Names and the commentary in the forms the compile reads back: a name
// that is not one plain word is quoted, and a quote inside a quoted text
// is doubled.
TEST(PrfToPrt, NamesAndCommentaryReadBack) {
  struct Row {
    const char* what;
    std::string name;
    std::string written;
  };
  // No row has a bare line feed or a 0x1A, since such names do not read back. The last row shows
  // that a backslash in a plain name is not doubled, unlike in a quoted string.
  const Row rows[] = {
      {"a plain word", "Courier", "Courier"},
      {"empty", "", "\"\""},
      {"a blank", "Courier New", "\"Courier New\""},
      {"a tab", "a\tb", "\"a\tb\""},
      {"CR LF", "a\r\nb", "\"a\r\nb\""},
      {"a lone CR", "a\rb", "\"a\rb\""},
      {"a semicolon", "a;b", "\"a;b\""},
      {"quotes", "\"big\" one", "\"\"\"big\"\" one\""},
      {"a quote only", "a\"", "\"a\"\"\""},
      {"other bytes stay plain", "\x1b\x85\\x", "\x1b\x85\\x"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The two quotes in a row on each side become four, as each is doubled on its own.
    Prf p = header("My \"\"big\"\" LaserJet", 2, 1, 0);
    // The font and the entry share the name, so each row checks both places where a name is
    // written.
    fixedFont(p, r.name, 30).byte(1).text(r.name).byte(7).counted("").counted("");
    Outcome o = toText(p.bytes);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(o.output, "\"My \"\"\"\"big\"\"\"\" LaserJet\"\r\n1\r\n" + r.written +
                            " 50 1 -1 30 9 \"\\e(s\" \"\"\r\n1\r\n" + r.written +
                            " 7 \"\" \"\"\r\n");
    EXPECT_EQ(toPrf(o.output).output, p.bytes);
  }
}

// What the text cannot carry as it is: one warning per item, naming it,
// and the text is written all the same.
TEST(PrfToPrt, WhatTheTextCannotCarryIsSaid) {
  const std::string eof(1, '\x1a');
  std::string escapes;  // a text form of 256 characters: 64 bytes as \ddd
  for (int i = 0; i < 64; i++) escapes += '\x01';
  // Written as 510 quotes, but a doubled quote counts as one character of the token, so this is
  // exactly at the limit and gives no warning.
  std::string quotes(255, '"');  // read back as 255 characters
  struct Row {
    const char* what;
    std::string commentary, fontName, select, entryName, attr;
    std::string warning;  // before the CR LF translation; "" for none
  };
  const std::string name79(79, 'n'), name80(80, 'n');
  // The digits of a text form are decimal: 0x1A shows as \026 and a line feed as \010. In the row
  // with two reasons the length is 301, the 300 letters and the 0x1A itself.
  const Row rows[] = {
      {"everything within the limits", std::string(255, 'c'), name79, quotes, "E", "",
       ""},
      {"a bare line feed in the commentary", "a\r\nb\nc", "F", "", "E", "",
       "t.prf: warning: commentary will not compile back as it is: it holds a line feed "
       "without a carriage return before it, which the text gives as CR LF\n"},
      {"0x1A and length in one warning", std::string(300, 'c') + eof, "F", "", "E", "",
       "t.prf: warning: commentary will not compile back as it is: it holds the byte \\026, "
       "which ends the text; it has 301 characters, the compile takes at most 255\n"},
      {"a name with a line feed first", "c", "\nCour\x1b", "", "E", "",
       "t.prf: font 0 (\\010Cour\\e): warning: name will not compile back as it is: it holds a "
       "line feed without a carriage return before it, which the text gives as CR LF\n"},
      {"a name of 80 characters", "c", name80, "", "E", "",
       ("t.prf: font 0 (" + name80 +
        "): warning: name will not compile back as it is: it has 80 characters, the compile "
        "takes at most 79\n")},
      {"an entry's name with 0x1A", "c", "F", "", "R" + eof, "",
       "t.prf: entry 0 (R\\026): warning: name will not compile back as it is: it holds the "
       "byte \\026, which ends the text\n"},
      {"a select string too long as text", "c", "F", escapes, "E", "",
       "t.prf: font 0 (F): warning: select string will not compile back as it is: its text "
       "has 256 characters, the compile takes at most 255\n"},
      {"an attribute string too long as text", "c", "F", "", "E", std::string(128, '\\'),
       "t.prf: entry 0 (E): warning: attribute string will not compile back as it is: its "
       "text has 256 characters, the compile takes at most 255\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Prf p = header(r.commentary, 2, 1, 0);
    p.text(r.fontName).byte(50).byte(0).word(0).word(30).byte(0).counted(r.select).counted("");
    p.byte(1).text(r.entryName).byte(1).counted(r.attr).counted("");
    Sink out;
    out.text = true;
    Source in = sourceOver(p.bytes.data(), p.bytes.size());
    // Has to stand before the conversion, whose warnings it collects.
    ConsoleCapture cap;
    TextResult result = convertPrfToPrt(&in, "t.prf", &out);
    EXPECT_EQ(cap.text(), crlf(r.warning));
    EXPECT_EQ(result, r.warning.empty() ? TextResult::kWhole : TextResult::kLossy);
    EXPECT_GT(out.bytes.size, p.bytes.size() / 2);  // written all the same
    std::string text((const char*)out.bytes.data, out.bytes.size);
    // Only a text without a warning promises the same bytes back.
    if (r.warning.empty()) {
      EXPECT_EQ(toPrf(text).output, p.bytes);
    }
    // The checks above are EXPECT and not ASSERT, so a failed one still gets here and the buffer
    // is freed.
    bytesFree(&out.bytes);
  }
}

}  // namespace
