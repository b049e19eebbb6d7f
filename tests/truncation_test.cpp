// Every prefix of a PRF file, through the conversion to text and through
// the list mode: each run ends in time with the status it must have, says
// so when the file was cut short, and writes no more than the whole file
// would have given; the list mode prints nothing of a file cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/printer_bytes.h"
#include "tests/harness.h"

namespace {

struct Fixture {
  const char* name;
  std::string prf;
  std::size_t fontsEnd;  // offset just past the last font record
};

std::string withoutColours(int version, const std::string& commentary,
                           const std::vector<TestFont>& fonts) {
  return prfFile(version, commentary, fonts, {}, false);
}

std::vector<Fixture> fixtures() {
  const TestFont courier{"Courier", 50, 0, 0, 30, 0, "\x1b(s3T", "fixed", {}};
  const TestFont bold{"Bold", 60, 4, -2, 18, 1, "B", "", {}};
  const TestFont times{"Times", 42, 1, -1, 0, 3, std::string("\x1b\0\n(s1S", 7), "prop",
                       widthRun(128, 10)};
  const TestFont wide{"Helv", 48, 0, 0, 0, 0, "\x1b(s4148T", "", widthRun(256, -100)};
  const std::vector<TestColorAttr> colours{{"Red", 1, std::string("\x1b&v\0\n1S", 7), "red ink"},
                                           {"Under", 2, "\x1b&d0D", ""}};

  std::vector<Fixture> f;
  auto add = [&](const char* name, int version, const std::string& commentary,
                 const std::vector<TestFont>& fonts, bool colourSection) {
    std::string noColours = withoutColours(version, commentary, fonts);
    std::string whole = colourSection ? prfFile(version, commentary, fonts, colours) : noColours;
    f.push_back({name, whole, noColours.size()});
  };
  add("v1_fixed", 1, "old", {courier, bold}, false);
  add("v2_proportional_colours", 2, "Demo\r\nfonts", {courier, times}, true);
  add("v2_no_colour_section", 2, "short", {times}, false);
  add("v4_wide_tables_colours", 4, "four", {wide, courier}, true);
  return f;
}

const char kCutShort[] = "The .prf file 'demo.prf' ends too early, native fonts not available.\r\n";

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    n++;
  return n;
}

// A prefix is complete when nothing it lacks is ever read: the colour/
// attribute section may be missing as a whole.
bool complete(const Fixture& f, std::size_t length, int version) {
  return length == f.prf.size() || (version >= 2 && length == f.fontsEnd);
}

struct ModeRun {
  RunResult result;
  std::string output;  // demo.prt or quilprn.cap
};

ModeRun runMode(const TempDir& dir, bool list, const std::string& prf) {
  std::remove(dir.file("demo.prt").c_str());
  writeFile(dir.file("demo.prf"), prf);
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  opt.unsetEnv = {"PATH"};
  opt.timeoutSeconds = 10;
  ModeRun r;
  r.result = runProgram(pendrelPath(), {"demo", list ? "list" : "t"}, opt);
  r.output = readFile(dir.file(list ? "quilprn.cap" : "demo.prt"));
  return r;
}

class Truncation : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(Truncation, EveryPrefixEndsAsItMust) {
  const Fixture f = fixtures()[std::get<0>(GetParam())];
  const bool list = std::get<1>(GetParam());
  const int version = (unsigned char)f.prf[f.prf.find('\0') + 2];
  TempDir dir;
  if (list)
    writeFile(dir.file("quiltype.pro"),
              "1: laserjetii file, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z");

  const ModeRun whole = runMode(dir, list, f.prf);
  ASSERT_EQ(whole.result.status, 0) << whole.result.out;
  ASSERT_FALSE(whole.output.empty());

  for (std::size_t length = 0; length < f.prf.size(); length++) {
    SCOPED_TRACE(std::string(f.name) + (list ? " list" : " t") + ", first " +
                 std::to_string(length) + " bytes");
    const ModeRun r = runMode(dir, list, f.prf.substr(0, length));
    const bool cut = !complete(f, length, version);
    ASSERT_NE(r.result.status, 128 + 9) << "did not end in time";
    EXPECT_EQ(r.result.status, cut ? 1 : 0);
    if (list) {
      EXPECT_EQ(count(r.result.out, kCutShort), cut ? 2 : 0);
      if (cut)
        EXPECT_EQ(r.output, "");
      else
        EXPECT_LE(r.output.size(), whole.output.size());
    } else if (cut) {
      const std::string report =
          "Invalid .prf file format (unexpected end of file)\r\njust before: ";
      EXPECT_EQ(r.result.out.substr(r.result.out.size() - report.size()), report);
      // Written as read: what stays on disk is the start of the whole text.
      EXPECT_EQ(r.output, whole.output.substr(0, r.output.size()));
    } else {
      EXPECT_LE(r.output.size(), whole.output.size());
    }
    EXPECT_LE(r.result.out.size(), whole.result.out.size() + 256);
  }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
  return std::string(fixtures()[std::get<0>(info.param)].name) +
         (std::get<1>(info.param) ? "_list" : "_text");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Truncation,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Bool()), caseName);

}  // namespace
