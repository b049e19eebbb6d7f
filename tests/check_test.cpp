// pendrel NAME check end to end: descriptions written as a person writes
// them, each with the finding it must give at its place, in both printer
// families; the compile's own errors; the PRF side; the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/check_cases.h"
#include "tests/support/harness.h"

using namespace cases;

namespace {

const char kHpProfile[] = "m laserjet, a 1, b 2, c 3, d ;";
const char kCanonProfile[] = "m canon, a 1, b 2, c 3, d ;";

const char* profileOf(PrinterFamily f) { return f == kHp ? kHpProfile : kCanonProfile; }
std::string bannerOf(PrinterFamily f) { return pendrelBanner(f == kHp ? "LaserJet" : "Canon"); }

// A quoted token of bytes taken as they are (a name, the commentary).
std::string quotedRaw(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A quoted string with its bytes written as escapes where they must be.
std::string quotedEscaped(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    char escape[5];
    if (c == 0x1B) {
      out += "\\e";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\"\"";
    } else if (c < 0x20 || c >= 0x7F) {
      std::snprintf(escape, sizeof escape, "\\%03d", c);
      out += escape;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

// A description's text, with the offset of each token a finding may stand
// at (by spot and index).
struct Written {
  std::string text;
  std::map<std::pair<Spot, int>, std::size_t> at;

  void mark(Spot spot, int index) { at[{spot, index}] = text.size(); }

  // "LINE:COLUMN" of a marked token.
  std::string place(Spot spot, int index) const {
    std::size_t offset = at.at({spot, index});
    int line = 1, column = 1;
    for (std::size_t i = 0; i < offset; i++) {
      if (text[i] == '\n') {
        line++;
        column = 1;
      } else {
        column++;
      }
    }
    return std::to_string(line) + ":" + std::to_string(column);
  }
};

Written writePrt(const std::string& commentary, const std::vector<TestFont>& fonts,
                 const std::vector<TestColorAttr>& entries) {
  Written w;
  w.mark(Spot::kCommentary, 0);
  w.text += quotedRaw(commentary) + "\n" + std::to_string(fonts.size()) + "\n";
  for (std::size_t i = 0; i < fonts.size(); i++) {
    const TestFont& f = fonts[i];
    w.mark(Spot::kFontName, (int)i);
    w.text += quotedRaw(f.name) + " " + std::to_string(f.height) + " " + std::to_string(f.style) +
              " 0 " + std::to_string(f.pitch) + " 0 ";
    w.mark(Spot::kSelect, (int)i);
    w.text += quotedEscaped(f.select) + " " + quotedEscaped(f.comment) + "\n";
    if (f.pitch > 0) continue;
    w.mark(Spot::kWidths, (int)i);
    w.text += "{";
    for (std::size_t c = 0; c < f.widths.size(); c++)
      w.text += std::to_string(f.widths[c]) + ((c + 1) % 16 ? " " : "\n ");
    w.text += "}\n";
  }
  w.text += std::to_string(entries.size()) + "\n";
  for (std::size_t i = 0; i < entries.size(); i++) {
    w.mark(Spot::kEntryName, (int)i);
    w.text += quotedRaw(entries[i].name) + " 1 ";
    w.mark(Spot::kAttr, (int)i);
    w.text += quotedEscaped(entries[i].attr) + " \"\"\n";
  }
  return w;
}

// The findings of a check's console, each without its place: what a PRT
// and the PRF compiled from it must agree on.
std::vector<std::string> findingsWithoutPlaces(const std::string& console) {
  std::vector<std::string> texts;
  const std::string mark = ": warning: ";
  for (std::size_t start = 0, end; start < console.size(); start = end + 2) {
    end = console.find("\r\n", start);
    if (end == std::string::npos) end = console.size();
    std::size_t at = console.find(mark, start);
    if (at < end) texts.push_back(console.substr(at + 2, end - at - 2));
  }
  return texts;
}

// The description checked, then compiled and its PRF checked: the same
// findings, places aside, and the same status.
void expectSameFindingsFromThePrf(const TempDir& dir, const RunResult& prt) {
  RunResult compiled = runPendrel(dir, {"-f", "x"});
  ASSERT_EQ(compiled.status, 0) << compiled.out;
  RunResult prf = runPendrel(dir, {"x.prf", "check"});
  EXPECT_NE(prf.out.find("Checking the prf file: x.prf\r\n"), std::string::npos);
  EXPECT_EQ(findingsWithoutPlaces(prf.out), findingsWithoutPlaces(prt.out));
  EXPECT_EQ(prf.status, prt.status);
}

// Each check, as a description written by hand gives it: the finding at
// the place of its token, the summary, status 1; and the PRF compiled from
// it gives the same finding.
TEST(Check, EachFindingAtItsPlaceInBothFamilies) {
  for (const Case& c : findings()) {
    SCOPED_TRACE(std::string(c.what) + (c.family == kHp ? " (hp)" : " (canon)"));
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), profileOf(c.family));
    Written w = writePrt(c.commentary, c.fonts, c.entries);
    writeFile(dir.file("x.prt"), w.text);
    RunResult r = runPendrel(dir, {"x", "check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(bannerOf(c.family) + "Checking the text file: x.prt\n" + "x.prt:" +
                          w.place(c.spot, c.index) + ": warning: " + c.text +
                          "\n0 errors, 1 warning\n"));
    expectSameFindingsFromThePrf(dir, r);
  }
}

// Backslashes that are no escape stand at their string's quote, with the
// offset; the compile's own warning is not shown.
TEST(Check, EscapesOfTheTextAtTheirStrings) {
  TempDir dir;
  writeFile(dir.file("x.prt"),
            "\"c\" 1\n"
            "Courier 50 0 0 30 0 \"\\E(s0p10h12v0s0b3T\" \"\\300 dpi\"\n"
            "1\n"
            "Bold 1 \"\\e(s3B\\N\" \"\"\n");
  RunResult r = runPendrel(dir, {"x", "check"});
  EXPECT_EQ(r.status, 1);
  const char* bad = " is not \\e, \\\\ or \\000 to \\255\n";
  EXPECT_EQ(r.out,
            crlf(noProfileHead() + "Checking the text file: x.prt\n" +
                 "x.prt:2:21: warning: select string: \"\\E\" at offset 0" + bad +
                 "x.prt:2:42: warning: comment: \"\\300\" at offset 0" + bad +
                 "x.prt:2:21: warning: select string: \"E(s0p10h12v0s0b3T\" at offset 0 is not a "
                 "printer command\n" +
                 "x.prt:4:8: warning: attribute string: \"\\N\" at offset 6" + bad +
                 "x.prt:4:8: warning: attribute string: \"N\" at offset 5 is not a printer "
                 "command\n" +
                 "0 errors, 5 warnings\n"));
}

// Text after the last entry (here an entry past the count): the compile
// warns of it at its place, once, and writes what it read; the check gives
// the same line as a finding.
TEST(Check, TextAfterTheLastEntry) {
  const std::string read = "\"c\" 1\nCourier 50 0 0 30 0 \"\\e(s0p10h12v0s0b3T\" \"\"\n"
                           "1\nBold 1 \"\\e(s3B\" \"\"\n";
  const std::string warning =
      "x.prt:5:3: warning: text after the last entry is not part of the description\n";
  TempDir dir;
  writeFile(dir.file("x.prt"), read);
  ASSERT_EQ(runPendrel(dir, {"x"}).status, 0);
  const std::string prf = readFile(dir.file("x.prf"));
  writeFile(dir.file("x.prt"), read + "  Red 2 \"\" \"\"\n\x1a" "4 more");
  RunResult compiled = runPendrel(dir, {"-f", "x"});
  EXPECT_EQ(compiled.status, 0);
  EXPECT_EQ(compiled.out, crlf(noProfileHead() + "Converting the text file: x.prt\n"
                               "         to the prf file: x.prf\n" + warning));
  EXPECT_EQ(readFile(dir.file("x.prf")), prf);
  RunResult checked = runPendrel(dir, {"x", "check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, crlf(noProfileHead() + "Checking the text file: x.prt\n" + warning +
                              "0 errors, 1 warning\n"));
}

// An error the compile would report ends the check with the compile's own
// report and place, after the findings of what was read before it; the
// summary comes last.
TEST(Check, TheCompilesErrorsAfterTheFindingsBeforeThem) {
  const std::string seven = "Courier 50 0 0 30 0 \"\\e(s0p10h7v0s0b3T\" \"\"\n";
  const std::string sevenFinding =
      "x.prt:2:21: warning: select string asks for 7 points (29 dots), the height is 50\n";
  struct Row {
    const char* what;
    std::string text;
    std::string console;
  };
  const Row rows[] = {
      {"a typo", "Demo 2\n" + seven + "Times x 0 0 0 0 \"\" \"\"\n",
       sevenFinding +
           "Expecting an integer\njust before: x 0 0 0 0 \"\" \"\"\n"
           "x.prt:3:7: error: Expecting an integer\n1 error, 1 warning\n"},
      {"a string that never closes", "Demo 2\n" + seven + "Times 42 0 0 30 0 \"\\e(s1p\" \"\n",
       sevenFinding + "Unexpected end-of-file\nx.prt:3:28: error: Unexpected end-of-file\n"
                      "1 error, 1 warning\n"},
      {"a width table too short", "Demo 2\n" + seven + "Times 42 0 0 0 0 \"\" \"\"\n{1 2 3}\n",
       sevenFinding + "Expecting an integer\njust before: }\n"
                      "x.prt:4:7: error: Expecting an integer\n1 error, 1 warning\n"},
      // A description of version 2 reads its fonts twice: their findings
      // are given once, before an error among the entries.
      {"an error among the entries", "Demo 1\n" + seven + "2\nBold 1 \"\\e(s3B\" \"\"\nx",
       sevenFinding + "Expecting an integer\njust before: \n"
                      "x.prt:5:2: error: Expecting an integer\n1 error, 1 warning\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("x.prt"), row.text);
    RunResult r = runPendrel(dir, {"x", "check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(noProfileHead() + "Checking the text file: x.prt\n" + row.console));
  }
}

// The shipped examples with their own profiles (the port file), and 100
// fonts of well-formed PCL: clean, status 0, and nothing written, not even
// the capture file.
TEST(Check, CleanDescriptionsWriteNothing) {
  struct Row {
    const char* what;
    std::string prt;
    std::string profile;
    std::string model;
  };
  const std::string examples = sourceDir() + "/examples/";
  const Row rows[] = {
      {"the LaserJet II example", readFile(examples + "laserjet2/ljii.prt"),
       readFile(examples + "laserjet2/quiltype.pro"), "LaserJetII file"},
      {"the Canon example", readFile(examples + "canon/canon.prt"),
       readFile(examples + "canon/quiltype.pro"), "Canon file"},
      {"100 fonts", writePrt("c", hundredFonts(), {}).text, kHpProfile, "LaserJet"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_FALSE(row.prt.empty());
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), row.profile);
    writeFile(dir.file("x.prt"), row.prt);
    std::set<std::string> before = listing(dir.path());
    RunResult r = runPendrel(dir, {"x", "check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(pendrelBanner(row.model) +
                          "Checking the text file: x.prt\nno problems found\n"));
    EXPECT_EQ(listing(dir.path()), before);
  }
}

// Many findings at once, in both languages: each example checked against
// the other family, and the PRF of it gives the same.
TEST(Check, ThePrfGivesTheFindingsOfItsDescription) {
  const std::string examples = sourceDir() + "/examples/";
  const std::pair<const char*, const char*> rows[] = {
      {"laserjet2/ljii.prt", "--family=canon"},
      {"canon/canon.prt", "--family=hp"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    TempDir dir;
    writeFile(dir.file("x.prt"), readFile(examples + row.first));
    RunResult r = runPendrel(dir, {"x", "check", row.second});
    EXPECT_EQ(r.status, 1);
    EXPECT_GT(findingsWithoutPlaces(r.out).size(), 10u);
    RunResult compiled = runPendrel(dir, {"-f", "x"});
    ASSERT_EQ(compiled.status, 0);
    RunResult prf = runPendrel(dir, {"x.prf", "check", row.second});
    EXPECT_EQ(findingsWithoutPlaces(prf.out), findingsWithoutPlaces(r.out));
    EXPECT_EQ(prf.status, 1);
  }
}

// Which file is checked: NAME.prt, NAME.prf when the name says so or when
// there is no NAME.prt, and the PRT's prompt when there is neither.
TEST(Check, TheFileChecked) {
  const std::string garbagePrf =
      prfFile(4, "c", {font("Courier", 50, 0, 30, "garbage")}, {entry("B", "\x1b(s3B")});
  const std::string garbageFinding =
      "x.prf: font 0 (Courier): warning: select string: \"garbage\" at offset 0 is not a "
      "printer command\n0 errors, 1 warning\n";
  const std::string cut = "File extensions are supplied automatically\n";
  struct Row {
    const char* what;
    std::vector<std::string> args;
    bool withPrt;
    std::string prf;  // empty: no x.prf
    std::string console;
    int status;
  };
  const Row rows[] = {
      {"the description first", {"x", "check"}, true, garbagePrf,
       "Checking the text file: x.prt\nno problems found\n", 0},
      {"the PRF by its name", {"x.prf", "check"}, true, garbagePrf,
       cut + "Checking the prf file: x.prf\n" + garbageFinding, 1},
      {"the PRF by its name in capitals", {"x.PRF", "check"}, true, garbagePrf,
       cut + "Checking the prf file: x.prf\n" + garbageFinding, 1},
      {"the PRF without a description", {"x", "check"}, false, garbagePrf,
       "Checking the prf file: x.prf\n" + garbageFinding, 1},
      {"the PRF even by the description's name", {"x.prt", "check"}, false, garbagePrf,
       cut + "Checking the prf file: x.prf\n" + garbageFinding, 1},
      {"neither", {"x", "check"}, false, "",
       "Checking the text file: x.prt\n"
       "Can't open file x.prt (No such file or directory); try another name>\n"
       "End of input: no answer to read.\n", 1},
      {"a PRF that is not whole", {"x.prf", "check"}, false, garbagePrf.substr(0, 40),
       cut + "Checking the prf file: x.prf\n" +
           "x.prf: font 0 (Courier): warning: select string: \"garbage\" at offset 0 is not a "
           "printer command\n"
           "Invalid .prf file format (unexpected end of file)\njust before: \n"
           "1 error, 1 warning\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    if (row.withPrt) writeFile(dir.file("x.prt"), writePrt("c", {hpFixed()}, {}).text);
    if (!row.prf.empty()) writeFile(dir.file("x.prf"), row.prf);
    std::set<std::string> before = listing(dir.path());
    RunResult r = runPendrel(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, crlf(noProfileHead() + row.console));
    EXPECT_EQ(listing(dir.path()), before);
  }
}

// The check reads as the conversions read: what the text mode or the
// compile refuses to read, the check refuses with the same line and
// status, before any finding.
TEST(Check, RefusesWhatTheConversionsRefuse) {
  const std::string tooLarge = "The file x.%s is larger than 16 MiB: nothing was converted.\n";
  const std::string prf = prfFile(4, "c", {font("Courier", 50, 0, 30, "\x1b(s3T")}, {});
  const std::string prt = writePrt("c", {hpFixed()}, {}).text;
  const std::string zeros(17 << 20, '\0');
  const struct {
    const char* what;
    const char* extension;
    std::string bytes;  // empty: a link to /dev/zero
    const char* conversion;
  } rows[] = {
      {"a PRF followed by 17 MiB of zeros", "prf", prf + zeros, "t"},
      {"a PRF that never ends", "prf", "", "t"},
      {"a description followed by 17 MiB of blanks", "prt", prt + std::string(17 << 20, ' '),
       "p"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const std::string name = dir.file(std::string("x.") + row.extension);
    if (row.bytes.empty())
      ASSERT_EQ(symlink("/dev/zero", name.c_str()), 0);
    else
      writeFile(name, row.bytes);
    char refusal[128];
    std::snprintf(refusal, sizeof refusal, tooLarge.c_str(), row.extension);
    RunResult checked = runPendrel(dir, {std::string("x.") + row.extension, "check"});
    EXPECT_EQ(checked.status, 1);
    const std::string tail = crlf(refusal);
    ASSERT_GE(checked.out.size(), tail.size());
    EXPECT_EQ(checked.out.substr(checked.out.size() - tail.size()), tail) << checked.out;
    RunResult converted = runPendrel(dir, {"-f", "x", row.conversion});
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.out.substr(converted.out.size() - tail.size()), tail) << converted.out;
  }
}

// --family takes the place of the profile's family, for a check alone.
TEST(Check, FamilyOption) {
  const std::string usage = kPendrelUsage;
  struct Row {
    const char* what;
    const char* profile;
    std::vector<std::string> args;
    int status;
    std::string console;  // the beginning of the console
  };
  const Row rows[] = {
      {"the profile's family", kCanonProfile, {"x", "check"}, 0,
       pendrelBanner("Canon") + "Checking the text file: x.prt\nno problems found\n"},
      {"hp instead of canon", kCanonProfile, {"--family=hp", "x", "check"}, 1,
       pendrelBanner("Canon") + "Checking the text file: x.prt\nx.prt:3:23: warning: "},
      {"canon instead of hp", kHpProfile, {"x", "check", "--family", "canon"}, 0,
       pendrelBanner("LaserJet") + "Checking the text file: x.prt\nno problems found\n"},
      {"another family", kHpProfile, {"x", "check", "--family=pcl"}, 1,
       "pendrel: unknown option --family=pcl\n" + usage},
      {"another mode", kHpProfile, {"x", "list", "--family=hp"}, 1,
       "pendrel: --family goes with the check mode only\n" + usage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), row.profile);
    writeFile(dir.file("x.prt"), writePrt("c", {canonFixed()}, {}).text);
    RunResult r = runPendrel(dir, row.args);
    EXPECT_EQ(r.status, row.status);
    std::string head = crlf(row.console);
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    if (row.status == 0 || row.console.find("Usage") != std::string::npos) {
      EXPECT_EQ(r.out, head);
    }
  }
}

}  // namespace
