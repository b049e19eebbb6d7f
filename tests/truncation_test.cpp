// Every prefix of a PRF file, through the conversion to text and through
// the list mode: each run ends in time with the status it must have, says
// so when the file was cut short, and writes no more than the whole file
// would have given; neither mode writes anything of a file cut short.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/prf_builder.h"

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

const char kListProfile[] = "1: laserjetii file, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";

struct ModeRun {
  RunResult result;
  std::string output;  // demo.prt or quilprn.cap
};

// A fixture through one mode: its whole file's run, which every prefix is
// held against.
struct Sweep {
  const Fixture* fixture;
  bool list;
  ModeRun whole;
};

// A scratch directory in which runs of the sweep take turns, and the run it
// holds now.
struct Slot {
  TempDir dir;
  std::unique_ptr<StartedProgram> run;
  Sweep* sweep = nullptr;
  std::size_t length = 0;  // of the prefix
};

// Starts a run in the slot as if in a fresh directory: the files of the
// slot's last run are gone.
void start(Slot& slot, Sweep& sweep, std::size_t length) {
  for (const char* name : {"demo.prt", "quilprn.cap", "quiltype.pro"})
    std::remove(slot.dir.file(name).c_str());
  if (sweep.list) writeFile(slot.dir.file("quiltype.pro"), kListProfile);
  writeFile(slot.dir.file("demo.prf"), sweep.fixture->prf.substr(0, length));
  RunOptions opt;
  opt.timeoutSeconds = 10;
  slot.sweep = &sweep;
  slot.length = length;
  slot.run = std::make_unique<StartedProgram>(
      pendrelPath(), std::vector<std::string>{"demo", sweep.list ? "list" : "t"},
      pendrelOptions(slot.dir.path(), std::nullopt, opt));
}

ModeRun finish(Slot& slot) {
  ModeRun r;
  r.result = slot.run->finish();
  slot.run.reset();
  r.output = readFile(slot.dir.file(slot.sweep->list ? "quilprn.cap" : "demo.prt"));
  return r;
}

void checkPrefix(const Sweep& s, std::size_t length, const ModeRun& r) {
  const Fixture& f = *s.fixture;
  const int version = (unsigned char)f.prf[f.prf.find('\0') + 2];
  const ModeRun& whole = s.whole;
  SCOPED_TRACE(std::string(f.name) + (s.list ? " list" : " t") + ", first " +
               std::to_string(length) + " bytes");
  const bool cut = !complete(f, length, version);
  ASSERT_NE(r.result.status, 128 + 9) << "did not end in time";
  EXPECT_EQ(r.result.status, cut ? 1 : 0);
  if (s.list) {
    EXPECT_EQ(count(r.result.out, kCutShort), cut ? 2 : 0);
    if (cut)
      EXPECT_EQ(r.output, "");
    else
      EXPECT_LE(r.output.size(), whole.output.size());
  } else if (cut) {
    const std::string report =
        "Invalid .prf file format (unexpected end of file)\r\njust before: \r\n";
    EXPECT_EQ(r.result.out.substr(r.result.out.size() - report.size()), report);
    EXPECT_EQ(r.output, "");  // no text is made
  } else {
    EXPECT_LE(r.output.size(), whole.output.size());
  }
  EXPECT_LE(r.result.out.size(), whole.result.out.size() + 256);
}

// Every fixture through both modes, first whole and then cut at every
// length; the runs go side by side, as many at once as there are cores.
TEST(Truncation, EveryPrefixEndsAsItMust) {
  const std::vector<Fixture> all = fixtures();
  std::vector<Sweep> sweeps;
  for (const Fixture& f : all)
    for (bool list : {false, true}) sweeps.push_back({&f, list, {}});
  std::vector<Slot> slots(std::max(4L, sysconf(_SC_NPROCESSORS_ONLN)));

  for (std::size_t i = 0; i < sweeps.size(); i++)
    start(slots[i % slots.size()], sweeps[i], sweeps[i].fixture->prf.size());
  for (std::size_t i = 0; i < sweeps.size(); i++) {
    Sweep& s = sweeps[i];
    s.whole = finish(slots[i % slots.size()]);
    SCOPED_TRACE(std::string(s.fixture->name) + (s.list ? " list" : " t"));
    ASSERT_EQ(s.whole.result.status, 0) << s.whole.result.out;
    ASSERT_FALSE(s.whole.output.empty());
  }

  std::size_t next = 0;
  auto take = [&](Slot& slot) {
    if (!slot.run) return;
    const std::size_t length = slot.length;
    const ModeRun r = finish(slot);
    checkPrefix(*slot.sweep, length, r);
  };
  for (Sweep& s : sweeps) {
    for (std::size_t length = 0; length < s.fixture->prf.size(); length++) {
      Slot& slot = slots[next++ % slots.size()];
      take(slot);
      start(slot, s, length);
    }
  }
  for (Slot& slot : slots) take(slot);
}

}  // namespace
