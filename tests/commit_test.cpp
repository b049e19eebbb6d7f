// Every moment of a write: a signal or an error made to happen at a system
// call of a run (strace's fault injection) leaves the output as the
// manual promises, the old file before the commit point and the new one
// after it; writers in place side by side, listings beside them and two
// listings in one directory never leave or read a file torn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/strace.h"

namespace {

// A description of `fonts` fonts, each named for tag: different tags and
// counts give PRF files of different bytes and lengths.
std::string description(const std::string& tag, int fonts) {
  std::string text = "\"" + tag + "\"\n" + std::to_string(fonts) + "\n";
  for (int i = 0; i < fonts; i++)
    text += tag + std::to_string(i) + " 50 0 0 30 0 \"\\e(s" + std::to_string(i) + "T\" \"\"\n";
  return text + "0\n";
}

// Old bytes longer than any new file here, so that a write in place must
// cut them.
const std::string kOld(6000, 'o');

// Which of the two a file holds, for a short message.
std::string which(const std::string& bytes, const std::string& fresh) {
  if (bytes == kOld) return "the old file";
  if (bytes == fresh) return "the new file";
  return "neither (" + std::to_string(bytes.size()) + " bytes)";
}

// The options of a run under strace; LeakSanitizer cannot work under a
// tracer.
RunOptions tracedOptions(const std::string& dir) {
  RunOptions opt = pendrelOptions(dir, std::nullopt);
  opt.env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
  return opt;
}

// A run of a program, to start side by side with others.
struct ProgramRun {
  std::string program;
  std::vector<std::string> args;
  RunOptions opt;
};

// Each started at once, then each finished in order.
std::vector<RunResult> runSideBySide(const std::vector<ProgramRun>& runs) {
  std::vector<std::unique_ptr<StartedProgram>> started;
  for (const ProgramRun& r : runs)
    started.emplace_back(new StartedProgram(r.program, r.args, r.opt));
  std::vector<RunResult> results;
  for (auto& s : started) results.push_back(s->finish());
  return results;
}

// A directory with demo.prt and the old demo.prf, which a second link
// makes a file written in place.
struct Output {
  TempDir dir;
  explicit Output(bool inPlace) {
    writeFile(dir.file("demo.prt"), description("New", 20));
    writeFile(dir.file("demo.prf"), kOld);
    if (inPlace && link(dir.file("demo.prf").c_str(), dir.file("twin.prf").c_str()) != 0)
      std::abort();
  }
  std::string prf() const { return readFile(dir.file("demo.prf")); }
  // Nothing but the files it was made with: no temporary file left.
  bool clean() const {
    std::set<std::string> names = listing(dir.path());
    names.erase("twin.prf");
    return names == std::set<std::string>{"demo.prt", "demo.prf"};
  }
};

// pendrel -f demo under strace with straceOptions.
ProgramRun compileTraced(const Output& out, const std::vector<std::string>& straceOptions) {
  return ProgramRun{stracePath(), straceArgs(straceOptions, pendrelPath(), {"-f", "demo"}),
                    tracedOptions(out.dir.path())};
}

// The bytes demo.prt compiles to.
std::string compiled() {
  Output plain(false);
  runPendrel(plain.dir, {"-f", "demo"});
  return plain.prf();
}

// The calls of a plain run that writes out, by name.
std::vector<std::string> callsOf(bool inPlace) {
  Output out(inPlace);
  const std::string log = out.dir.file("calls");
  RunResult r = runSideBySide({compileTraced(out, {"-o", log})})[0];
  EXPECT_EQ(r.status, 0) << r.out;
  return callNames(readFile(log));
}

const char kFailed[] = "Error writing the file demo.prf: Input/output error\n";

struct FaultRow {
  std::string fault;  // strace's -e inject=...; a second one after a blank
  int status;
  bool newFile;
  std::string tail;  // of the console
};

void expectRows(bool inPlace, const std::vector<FaultRow>& rows) {
  const std::string fresh = compiled();
  std::vector<std::unique_ptr<Output>> outs;
  std::vector<ProgramRun> runs;
  for (const FaultRow& row : rows) {
    outs.emplace_back(new Output(inPlace));
    std::vector<std::string> options = {"-o", "/dev/null"};
    if (inPlace) options.insert(options.end(), {"-P", outs.back()->dir.file("demo.prf")});
    std::string faults = row.fault;
    for (std::size_t blank; (blank = faults.find(' ')) != std::string::npos;) {
      options.insert(options.end(), {"-e", faults.substr(0, blank)});
      faults.erase(0, blank + 1);
    }
    options.insert(options.end(), {"-e", faults});
    runs.push_back(compileTraced(*outs.back(), options));
  }
  std::vector<RunResult> results = runSideBySide(runs);
  for (std::size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(rows[i].fault);
    const RunResult& r = results[i];
    EXPECT_EQ(r.status, rows[i].status) << r.out;
    const std::string tail = crlf(rows[i].tail);
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;
    EXPECT_EQ(which(outs[i]->prf(), fresh), which(rows[i].newFile ? fresh : kOld, fresh));
    EXPECT_TRUE(outs[i]->clean()) << "left behind in " << outs[i]->dir.path();
  }
}

// Replacing: the temporary is written, flushed and closed before the
// commit point, the rename; a signal before it keeps the old file, a
// close that fails abandons the replacement like a write that fails.
TEST(CommitPoint, FaultsAroundTheRenameOfAReplacedFile) {
  if (stracePath().empty()) GTEST_SKIP() << "no strace that may trace here";
  std::vector<std::string> names = callsOf(false);
  auto fsync = std::find(names.begin(), names.end(), "fsync");
  ASSERT_NE(fsync, names.end());
  auto close = std::find(fsync, names.end(), "close");
  ASSERT_NE(close, names.end());
  const std::string closeFault = faultAt(names, close - names.begin(), "error=EIO");
  expectRows(false, {
                        {"inject=fsync:signal=TERM", 128 + SIGTERM, false, ""},
                        {"inject=fsync:error=EIO", 1, false, kFailed},
                        {closeFault, 1, false, kFailed},
                        {"inject=rename:signal=INT", 128 + SIGINT, true, ""},
                        {"inject=rename:error=EIO", 1, false, kFailed},
                    });
}

// In place: the look for a signal comes right before the first byte, and
// from there to the flush the signals wait; the new length is set before
// the flush, and an undo puts the old bytes and length back.
TEST(CommitPoint, FaultsAroundAWriteInPlace) {
  if (stracePath().empty()) GTEST_SKIP() << "no strace that may trace here";
  const std::string notBack =
      "The old contents of the file demo.prf could not be written back: Input/output error\n";
  expectRows(true, {
                       {"inject=flock:signal=TERM", 128 + SIGTERM, false, ""},
                       {"inject=fallocate:signal=INT", 128 + SIGINT, false, ""},
                       {"inject=pread64:signal=HUP", 128 + SIGHUP, false, ""},
                       {"inject=pwrite64:signal=TERM", 128 + SIGTERM, true, ""},
                       {"inject=ftruncate:signal=TERM", 128 + SIGTERM, true, ""},
                       {"inject=fsync:signal=TERM", 128 + SIGTERM, true, ""},
                       {"inject=pwrite64:error=EIO:when=1", 1, false, kFailed},
                       {"inject=ftruncate:error=EIO:when=1", 1, false, kFailed},
                       {"inject=fsync:error=EIO:when=1", 1, false, kFailed},
                       {"inject=fsync:error=EIO:when=1 inject=pwrite64:error=EIO:when=2", 1, true,
                        std::string(kFailed) + notBack},
                       {"inject=close:error=EIO", 1, true,
                        "Error closing the file demo.prf: Input/output error; it holds the new "
                        "contents\n"},
                   });
}

// SIGTERM at each call from the opening of the input to the run's last
// look for a signal, replacing and in place: before the commit point (the
// rename, the first byte written in place) the old file stays, from it on
// the new one is there, and the run ends by the signal either way.
TEST(CommitPoint, ASignalAtEachCallOfARun) {
  if (stracePath().empty()) GTEST_SKIP() << "no strace that may trace here";
  const std::string fresh = compiled();
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    std::vector<std::string> names = callsOf(inPlace);
    auto commit = std::find(names.begin(), names.end(), inPlace ? "pwrite64" : "rename");
    auto lastLook = std::find(names.rbegin(), names.rend(), "rt_sigtimedwait");
    ASSERT_NE(commit, names.end());
    ASSERT_NE(lastLook, names.rend());
    // From the lock of the input on: the profile is read without one.
    auto input = std::find(names.begin(), names.end(), "flock");
    ASSERT_NE(input, names.end());
    std::size_t from = input - names.begin(), to = names.rend() - lastLook - 1;
    std::size_t commitAt = commit - names.begin();
    ASSERT_LT(from, commitAt);
    ASSERT_LT(commitAt, to);
    std::vector<std::unique_ptr<Output>> outs;
    std::vector<ProgramRun> runs;
    for (std::size_t i = from; i <= to; i++) {
      outs.emplace_back(new Output(inPlace));
      runs.push_back(compileTraced(*outs.back(), {"-o", "/dev/null", "-e",
                                                  faultAt(names, i, "signal=TERM")}));
    }
    std::vector<RunResult> results = runSideBySide(runs);
    for (std::size_t i = from; i <= to; i++) {
      SCOPED_TRACE(faultAt(names, i, "signal=TERM"));
      EXPECT_EQ(results[i - from].status, 128 + SIGTERM);
      EXPECT_EQ(which(outs[i - from]->prf(), fresh), which(i < commitAt ? kOld : fresh, fresh));
      EXPECT_TRUE(outs[i - from]->clean());
    }
  }
}

// The runs of one round side by side, plain: each of args in dir.
std::vector<RunResult> roundOf(const std::string& dir,
                               const std::vector<std::vector<std::string>>& args) {
  std::vector<ProgramRun> runs;
  for (const auto& a : args) runs.push_back(ProgramRun{pendrelPath(), a, pendrelOptions(dir, "")});
  return runSideBySide(runs);
}

const char kCaptureProfile[] =
    "1: laserjetii file, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";

// Eight writers in place of one file (each compiles its own description
// to a name that is a link of it), round after round: the file is always
// one writer's whole result, never one cut to another's length or put
// back to a size another writer saw. A listing of it meanwhile prints the
// whole summary of one of them.
TEST(Locks, WritersInPlaceOfOneFileAndAListingOfIt) {
  constexpr int kWriters = 8, kRounds = 50;
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), kCaptureProfile);
  writeFile(dir.file("x.prf"), kOld);
  std::set<std::string> results, summaries;
  std::vector<std::vector<std::string>> args;
  for (int w = 0; w < kWriters; w++) {
    const std::string stem = "w" + std::to_string(w);
    writeFile(dir.file(stem + ".prt"), description("Writer" + std::to_string(w), 3 + 5 * w));
    ASSERT_EQ(runPendrel(dir, {"-f", stem}).status, 0);
    results.insert(readFile(dir.file(stem + ".prf")));
    std::remove(dir.file(stem + ".prf").c_str());
    ASSERT_EQ(link(dir.file("x.prf").c_str(), dir.file(stem + ".prf").c_str()), 0);
    args.push_back({"-f", stem});
  }
  for (const std::string& prf : results) {
    writeFile(dir.file("alone.prf"), prf);
    ASSERT_EQ(runPendrel(dir, {"alone", "list"}).status, 0);
    summaries.insert(readFile(dir.file("quilprn.cap")));
  }
  std::remove(dir.file("alone.prf").c_str());
  args.push_back({"w0", "list"});
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<RunResult> r = roundOf(dir.path(), args);
    for (const RunResult& one : r) ASSERT_EQ(one.status, 0) << one.out;
    const std::string now = readFile(dir.file("x.prf"));
    ASSERT_TRUE(results.count(now)) << which(now, "");
    std::string summary = readFile(dir.file("quilprn.cap"));
    // The listing names the file it was given.
    const std::string named = ".prf file: w0.prf";
    std::size_t at = summary.find(named);
    ASSERT_NE(at, std::string::npos);
    summary.replace(at, named.size(), ".prf file: alone.prf");
    ASSERT_TRUE(summaries.count(summary)) << summary.size() << " bytes";
  }
}

// Two listings in one directory, of two files, round after round: the
// capture file holds one whole job, never a mix of the two.
TEST(Locks, TwoListingsInOneDirectoryLeaveOneWholeJob) {
  constexpr int kRounds = 50;
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), kCaptureProfile);
  std::set<std::string> jobs;
  for (int f = 0; f < 2; f++) {
    const std::string stem = "f" + std::to_string(f);
    writeFile(dir.file(stem + ".prt"), description("File" + std::to_string(f), 4 + 20 * f));
    ASSERT_EQ(runPendrel(dir, {stem}).status, 0);
    ASSERT_EQ(runPendrel(dir, {stem, "list"}).status, 0);
    jobs.insert(readFile(dir.file("quilprn.cap")));
  }
  for (int round = 0; round < kRounds; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const RunResult& one : roundOf(dir.path(), {{"f0", "list"}, {"f1", "list"}}))
      ASSERT_EQ(one.status, 0) << one.out;
    ASSERT_TRUE(jobs.count(readFile(dir.file("quilprn.cap"))));
  }
  std::set<std::string> names = listing(dir.path());
  EXPECT_EQ(names, (std::set<std::string>{"quiltype.pro", "f0.prt", "f0.prf", "f1.prt", "f1.prf",
                                          "quilprn.cap"}));
}

// A file whose lock another run holds: the run says that it waits, and
// then goes on as soon as the lock is given back, or ends at Ctrl-C or
// another signal, or gives up at PENDREL_WAIT, writing nothing and
// reading nothing.
TEST(Locks, AFileAnotherRunIsWritingIsWaitedFor) {
  TempDir dir;
  writeFile(dir.file("demo.prt"), description("New", 5));
  writeFile(dir.file("demo.prf"), kOld);
  ASSERT_EQ(link(dir.file("demo.prf").c_str(), dir.file("twin.prf").c_str()), 0);
  int held = open(dir.file("demo.prf").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string waiting = crlf("Waiting for demo.prf, which another run is writing\n");

  RunOptions bounded = pendrelOptions(dir.path(), "");
  bounded.env = {{"PENDREL_WAIT", "1"}};
  auto start = std::chrono::steady_clock::now();
  std::vector<RunResult> r = runSideBySide({
      {pendrelPath(), {"-f", "demo"}, bounded},       // writes demo.prf in place
      {pendrelPath(), {"-f", "demo", "t"}, bounded},  // reads demo.prf
  });
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(r[0].status, 1);
  EXPECT_NE(r[0].out.find(waiting + crlf("Error writing the file demo.prf: another run is still "
                                         "writing it\n")),
            std::string::npos)
      << r[0].out;
  EXPECT_EQ(r[1].status, 1);
  EXPECT_NE(r[1].out.find(waiting + crlf("Can't read the file demo.prf: another run is still "
                                         "writing it\n")),
            std::string::npos)
      << r[1].out;
  EXPECT_EQ(readFile(dir.file("demo.prf")), kOld);

  {
    StartedProgram ended(pendrelPath(), {"-f", "demo"}, pendrelOptions(dir.path(), ""));
    ASSERT_TRUE(ended.waitFor(waiting));
    kill(ended.pid(), SIGTERM);
    EXPECT_EQ(ended.finish().status, 128 + SIGTERM);
    EXPECT_EQ(readFile(dir.file("demo.prf")), kOld);
  }
  StartedProgram waited(pendrelPath(), {"-f", "demo"}, pendrelOptions(dir.path(), ""));
  ASSERT_TRUE(waited.waitFor(waiting));
  close(held);
  RunResult done = waited.finish();
  EXPECT_EQ(done.status, 0) << done.out;
  EXPECT_NE(readFile(dir.file("twin.prf")), kOld);
}

}  // namespace
