// Both programs on a real terminal: however a run ends, the terminal's
// settings are those it had before; Ctrl-Z and fg keep the key mode; Ctrl-C
// is acted on at once wherever the program is; bytes from files cannot
// drive the terminal.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/prd_image.h"
#include "tests/support/prf_builder.h"
#include "tests/support/pty.h"

namespace {

struct Prompt {
  const char* what;
  bool tavlet;
  std::vector<std::string> args;
  std::string keys;  // typed to reach the prompt
  std::string text;  // the prompt's end
};

// The kinds of prompt of both programs; each run starts in a directory
// with demo.prt, demo.prf and w.prd.
const Prompt kPrompts[] = {
    {"pendrel input name", false, {"missing"}, "",
     "Can't open file missing.prt (No such file or directory); try another name>"},
    {"pendrel overwrite", false, {"demo"}, "", "Do you want to overwrite it (y or n)>"},
    {"pendrel output name", false, {"demo"}, "n", "Can't open file demo.prf; try another name>"},
    {"tavlet name", true, {}, "", "PRD file name>"},
    {"tavlet question", true, {}, "w.prd\r", "Would you like to make it swappable (y or n)>"},
};

void fillDir(const TempDir& dir) {
  writeFile(dir.file("demo.prt"), "\"Demo\" 0");
  writeFile(dir.file("demo.prf"), kDemoPrf);
  writeFile(dir.file("w.prd"), workedPrd().bytes);
}

// Starts the prompt's program and waits for the prompt.
void reach(PtyRun& run, const Prompt& p) {
  if (!p.keys.empty()) {
    ASSERT_TRUE(run.waitFor(p.tavlet ? "PRD file name>" : "(y or n)>")) << p.what;
    run.type(p.keys);
  }
  ASSERT_TRUE(run.waitFor(p.text)) << p.what << ": " << run.seen();
}

std::string program(const Prompt& p) { return p.tavlet ? tavletPath() : pendrelPath(); }

struct Ending {
  std::string what;
  std::string key;  // typed, or empty to send sig
  int sig;          // 0: the run ends by itself, with status 1
};

// Every signal whose default action ends a process and that a process can
// catch, and the two keys that send one. SIGXFSZ is not among them: both
// programs ignore it, so that a write past the file-size limit is the
// write error it is.
std::vector<Ending> endings() {
  std::vector<Ending> all = {{"Ctrl-C", "\x03", SIGINT}, {"Ctrl-\\", "\x1c", SIGQUIT}};
  const int named[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                       SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                       SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS};
  for (int sig : named) all.push_back({strsignal(sig), "", sig});
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
    all.push_back({"SIGRTMIN+" + std::to_string(sig - SIGRTMIN), "", sig});
  return all;
}

std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) found.push_back(e->d_name);
    closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A test's name for a prompt of kPrompts.
std::string promptName(const ::testing::TestParamInfo<int>& info) {
  std::string name = kPrompts[info.param].what;
  for (char& c : name)
    if (!std::isalnum((unsigned char)c)) c = '_';
  return name;
}

class EveryEnd : public ::testing::TestWithParam<int> {};

// At each prompt, each ending: the terminal's settings as they were, the
// program ended by that very signal (so that a shell sees it), and the
// files as they were, with nothing left beside them. At a name prompt,
// Enter alone ends the run as well, with status 1.
TEST_P(EveryEnd, GivesTheSettingsBackAndEndsByTheSignal) {
  const Prompt& p = kPrompts[GetParam()];
  std::vector<Ending> all = endings();
  if (p.text.size() > 5 && p.text.compare(p.text.size() - 5, 5, "name>") == 0)
    all.push_back({"Enter alone", "\r", 0});
  for (const Ending& e : all) {
    SCOPED_TRACE(std::string(p.what) + ", " + e.what);
    TempDir dir;
    fillDir(dir);
    const std::vector<std::string> files = names(dir.path());
    PtyRun run(program(p), p.args, {dir.path()});
    struct termios before = run.initial();
    reach(run, p);
    EXPECT_FALSE(run.settings().c_lflag & ECHO);
    if (e.key.empty())
      kill(run.job(), e.sig);
    else
      run.type(e.key);
    if (e.sig == 0) {
      EXPECT_EQ(run.wait(), 1);
      EXPECT_FALSE(run.signaled());
      EXPECT_NE(run.terminalText().find("No name given: nothing done."), std::string::npos)
          << run.terminalText();
    } else {
      EXPECT_EQ(run.wait(), 128 + e.sig);
      EXPECT_TRUE(run.signaled());
    }
    EXPECT_TRUE(sameSettings(run.settings(), before))
        << describe(run.settings()) << " after " << describe(before);
    EXPECT_EQ(readFile(dir.file("demo.prf")), kDemoPrf);
    EXPECT_EQ(readFile(dir.file("w.prd")), workedPrd().bytes);
    EXPECT_EQ(names(dir.path()), files);
  }
}

INSTANTIATE_TEST_SUITE_P(Prompts, EveryEnd,
                         ::testing::Range(0, (int)(sizeof kPrompts / sizeof kPrompts[0])),
                         promptName);

// Under an interactive shell: Ctrl-Z at a prompt, fg, and the prompt is
// shown again on a line of its own, with what was typed after it; an
// ending signal then ends the run at once, as before the stop, with the
// terminal as it was. dash puts back no settings of its own, so its rows
// show that the program did.
class AfterFg : public ::testing::TestWithParam<int> {};

// The line the terminal shows last, without its carriage returns.
std::string lastLine(const std::string& seen) {
  std::string line = seen.substr(seen.rfind('\n') + 1);
  line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
  return line;
}

TEST_P(AfterFg, ThePromptIsShownAgainAndASignalEndsTheRunAtOnce) {
  const Prompt& p = kPrompts[GetParam()];
  // Typed after the prompt before Ctrl-Z, where the prompt takes a line.
  const std::string typed = p.text.find("name>") != std::string::npos ? "ab" : "";
  const std::vector<std::vector<std::string>> shells = {
      {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, {"/bin/dash", "-i"}};
  for (const auto& shell : shells) {
    if (access(shell[0].c_str(), X_OK) != 0) continue;
    SCOPED_TRACE(std::string(p.what) + " under " + shell[0]);
    TempDir dir;
    fillDir(dir);
    PtyOptions opt(dir.path());
    opt.env = {{"PS1", "sh$ "}, {"HOME", dir.path()}, {"TERM", "dumb"}};
    PtyRun run(shell[0], std::vector<std::string>(shell.begin() + 1, shell.end()), opt);
    ASSERT_TRUE(run.waitFor("sh$ "));
    struct termios before = run.settings();
    // The run's process says its number (the echo of the line does not).
    std::string command = "/bin/sh -c 'echo p\"\"id=$$.; exec \"$0\" \"$@\"' " + program(p);
    for (const std::string& arg : p.args) command += " " + arg;
    run.type(command + "\r");
    ASSERT_TRUE(run.waitFor("pid="));
    std::size_t from = run.mark();
    ASSERT_TRUE(run.waitFor("."));
    pid_t pid = (pid_t)std::stol(run.seenSince(from));
    reach(run, p);
    if (!typed.empty()) {
      run.type(typed);  // echoed before Ctrl-Z, which drops keys not yet read
      ASSERT_TRUE(run.waitFor(typed));
    }
    const std::string shown = lastLine(run.seen());
    run.type("\x1a");
    ASSERT_TRUE(run.waitFor("Stopped"));
    ASSERT_TRUE(run.waitFor("sh$ "));
    EXPECT_TRUE(sameSettings(run.settings(), before)) << describe(run.settings());
    run.type("fg\r");
    ASSERT_TRUE(run.waitFor(p.text + typed)) << run.seen();
    EXPECT_EQ(lastLine(run.seen()), shown);
    kill(pid, SIGTERM);
    EXPECT_TRUE(run.waitFor("sh$ ", 500)) << run.seen();
    run.type("echo \"status $?\"\r");
    EXPECT_TRUE(run.waitFor("status 143"));
    EXPECT_TRUE(sameSettings(run.settings(), before)) << describe(run.settings());
    run.type("exit\r");
    EXPECT_EQ(run.wait(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Prompts, AfterFg,
                         ::testing::Range(0, (int)(sizeof kPrompts / sizeof kPrompts[0])),
                         promptName);

// A shell loop over runs stops at Ctrl-C: the run ends by SIGINT, which
// the shell takes as its own (an exit with status 130 would not stop it).
TEST(Terminal, CtrlCStopsAShellLoop) {
  TempDir dir;
  PtyRun run("/bin/bash",
             {"-c", "for n in 1 2; do \"$0\" missing; echo \"went on: $?\"; done", pendrelPath()},
             {dir.path()});
  ASSERT_TRUE(run.waitFor("Can't open file missing.prt (No such file or directory); try another "
                          "name>"));
  run.type("\x03");
  EXPECT_EQ(run.wait(), 128 + SIGINT);
  EXPECT_TRUE(run.signaled());
  EXPECT_EQ(run.terminalText().find("went on"), std::string::npos) << run.terminalText();
}

TEST(Terminal, EndOfInputGivesTheSettingsBack) {
  TempDir dir;
  PtyRun run(tavletPath(), {}, {dir.path()});
  struct termios before = run.initial();
  ASSERT_TRUE(run.waitFor("PRD file name>"));
  run.type("\x04");  // Ctrl-D: the end of input at a line's start
  EXPECT_EQ(run.wait(), 1);
  EXPECT_TRUE(sameSettings(run.settings(), before));
}

// Ctrl-Z gives the user's settings back while stopped; after SIGCONT one
// key is taken again without Enter and echoed once.
TEST(Terminal, SuspendAndResumeKeepTheKeyMode) {
  for (int i : {1, 4}) {
    const Prompt& p = kPrompts[i];
    TempDir dir;
    fillDir(dir);
    PtyRun run(program(p), p.args, {dir.path()});
    struct termios before = run.initial();
    reach(run, p);
    std::size_t atPrompt = run.mark();
    run.type("\x1a");
    ASSERT_TRUE(run.waitStopped()) << p.what;
    EXPECT_TRUE(sameSettings(run.settings(), before)) << p.what;
    kill(run.job(), SIGCONT);
    for (int t = 0; t < 200 && (run.settings().c_lflag & ICANON); t++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(run.settings().c_lflag & (ICANON | ECHO)) << p.what;
    run.type("n");
    ASSERT_TRUE(run.waitFor(p.tavlet ? "no changes made" : "try another name>")) << p.what;
    std::string after = run.terminalText().substr(atPrompt);
    EXPECT_EQ(after.find("nn"), std::string::npos) << p.what << ": " << after;
    EXPECT_NE(after.find("n\r"), std::string::npos) << p.what << ": " << after;
    // tavlet ends by itself after its answer; a break typed while it ends
    // would end it by the signal.
    if (!p.tavlet) run.type("\x03");
    EXPECT_EQ(run.wait(), p.tavlet ? 0 : 128 + SIGINT) << p.what;
    EXPECT_TRUE(sameSettings(run.settings(), before)) << p.what;
  }
}

// Started with signals ignored (a script's background job, nohup), the
// programs keep them ignored: a break or a hang-up at a prompt does
// nothing, and the run goes on as the next key says.
TEST(Terminal, SignalsIgnoredAtStartStayIgnored) {
  for (bool tavlet : {true, false}) {
    SCOPED_TRACE(tavlet ? "tavlet" : "pendrel");
    TempDir dir;
    writeFile(dir.file("d.prt"), kDemoTokens);
    writeFile(dir.file("d.prf"), kDemoPrf);
    PtyOptions opt(dir.path());
    opt.ignored = {SIGINT, SIGHUP, SIGTERM};
    PtyRun run(tavlet ? tavletPath() : pendrelPath(), tavlet ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"d"},
               opt);
    ASSERT_TRUE(run.waitFor(tavlet ? "PRD file name>" : "(y or n)>"));
    // Each signal is there before the key that follows it.
    run.type("\x03");
    kill(run.job(), SIGHUP);
    kill(run.job(), SIGTERM);
    run.type(tavlet ? "\x04" : "y");  // the end of input; overwrite
    EXPECT_EQ(run.wait(), tavlet ? 1 : 0);
    EXPECT_EQ(readFile(dir.file("d.prf")), kDemoPrf);
  }
}

// True once done() is, within 5 s.
template <typename Done>
bool within(Done done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done())
    if (std::chrono::steady_clock::now() > end) return false;
    else std::this_thread::yield();
  return true;
}

// The largest kind of description: its text is far more than a pipe holds.
std::string bigPrf() {
  std::vector<TestFont> fonts;
  for (int i = 0; i < 100; i++)
    fonts.push_back({"Font" + std::to_string(i), 50, 0, 0, 0, 0, "\x1b(s3T", "", widthRun(256, 30)});
  return prfFile(4, "Big", fonts);
}

TEST(Terminal, BreakDuringASlowWrite) {
  signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  writeFile(dir.file("big.prf"), bigPrf());
  ASSERT_EQ(mkfifo(dir.file("big.prt").c_str(), 0644), 0);
  PtyRun run(pendrelPath(), {"big", "t"}, {dir.path()});
  ASSERT_TRUE(run.waitFor("(y or n)>"));
  run.type("y");
  int fd = open(dir.file("big.prt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A reader that keeps taking a little: every write ends part-way.
  std::atomic<bool> stop{false};
  std::atomic<long> taken{0};
  std::thread reader([&] {
    char buf[512];
    for (ssize_t n; !stop && (n = read(fd, buf, sizeof buf)) > 0;) {
      taken += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_TRUE(within([&] { return taken >= 4096; }));  // the write is under way
  run.type("\x03");
  EXPECT_EQ(run.wait(2000), 128 + SIGINT);
  EXPECT_TRUE(run.signaled());
  stop = true;
  reader.join();
  close(fd);
}

TEST(Terminal, BreakWhileReadingAnEndlessInput) {
  signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("endless.prt").c_str(), 0644), 0);
  PtyRun run(pendrelPath(), {"endless"}, {dir.path()});
  int fd = open(dir.file("endless.prt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  std::atomic<long> given{0};
  std::thread feeder([&] {
    std::string comment(1000, ' ');
    for (ssize_t n; !stop && (n = write(fd, comment.data(), comment.size())) > 0;) {
      given += n;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // More than the pipe holds: the program is reading.
  EXPECT_TRUE(within([&] { return given >= 2 * 65536; }));
  run.type("\x03");
  EXPECT_EQ(run.wait(2000), 128 + SIGINT);
  EXPECT_TRUE(run.signaled());
  stop = true;
  close(fd);
  feeder.join();
}

// An input FIFO that no program writes yet.
TEST(Terminal, BreakWhileWaitingForAWriter) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("lonely.prt").c_str(), 0644), 0);
  PtyRun run(pendrelPath(), {"lonely"}, {dir.path()});
  ASSERT_TRUE(run.waitFor("Converting the text file: lonely.prt"));
  ASSERT_TRUE(run.waitWaiting());
  run.type("\x03");
  EXPECT_EQ(run.wait(2000), 128 + SIGINT);
  EXPECT_TRUE(run.signaled());
}

TEST(Terminal, TavletEchoesWhenOutputIsAPipe) {
  TempDir dir;
  PtyOptions opt(dir.path());
  opt.stdoutToPipe = true;
  PtyRun run(tavletPath(), {}, opt);
  ASSERT_TRUE(run.waitFor("PRD file name>"));
  run.type("fontx\x7f\r");
  ASSERT_TRUE(run.waitFor("font is not a .prd file\nPRD file name>")) << run.seen();
  EXPECT_NE(run.seen().find("fontx\b \b\n"), std::string::npos) << run.seen();
  run.type("\r");  // Enter alone ends the run
  EXPECT_EQ(run.wait(), 1);
  EXPECT_NE(run.seen().find("PRD file name>\nNo name given: nothing done.\n"), std::string::npos)
      << run.seen();
}

// The output without its CRs (the terminal adds one of its own).
std::string lineFeeds(std::string out) {
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

// Of the console output, the bytes a terminal would obey: controls other
// than CR, LF and TAB, DEL and C1.
std::string obeyed(const std::string& out) {
  std::string found;
  for (unsigned char c : out)
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F))
      found += (char)c;
  return found;
}

// Bytes from a file reach the console in their text form, on a terminal and
// through a pipe alike: the context of a parse error, and the commentary
// that the list mode shows, whose SO, SI, BEL and ESC would switch the
// terminal's character set, ring and move it.
TEST(Terminal, FileBytesCannotDriveTheTerminal) {
  TempDir dir;
  writeFile(dir.file("bad.prt"), "\"Demo\" x\x1b[?1049h \x9b?25l\x0e more");
  writeFile(dir.file("quiltype.pro"),
            "1: laserjetii file, 2: 80, 3: 24, 4: 8, 5: 8; 6: x, 7: y, 8: z");
  writeFile(dir.file("demo.prf"),
            prfFile(2, "My\x0e\x0f\a\x1b(0 LaserJet\r\n\tsecond line\x9b" "5m", {}));
  const std::string context = "just before: x\\e[?1049h \\155?25l\\014 more\n";
  const std::string commentary = "My\\014\\015\\007\\e(0 LaserJet\n\tsecond line\\1555m\n";
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "through a pipe" : "on the terminal");
    PtyOptions opt(dir.path());
    opt.stdoutToPipe = piped;
    {
      PtyRun run(pendrelPath(), {"bad"}, opt);
      EXPECT_EQ(run.wait(), 1);
      const std::string& out = piped ? run.pipedText() : run.terminalText();
      EXPECT_NE(lineFeeds(out).find(context + "bad.prt:1:8: error: Expecting an integer\n"),
                std::string::npos) << out;
      EXPECT_EQ(obeyed(out), "");
      EXPECT_TRUE(sameSettings(run.settings(), run.initial()));
    }
    PtyRun run(pendrelPath(), {"demo", "list"}, opt);
    EXPECT_EQ(run.wait(), 0);
    const std::string& out = piped ? run.pipedText() : run.terminalText();
    EXPECT_NE(lineFeeds(out).find(commentary), std::string::npos) << out;
    EXPECT_EQ(obeyed(out), "");
    EXPECT_TRUE(sameSettings(run.settings(), run.initial()))
        << describe(run.settings()) << " / " << describe(run.initial());
  }
}

}  // namespace
