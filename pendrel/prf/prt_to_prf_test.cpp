/*
 * Compiles small PRT texts and compares status, console text and PRF bytes with expected ones put
 * together here field by field. descriptionText and descriptionPrf give the text and the bytes of
 * the same list of fonts, so a change of format has to reach both. Tests that need a file name or
 * the input's own block call convertPrtToPrf directly and free the sink's block themselves; the
 * others go through toPrf.
 */
#include "pendrel/prf/prt_to_prf.h"

#include "pendrel/prf/layout.h"
#include "pendrel/prf/prt_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/conversion.h"

using namespace conv;

namespace {

// Output is compared in this form so that a mismatch prints as readable bytes. The buffer holds
// two digits, the space and the terminator.
std::string hex(const std::string& bytes) {
  std::string r;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    r += b;
  }
  return r;
}


TEST(PrtToPrf, DemoExampleGivesThe32Bytes) {
  Outcome o = toPrf(kDemoTokens);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.console, "");
  EXPECT_EQ(hex(o.output), hex(kDemoPrf));
}

// One font of a test description: the pitch as the text gives it, the
// number of width values (0: none), and the pitch the file must store.
struct FontCase {
  // The two must agree for a valid text: values go with a pitch below 1, and a pitch of 1 or more
  // goes with 0 values.
  int textPitch;
  int values;
  int storedPitch;
};

// Neighbouring values differ by 7 and tables start 1000 apart, so a shifted or swapped table
// shows. Font 0 starts at -300 and covers negative words. No value is ever 0 (300 is not a
// multiple of 7, and later fonts start at 700 or above), so zero padding can't be mistaken for a
// width.
std::int16_t widthValue(int font, int j) { return (std::int16_t)(font * 1000 - 300 + j * 7); }

// Font 0 with a pitch of 30 becomes: F0 40 1 -2 30 3 "\e(0X" "c". The text ends with a colour
// count of 0, so the section is present but empty.
std::string descriptionText(const std::vector<FontCase>& fonts) {
  std::string t = "\"A test\"\n" + std::to_string(fonts.size()) + "\n";
  for (std::size_t i = 0; i < fonts.size(); i++) {
    t += "F" + std::to_string(i) + " 40 1 -2 " + std::to_string(fonts[i].textPitch) +
         " 3 \"\\e(" + std::to_string(i) + "X\" \"c\"\n";
    // The braces depend on values alone, not on the pitch, so a list of fonts can also give a text
    // that the reader refuses.
    if (fonts[i].values) {
      t += "{";
      for (int j = 0; j < fonts[i].values; j++)
        t += std::to_string(widthValue((int)i, j)) + (j % 10 == 9 ? "\n" : " ");
      t += "}\n";
    }
  }
  return t + "0\n";
}

// Spells the layout out without help from the writer. The version is passed in and not worked out
// from the fonts, so a wrong choice by the compile shows as a difference.
std::string descriptionPrf(const std::vector<FontCase>& fonts, int version) {
  int tables = 0;
  for (const FontCase& f : fonts) tables += f.values ? 1 : 0;
  Prf p;
  p.text("A test").byte(0x1A).byte(version);
  // Version 4 has one more byte, a zero, between the version and the font count.
  if (version == 4) p.byte(0);
  p.byte((int)fonts.size()).byte(tables);
  for (std::size_t i = 0; i < fonts.size(); i++) {
    p.text("F" + std::to_string(i)).byte(40).byte(1).word(-2).word(fonts[i].storedPitch).byte(3);
    p.counted("\x1B(" + std::to_string(i) + "X").counted("c");
    if (!fonts[i].values) continue;
    // In version 4 a table of 128 values is followed by 128 zero words; in version 2 it ends after
    // its own.
    int entries = version == 4 ? 256 : 128;
    for (int j = 0; j < entries; j++) p.word(j < fonts[i].values ? widthValue((int)i, j) : 0);
  }
  return p.byte(0).bytes;
}

std::vector<FontCase> repeat(int n, FontCase f) { return std::vector<FontCase>(n, f); }

TEST(PrtToPrf, VersionAndTableForms) {
  struct Case {
    const char* what;
    std::vector<FontCase> fonts;
    int version;
  };
  // The fixed-pitch font takes no table number, so the three tables are stored as 0, -1 and -2
  // although the last one is written as -99.
  std::vector<FontCase> numbered = {{0, 128, 0}, {30, 0, 30}, {-1, 128, -1}, {-99, 128, -2}};
  std::vector<FontCase> sixteenTables;
  // The same pitch of 0 is written for each font, and the stored ones must still count down from 0
  // to -15.
  for (int i = 0; i < 16; i++) sixteenTables.push_back({0, 128, -i});
  std::vector<FontCase> fifteenTables(sixteenTables.begin(), sixteenTables.end() - 1);
  // Fifteen fonts is the most that version 2 takes, with tables or without, so both kinds are
  // tried at 15 and at 16. A single table of 256 values forces version 4 by itself, which then
  // pads the 128-value tables beside it.
  const Case cases[] = {
      {"no fonts", {}, 2},
      {"15 fixed-pitch fonts", repeat(15, {30, 0, 30}), 2},
      {"16 fixed-pitch fonts", repeat(16, {30, 0, 30}), 4},
      {"one 128-value table", {{0, 128, 0}}, 2},
      {"one 256-value table", {{0, 256, 0}}, 4},
      {"128 and 256 mixed: the 128 one padded", {{-5, 128, 0}, {0, 256, -1}}, 4},
      {"tables numbered 0, -1, -2 whatever the text says", numbered, 2},
      {"15 fonts with 128-value tables", fifteenTables, 2},
      {"16 fonts with 128-value tables, all padded", sixteenTables, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = toPrf(descriptionText(c.fonts));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console, "");
    EXPECT_EQ(hex(o.output), hex(descriptionPrf(c.fonts, c.version)));
  }
}

TEST(PrtToPrf, EndOfTextAndColorSection) {
  // An empty commentary and one fixed-pitch font give a version 2 file whose bytes up to the end
  // of the font record are known. Each case then adds only its tail and the bytes expected for it.
  const std::string font = "\"\" 1 F 50 0 0 30 0 \"\" \"\"";
  const std::string fontBytes = Prf()
                                    .text("")
                                    .byte(0x1A)
                                    .byte(2)
                                    .byte(1)
                                    .byte(0)
                                    .text("F")
                                    .byte(50)
                                    .byte(0)
                                    .word(0)
                                    .word(30)
                                    .byte(0)
                                    .counted("")
                                    .counted("")
                                    .bytes;
  const std::string unread =
      crlf("warning: text after the last entry is not part of the description\n");
  struct Case {
    const char* what;
    std::string tail;      // text after the font
    std::string expected;  // bytes after the font record
    std::string console;
  };
  // An expected "" means no section at all, while one zero byte is a written count of 0; it is
  // built with a length because a literal would end at the zero. The literal after 0x1A is split
  // because a hex escape takes in every hex digit that follows it, here the 5.
  const Case cases[] = {
      {"text ends after the last font", "", "", ""},
      {"white space only", " \r\n\t ", "", ""},
      {"0x1A ends the text", "\r\n\x1A" "5 junk", "", ""},
      {"a count of 0", "\n0\n", std::string(1, '\0'), ""},
      {"what follows 0x1A is not looked at", "\n0\n\x1A more", std::string(1, '\0'), ""},
      {"text after the last entry is not read",
       "\n2 Red 3 \"\\e*c1G\" \"red ink\"\n\"Under line\" 200 \"\\e&d0D\" \"\" more words 12",
       Prf()
           .byte(2)
           .text("Red")
           .byte(3)
           .counted("\x1B*c1G")
           .counted("red ink")
           .text("Under line")
           .byte(200)
           .counted("\x1B&d0D")
           .counted("")
           .bytes,
       unread},
      {"an entry past the count", "\n0\nRed 3 \"\" \"\"\n", std::string(1, '\0'), unread},
      {"text before 0x1A", "\n0 ;\x1A", std::string(1, '\0'), unread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = toPrf(font + c.tail);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(hex(o.output), hex(fontBytes + c.expected));
    EXPECT_EQ(o.console, c.console);
  }
}

// The warning names where the unread text begins, once, after the escape
// warnings of the whole text.
TEST(PrtToPrf, UnreadTextIsPlaced) {
  // The x stands on the fourth line after a tab and a space, hence 4:3 in the report, with the tab
  // counted as one column. The y on the next line belongs to the same unread text and gives no
  // second warning.
  const std::string text = "\"\" 1 F 50 0 0 30 0 \"\\q\" \"\"\n1\nR 1 \"\\z\" \"\"\n\t x\ny";
  Source in = sourceOver(text.data(), text.size());
  in.name = "d.prt";
  Sink out;
  ConsoleCapture cap;
  EXPECT_TRUE(convertPrtToPrf(&in, &out));
  // One fixed-pitch font makes this version 2, so the font's \q is warned of twice and the entry's
  // \z once.
  EXPECT_EQ(cap.text(), crlf("warning: \\q (\\71 hex) appears in a string\n"
                             "warning: \\q (\\71 hex) appears in a string\n"
                             "warning: \\z (\\7A hex) appears in a string\n"
                             "d.prt:4:3: warning: text after the last entry is not part of the "
                             "description\n"));
  bytesFree(&out.bytes);
}

TEST(PrtToPrf, LimitsAccepted) {
  // Each length is the largest accepted, one below the limits of 256, 80 and 256 that the error
  // reports give.
  std::string commentary(255, 'c');
  std::string name(79, 'n');
  std::string raw(255, 's');
  // The most fonts allowed, which is past the 15 of version 2, so the expected file is version 4.
  // With no pitch below 1 its table count is 0.
  std::string text = "\"" + commentary + "\" 100\n";
  Prf p;
  p.text(commentary).byte(0x1A).byte(4).byte(0).byte(100).byte(0);
  // Each field at both ends of its range, in turns: a negative byte or a
  // word above 32767 is stored by its low bits.
  for (int i = 0; i < 100; i++) {
    // Even fonts have the largest pitch and odd ones the smallest that needs no table. 65535 must
    // come out as the word -1 and -128 as the byte 0x80. The second string is written without
    // quotes, so the length limit is met by both kinds of token.
    if (i % 2 == 0) {
      text += name + " 255 -128 65535 32767 255 \"" + raw + "\" " + raw + "\n";
      p.text(name).byte(255).byte(0x80).word(-1).word(32767).byte(255);
    } else {
      text += name + " 0 255 -32768 1 -128 \"" + raw + "\" " + raw + "\n";
      p.text(name).byte(0).byte(255).word(-32768).word(1).byte(0x80);
    }
    p.counted(raw).counted(raw);
  }
  text += "15\n";
  p.byte(15);
  for (int i = 0; i < 15; i++) {
    text += name + (i % 2 ? " -128 " : " 255 ") + raw + " \"\"\n";
    p.text(name).byte(i % 2 ? 0x80 : 255).counted(raw).counted("");
  }
  Outcome o = toPrf(text);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.console, "");
  EXPECT_EQ(o.output, p.bytes);
}

// One font (with a width table when its pitch is below 1) and one colour
// entry, each field as written here.
struct Fields {
  // The defaults make a valid description, so a test that changes one field knows which one a
  // report is about. They are strings so that numbers too long for an integer type can be written
  // too.
  std::string height = "50", style = "0", extra = "0", pitch = "30", mode = "0";
  std::string width = "7", number = "1", fonts = "1", colours = "1";
};

std::string describe(const Fields& f) {
  std::string t = "D " + f.fonts + " F " + f.height + " " + f.style + " " + f.extra + " " +
                  f.pitch + " " + f.mode + " \"\" \"\"";
  // Looks at the text of the pitch, since it may be too large to convert. A minus sign or a plain
  // 0 is what the reader takes as a table's announcement.
  if (f.pitch[0] == '-' || f.pitch == "0") {
    // The width under test comes first and 127 ones fill the table up to 128 values.
    t += " {" + f.width;
    for (int j = 1; j < 128; j++) t += " 1";
    t += "}";
  }
  return t + " " + f.colours + " R " + f.number + " \"\" \"\"";
}

// Values are taken as written, however many digits they have: one that
// does not fit its field is refused, never wrapped into it.
TEST(PrtToPrf, ValuesOutsideTheirFieldAreRefused) {
  struct Row {
    // Names the field to replace, so one loop serves every row.
    std::string Fields::*field;
    const char* value;
    const char* report;  // nullptr: accepted
  };
  const char* height = "Expecting a height from 0 to 255";
  const char* style = "Expecting a style from -128 to 255";
  const char* extra = "Expecting a third value from -32768 to 65535";
  const char* pitch = "Expecting a pitch from -32768 to 32767";
  const char* mode = "Expecting a mode flag from -128 to 255";
  const char* width = "Expecting a width from -32768 to 65535";
  const char* number = "Expecting a color/attribute number from -128 to 255";
  const char* fonts = "Too many fonts: there must be 100 or less\nExpected a smaller number";
  const char* colours =
      "Too many colors/attributes (65551): there must be 15 or less\nExpected a smaller number";
  const char* negative = "Expected 0 or a positive number";
  // Several refused values would look valid if only their low bits were kept: 300 and 65580 would
  // be a height of 44, 65537 and -65535 a count of 1, and 65551 a count of 15. The number of
  // twenty digits must be refused as well, while leading zeros alone do no harm.
  const Row rows[] = {
      {&Fields::height, "0", nullptr},          {&Fields::height, "255", nullptr},
      {&Fields::height, "-1", height},          {&Fields::height, "256", height},
      {&Fields::height, "300", height},         {&Fields::height, "65580", height},
      {&Fields::style, "-128", nullptr},        {&Fields::style, "255", nullptr},
      {&Fields::style, "-129", style},          {&Fields::style, "256", style},
      {&Fields::extra, "-32768", nullptr},      {&Fields::extra, "65535", nullptr},
      {&Fields::extra, "-32769", extra},        {&Fields::extra, "65536", extra},
      {&Fields::pitch, "-32768", nullptr},      {&Fields::pitch, "32767", nullptr},
      {&Fields::pitch, "-32769", pitch},        {&Fields::pitch, "32768", pitch},
      {&Fields::mode, "-128", nullptr},         {&Fields::mode, "255", nullptr},
      {&Fields::mode, "-129", mode},            {&Fields::mode, "256", mode},
      {&Fields::width, "-32768", nullptr},      {&Fields::width, "65535", nullptr},
      {&Fields::width, "-32769", width},        {&Fields::width, "65536", width},
      {&Fields::number, "-128", nullptr},       {&Fields::number, "255", nullptr},
      {&Fields::number, "-129", number},        {&Fields::number, "256", number},
      {&Fields::height, "99999999999999999999", height},
      {&Fields::height, "-99999999999999999999", height},
      {&Fields::height, "00000000000000000255", nullptr},
      {&Fields::fonts, "65537", fonts},         {&Fields::fonts, "-65535", negative},
      {&Fields::colours, "65551", colours},     {&Fields::colours, "-65535", negative},
  };
  for (const Row& row : rows) {
    Fields f;
    // Without a pitch below 1 describe writes no table, and the width would not be in the text at
    // all.
    if (row.field == &Fields::width) f.pitch = "0";
    f.*row.field = row.value;
    std::string text = describe(f);
    // Cut short because a text with a width table runs to 128 values.
    SCOPED_TRACE(text.substr(0, 60));
    Outcome o = toPrf(text);
    if (!row.report) {
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.console, "");
      continue;
    }
    EXPECT_EQ(o.status, 1);
    // The context is what follows the number.
    std::size_t after = text.find(row.value) + std::strlen(row.value);
    EXPECT_EQ(o.console,
              crlf(std::string(row.report) + "\njust before: " + text.substr(after, 100) + "\n"));
  }
}

TEST(PrtToPrf, EscapeWarningsOfTheFontSectionShowTwiceInVersion2) {
  const std::string warnQ = crlf("warning: \\q (\\71 hex) appears in a string\n");
  const std::string warnZ = crlf("warning: \\z (\\7A hex) appears in a string\n");
  Outcome v2 = toPrf("C 1 F 50 0 0 30 0 \"\\q\" \"\" 1 R 1 \"\\z\" \"\"");
  EXPECT_EQ(v2.status, 0);
  EXPECT_EQ(v2.console, warnQ + warnQ + warnZ);
  // The one-letter commentary takes two bytes and 0x1A one, so the version is the byte at index 3.
  EXPECT_EQ(v2.output[3], 2);

  // A table of 256 values rules out version 2, and the font's warning must then come only once.
  std::string table = "{";
  for (int i = 0; i < 256; i++) table += "1 ";
  Outcome v4 = toPrf("C 1 F 50 0 0 0 0 \"\\q\" \"\" " + table + "} 1 R 1 \"\\z\" \"\"");
  EXPECT_EQ(v4.status, 0);
  EXPECT_EQ(v4.console, warnQ + warnZ);
  EXPECT_EQ(v4.output[3], 4);
}

std::string values(int n) {
  std::string t;
  for (int i = 0; i < n; i++) t += "1 ";
  return t;
}

TEST(PrtToPrf, ErrorReports) {
  const std::string font = " F 50 0 0 30 0 \"\" \"\"";
  // The pitch of 0 calls for a table, and the space at the end lets each case go straight on with
  // its own.
  const std::string propFont = " F 50 0 0 0 0 \"\" \"\" ";
  struct Case {
    const char* what;
    std::string text;
    std::string console;  // before the CR LF translation
    // When this is null neither it nor fonts is checked, so the 0 in those rows says nothing.
    const char* commentary;  // what was read whole before the error, when checked
    int fonts;
  };
  // The context starts after a number or string that was read but refused, and at the character
  // itself where something else was expected. 127 values fail in the reading of the first 128, 129
  // in that of the second, and 257 only at the closing brace. Where the text ends before the
  // second font, its name reads as empty, so the report is about the height, the first integer
  // missing.
  const Case cases[] = {
      {"commentary of 256 characters", std::string(256, 'a') + " 1 rest",
       "The commentary is too long: it must be less than 256 chars\n"
       "Expected end of commentary\njust before:  1 rest\n",
       nullptr, 0},
      {"101 fonts", "Demo 101 x",
       "Too many fonts: there must be 100 or less\nExpected a smaller number\njust before:  x\n",
       "Demo", 0},
      {"a negative number of fonts", "Demo -1 x",
       "Expected 0 or a positive number\njust before:  x\n", nullptr, 0},
      {"no brace after a pitch below 1", "Demo 1" + propFont + "x 1 2",
       "Expecting a width table beginning with {\njust before: x 1 2\n", nullptr, 0},
      {"257 values", "Demo 1" + propFont + "{" + values(257) + "} 0",
       "Expecting a width table ending with }\njust before: 1 } 0\n", nullptr, 0},
      {"127 values", "Demo 1" + propFont + "{" + values(127) + "} 0",
       "Expecting an integer\njust before: } 0\n", nullptr, 0},
      {"129 values", "Demo 1" + propFont + "{" + values(129) + "}\n0",
       "Expecting an integer\njust before: }\n0\n", nullptr, 0},
      {"16 colours", "Demo 1" + font + " 16 x",
       "Too many colors/attributes (16): there must be 15 or less\n"
       "Expected a smaller number\njust before:  x\n",
       nullptr, 0},
      {"a negative number of colours", "Demo 1" + font + " -2 x",
       "Expected 0 or a positive number\njust before:  x\n", nullptr, 0},
      {"a name of 80 characters", "Demo 1 " + std::string(80, 'n') + " 50",
       "The name is too long: it must be less than 80 chars\nExpected end of name\n"
       "just before:  50\n",
       nullptr, 0},
      {"a colour name of 80 characters", "Demo 0 1 \"" + std::string(80, 'n') + "\" 50",
       "The name is too long: it must be less than 80 chars\nExpected end of name\n"
       "just before:  50\n",
       nullptr, 0},
      {"a raw string of 256 characters", "Demo 1 F 1 2 3 4 5 \"" + std::string(256, 's') + "\" x",
       "The string is too long: it must be less than 256 chars\nExpected end of string\n"
       "just before:  x\n",
       nullptr, 0},
      {"the text ends before the second font", "Demo 2" + font,
       "Expecting an integer\njust before: \n", nullptr, 0},
      {"the text ends inside a colour entry", "Demo 1" + font + " 1 Red",
       "Expecting an integer\njust before: \n", "Demo", 1},
      {"a quoted string that never ends", "Demo 1 F 50 0 0 30 0 \"abc",
       "Unexpected end-of-file", nullptr, 0},
      {"0x1A inside a quoted string", "Demo 1 F 50 0 0 30 0 \"ab\x1A\" \"\"",
       "Unexpected end-of-file", nullptr, 0},
      {"the context stops at 0x1A", "Demo 1 F 50 0 x 30\x1A more",
       "Expecting an integer\njust before: x 30\n", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = toPrf(c.text);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.console, crlf(c.console));
    EXPECT_EQ(o.output, "");  // nothing of a text with an error is written
    // Read again without the conversion, to see what the Description keeps after the error: a font
    // read whole stays counted although a colour entry after it failed.
    if (c.commentary) {
      Source in = sourceOver(c.text.data(), c.text.size());
      Description d;
      PrtResult r;
      EXPECT_FALSE(parsePrt(&in, &d, &r));
      EXPECT_EQ(std::string((const char*)d.commentary.bytes, d.commentary.length), c.commentary);
      EXPECT_EQ(d.fontCount, c.fonts);
    }
  }
}

// A numeric escape that is read otherwise than written gives the check's
// finding at the place of its string's quote; the bytes stored stay as
// the reading takes them. Well-formed escapes say nothing.
TEST(PrtToPrf, NumericEscapesReadOtherwiseThanWritten) {
  const char kNot[] = " is not \\e, \\\\ or \\000 to \\255\n";
  // The finding on the piece at offset of the select string on line 2.
  auto at = [&](const char* piece, int offset) {
    return std::string("fonts.prt:2:15: warning: select string: \"") + piece + "\" at offset " +
           std::to_string(offset) + kNot;
  };
  // The digits up to the first other character make the number, but three characters are used up:
  // \27E stores 27 and loses the E, and \15\e stores 15, drops the backslash and keeps a plain e.
  // Numbers above 255 keep their low byte, so \256 gives 0 and \300 gives 44, a comma. The last
  // row is well formed and must leave the console empty.
  const struct {
    const char* raw;     // the select string's text
    std::string stored;  // its bytes in the file
    std::string console;
  } rows[] = {
      {"\\27E", "\x1b", at("\\27E", 0)},
      {"\\1l5", "\x01", at("\\1l5", 0)},
      {"ab\\9zz", "ab\x09", at("\\9zz", 2)},
      {"\\15\\e", "\x0f" "e", at("\\15\\", 0)},
      {"\\256\\300", std::string("\0,", 2), at("\\256", 0) + at("\\300", 4)},
      {"x\\27", "x\x1b", at("\\27", 1)},
      {"\\027\\255\\e\\\\", "\x1b\xff\x1b\\", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.raw);
    const std::string text = std::string("Demo 1\nF 50 0 0 30 0 \"") + row.raw + "\" \"\" 0\n";
    Source in = sourceOver(text.data(), text.size());
    in.name = "fonts.prt";
    Sink out;
    std::string console;
    {
      ConsoleCapture cap;
      EXPECT_TRUE(convertPrtToPrf(&in, &out));
      console = cap.text();
    }
    EXPECT_EQ(console, crlf(row.console));
    const std::string prf((const char*)out.bytes.data, out.bytes.size);
    bytesFree(&out.bytes);
    // A stored string is its length byte and its bytes. The zero looked for behind it is the
    // length of the empty comment, so a string stored too long would not match.
    const std::string counted = std::string(1, (char)row.stored.size()) + row.stored;
    EXPECT_NE(prf.find(counted + std::string(1, '\0')), std::string::npos) << hex(prf);
  }
  // In a comment and an entry's strings too, each at its own place.
  Outcome o = toPrf("Demo 1 F 50 0 0 30 0 \"\" \"\\300\" 1 R 1 \"\\1x\" \"\\99\"");
  EXPECT_EQ(o.console, crlf(std::string("warning: comment: \"\\300\" at offset 0") + kNot +
                            "warning: attribute string: \"\\1x\" at offset 0" + kNot +
                            "warning: comment: \"\\99\" at offset 0" + kNot));
}

// A result built in the input's own block is the one built in the sink's,
// with the same messages (those that quote the input come before it is
// overwritten); a block too small for the largest result is left alone.
TEST(PrtToPrf, ResultInTheInputsBlock) {
  // The first two texts compile, the second with messages of each kind. The others fail: after a
  // pitch of 10 the table is taken for the next font, whose height is then negative; a brace
  // stands where the colour count should be; and the last text stops inside its first font.
  const std::string texts[] = {
      kDemoTokens,
      "\"\" 1 F 50 0 0 30 0 \"\\q\\300\" \"\"\n1\nR 1 \"\\z\" \"\"\n\t x\ny",
      descriptionText({{10, 256, 10}, {0, 128, 0}}),
      "Demo 1\nF 50 0 0 30 0 \"a\" \"b\" {1 2 x}\n0\n",
      "Demo 2\nF 50 0 0 30 0 \"a\"",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Outcome expected = toPrf(text);
    // The first size is just enough for the block to be taken over, the second holds little more
    // than the text.
    for (std::size_t capacity : {kPrfMaxBytes, text.size() + 1}) {
      Bytes held;
      ASSERT_TRUE(bytesReserve(&held, capacity));
      std::memcpy(held.data, text.data(), text.size());
      held.size = text.size();
      // The source reads from the held block itself, so a result written there before the messages
      // were shown would spoil what they quote.
      Source in = sourceOver(held.data, held.size);
      Sink out;
      Outcome o;
      {
        ConsoleCapture cap;
        o.status = convertPrtToPrf(&in, &out, &held) ? 0 : 1;
        o.console = cap.text();
      }
      o.output.assign((const char*)out.bytes.data, out.bytes.size);
      // After an error in the text the block stays with the caller, even when it is large enough.
      bool taken = capacity >= kPrfMaxBytes && o.status == 0;
      EXPECT_EQ(held.data == nullptr, taken);
      EXPECT_EQ(o.status, expected.status);
      EXPECT_EQ(o.console, expected.console);
      EXPECT_EQ(hex(o.output), hex(expected.output));
      // Both can be freed in either case: once the block has gone to out, held is an empty Bytes
      // and no longer points to it.
      bytesFree(&held);
      bytesFree(&out.bytes);
    }
  }
}

}  // namespace
