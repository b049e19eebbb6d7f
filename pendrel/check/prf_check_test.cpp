/*
 * Runs checkPrf over files built in memory or read from the examples, and compares the whole
 * console output and mostly the status too. The shared cases supply descriptions that must give
 * exactly one finding or none; the other tests cover the shipped examples, older file versions and
 * damaged files. In these tests the status is 1 as soon as there is a warning or an error, and 0
 * when there is neither.
 */
#include "pendrel/check/prf_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/check_cases.h"
#include "pendrel/prf/text_form.h"
#include "tests/support/console_capture.h"
#include "tests/support/text.h"

using namespace cases;

namespace {

struct Outcome {
  std::string console;
  int status;
};

// The capture starts before the check runs, and its text is read before it goes out of scope. Null
// is passed for the width comparison, so no expectation here rests on one.
Outcome check(const std::string& bytes, PrinterFamily family = PrinterFamily::kHp) {
  ConsoleCapture capture;
  Source in = sourceOver(bytes.data(), bytes.size());
  int status = checkPrf("fonts.prf", family, &in, nullptr);
  return {capture.text(), status};
}

// A name as the console shows it, whatever the family.
std::string nameForm(const std::string& name) {
  char out[1024];
  textFormOf(out, sizeof out, (const unsigned char*)name.data(), name.size(), TextForm::kShown);
  return out;
}

TEST(PrfCheck, EachCheckGivesItsFindingForTheFontOrEntry) {
  for (const Case& c : findings()) {
    Outcome r = check(prfFile(4, c.commentary, c.fonts, c.entries), c.family);
    // The whole output is compared, so a second finding for the same case fails the test just as a
    // missing one does.
    EXPECT_EQ(r.console, crlf("fonts.prf: " + prfSubject(c, nameForm(caseName(c))) +
                              "warning: " + c.text + "\n0 errors, 1 warning\n"))
        << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
  }
}

// Each description must print nothing but the closing line, which catches a check that has become
// too strict.
TEST(PrfCheck, CleanDescriptions) {
  for (const Clean& c : clean()) {
    Outcome r = check(prfFile(4, c.commentary, c.fonts, c.entries), c.family);
    EXPECT_EQ(r.console, crlf("no problems found\n")) << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
  }
}

std::string shipped(const char* path) {
  // Binary mode keeps line-end translation from changing the bytes. A path that cannot be opened
  // gives an empty string, which the test below rules out before it compares anything.
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(PrfCheck, ShippedExamplesCheckClean) {
  std::string ljii = shipped(EXAMPLES_DIR "/laserjet2/ljii.prf");
  std::string canon = shipped(EXAMPLES_DIR "/canon/canon.prf");
  ASSERT_FALSE(ljii.empty());
  ASSERT_FALSE(canon.empty());
  EXPECT_EQ(check(ljii, PrinterFamily::kHp).console, crlf("no problems found\n"));
  EXPECT_EQ(check(canon, PrinterFamily::kCanon).console, crlf("no problems found\n"));
}

TEST(PrfCheck, OlderVersions) {
  // 128 widths in a version 2 file, no colour/attribute section in
  // version 1 (what follows the fonts is not read).
  std::vector<int> w = widthsWith(widths(), 'A', 0);
  // The 0 was set for 'A', byte 65, so it lies within the first 128 widths and survives the cut;
  // the version 2 file must still give the width warning.
  w.resize(128);
  TestFont f = font("Times", 42, 0, 0, "\x1b(s1p10v0s0b5T", w);
  EXPECT_EQ(check(prfFile(2, "c", {f}, {entry("B", "x")})).console,
            crlf("fonts.prf: font 0 (Times): warning: width table gives 0 for byte 65\n"
                 "fonts.prf: entry 0 (B): warning: attribute string: \"x\" at offset 0 is not a printer command\n"
                 "0 errors, 2 warnings\n"));
  // The same entry that gave a warning in version 2 must give none here.
  EXPECT_EQ(check(prfFile(1, "c", {hpFixed()}, {entry("B", "x")})).console, crlf("no problems found\n"));
  // A count byte of 0x1A, or none, is no entry.
  std::string v2 = prfFile(2, "c", {hpFixed()}, {}, false);
  EXPECT_EQ(check(v2 + "\x1a" "garbage").status, 0);
  EXPECT_EQ(check(v2).status, 0);
}

// A version 4 header up to its font count, then what follows.
std::string header(int fonts, const std::string& rest = "") {
  return Prf().text("c").byte(0x1A).byte(4).byte(0).byte(fonts).raw(rest).bytes;
}

TEST(PrfCheck, DamagedFilesEndAsTheTextConversionWould) {
  // Only the first font's select string gives a finding. With the file cut inside the second font,
  // that finding must still come out ahead of the damage report.
  const std::string garbage =
      prfFile(4, "c", {font("Courier", 50, 0, 30, "garbage"), hpFixed()}, {}, false);
  const std::string garbageFinding =
      "fonts.prf: font 0 (Courier): warning: select string: \"garbage\" at offset 0 is not a "
      "printer command\n";
  std::string oneTable = prfFile(4, "c", {hpProportional()}, {}, false);
  std::string twoTables = oneTable;
  twoTables[6] = 2;  // the width-table count, after "c", 0x00, 0x1A, version, minor, font count
  // An entry after a wrong count is not read: its "x" gives no finding.
  std::string twoTablesAndAnEntry = prfFile(4, "c", {hpProportional()}, {entry("A", "x")});
  twoTablesAndAnEntry[6] = 2;
  struct Row {
    const char* what;
    std::string bytes;
    std::string console;
  };
  // After "just before:" stands what follows the point of damage in the file, up to a line feed or
  // 0x1A: a font count of 101 followed by x shows x. A byte such as 1 shows as a backslash and
  // octal digits. The select string row gives std::string a length, because its first zero byte
  // would otherwise end it.
  const Row rows[] = {
      {"a version too new", Prf().text("c").byte(0x1A).byte(5).byte(0).byte(0).bytes,
       "Incompatible PRF file version (5), requires new Pendrel version.\n1 error, 0 warnings\n"},
      {"101 fonts", header(101),
       "Invalid .prf file format (number of fonts)\njust before: \n1 error, 0 warnings\n"},
      {"the context ends with a line feed", header(101, "x\n"),
       "Invalid .prf file format (number of fonts)\njust before: x\n1 error, 0 warnings\n"},
      {"the context stops at 0x1A", header(101, "x\x1a\n"),
       "Invalid .prf file format (number of fonts)\njust before: x\n1 error, 0 warnings\n"},
      {"a commentary with no end", "abc",
       "Invalid .prf file format (unexpected end of file)\njust before: \n1 error, 0 warnings\n"},
      {"the file ends in the second font", garbage.substr(0, garbage.size() - 20),
       garbageFinding +
           "Invalid .prf file format (unexpected end of file)\njust before: \n1 error, 1 warning\n"},
      {"the file ends in a width table",
       oneTable.substr(0, oneTable.size() - 3),
       "Invalid .prf file format (unexpected end of file)\njust before: \n1 error, 0 warnings\n"},
      {"the file ends in a select string", header(1, std::string("\0A\0\x32\0\0\0\x1e\0\0\x05\x1b(s", 15)),
       "Invalid .prf file format (unexpected end of file)\njust before: \n1 error, 0 warnings\n"},
      {"a width-table count that is wrong", twoTables,
       "Invalid .prf file format (number of width tables)\njust before: \n1 error, 0 warnings\n"},
      {"a wrong width-table count before an entry", twoTablesAndAnEntry,
       "Invalid .prf file format (number of width tables)\njust before: \\001A\\000\\000\\001x\\000"
       "\n1 error, 0 warnings\n"},
      {"16 entries", prfFile(4, "c", {}, {}, false) + "\x10",
       "Invalid .prf file format (number of colors/general attributes)\njust before: \n1 error, 0 warnings\n"},
      {"the file ends in the second entry",
       prfFile(4, "c", {}, {entry("A", "x"), entry("B", "")}).substr(0, 18),
       "fonts.prf: entry 0 (A): warning: attribute string: \"x\" at offset 0 is not a printer command\n"
       "Invalid .prf file format (unexpected end of file)\njust before: \n1 error, 1 warning\n"},
  };
  for (const Row& r : rows) {
    Outcome o = check(r.bytes);
    EXPECT_EQ(o.console, crlf(r.console)) << r.what;
    // Each row counts one error, so the status is 1 even where no finding came before the damage.
    EXPECT_EQ(o.status, 1) << r.what;
  }
}

}  // namespace
