// The list mode through CUPS queues, against a CUPS server of the test's
// own: cupsd in the foreground on a loopback port, with a private
// configuration, spool, logs and state in a scratch directory, and raw
// queues whose device is a listener of the test. Each job must bring the
// listener exactly the bytes the capture file gets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/net.h"
#include "tests/support/prf_builder.h"

namespace {
const char kPrinting[] = "Printing a summary to your printer.  Make sure the printer is online.\n";

// Several blocks of output, with bytes that a filter or a text conversion
// would change.
std::string samplePrf() {
  std::vector<TestFont> fonts;
  for (int i = 0; i < 60; i++)
    fonts.push_back({"Font " + std::to_string(i), 50, i & 1, 0, 30, 0,
                     std::string("\x1b(\n\0\xff\r", 6), "", {}});
  return prfFile(2, "Spooler test", fonts, {{"Red", 1, "\x1b\n\x9b", ""}});
}

std::string profile(const std::string& port) {
  return "1: laserjetii " + port + ", 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";
}

// Where the program is, along PATH and the system directories; empty when
// it is not installed.
std::string findProgram(const std::string& name) {
  const char* env = std::getenv("PATH");
  std::string dirs = std::string(env ? env : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string path = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(path.c_str(), X_OK) == 0) return path;
    start = end + 1;
  }
  return std::string();
}


int freePort() {
  int fd = listenOn(0);
  int port = portOf(fd);
  close(fd);
  return port;
}

bool accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = connect(fd, (struct sockaddr*)&a, sizeof a) == 0;
  close(fd);
  return ok;
}

// One job as the printer sees it: a connection within waitMs, read to its
// end (the backend closes it when the job is done).
std::string takeJob(int listener, int waitMs) {
  struct pollfd p = {listener, POLLIN, 0};
  if (poll(&p, 1, waitMs) != 1) return "(no job)";
  int fd = accept(listener, nullptr, nullptr);
  std::string got;
  char buf[4096];
  for (;;) {
    struct pollfd q = {fd, POLLIN, 0};
    if (poll(&q, 1, 20000) != 1) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, (std::size_t)n);
  }
  close(fd);
  return got;
}

// A CUPS server of its own in a scratch directory. As root it runs its
// backends as lp, as any other user as that user.
class Spooler {
 public:
  explicit Spooler(const std::string& cupsd) : cupsd_(cupsd), port_(freePort()) {
    // The backends, run as another user, read the spooled files in here.
    chmod(dir_.path().c_str(), 0755);
    for (const char* d : {"conf", "spool", "spool/tmp", "cache", "state", "log"})
      mkdir(dir_.file(d).c_str(), 0755);
    std::string user = "lp", group = "lp", system = "root";
    if (getuid() != 0) {
      struct passwd* pw = getpwuid(getuid());
      struct group* gr = getgrgid(getgid());
      user = pw ? pw->pw_name : std::to_string(getuid());
      group = system = gr ? gr->gr_name : std::to_string(getgid());
    }
    writeFile(dir_.file("conf/cupsd.conf"),
              "Listen 127.0.0.1:" + std::to_string(port_) +
                  "\n"
                  "LogLevel info\n"
                  "PageLogFormat %p %j %{job-name}\n"
                  "Browsing No\n"
                  "WebInterface No\n"
                  "DefaultAuthType None\n"
                  "DirtyCleanInterval 0\n"
                  "DefaultPolicy open\n"
                  "<Policy open>\n"
                  "  JobPrivateAccess all\n"
                  "  JobPrivateValues none\n"
                  "  SubscriptionPrivateAccess all\n"
                  "  SubscriptionPrivateValues none\n"
                  "  <Limit All>\n"
                  "    Order deny,allow\n"
                  "  </Limit>\n"
                  "</Policy>\n"
                  "<Location />\n"
                  "  Order allow,deny\n"
                  "  Allow all\n"
                  "</Location>\n");
    writeFile(dir_.file("conf/cups-files.conf"),
              "User " + user + "\nGroup " + group + "\nSystemGroup " + system +
                  "\nServerRoot " + dir_.file("conf") + "\nRequestRoot " + dir_.file("spool") +
                  "\nTempDir " + dir_.file("spool/tmp") + "\nCacheDir " + dir_.file("cache") +
                  "\nStateDir " + dir_.file("state") + "\nErrorLog " + dir_.file("log/error_log") +
                  "\nAccessLog " + dir_.file("log/access_log") + "\nPageLog " +
                  dir_.file("log/page_log") + "\nPrintcap " + dir_.file("printcap") + "\n");
  }
  ~Spooler() { stop(); }

  // Starts the server and waits until it takes connections.
  bool start() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      int log = open(dir_.file("log/stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(log, 1);
      dup2(log, 2);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      execl(cupsd_.c_str(), "cupsd", "-f", "-c", dir_.file("conf/cupsd.conf").c_str(), "-s",
            dir_.file("conf/cups-files.conf").c_str(), (char*)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 300; i++) {
      if (accepts(port_)) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);  // its state is scratch, like the rest of the directory
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // Runs one of CUPS's administration commands against this server.
  RunResult admin(const std::string& program, const std::vector<std::string>& args) {
    RunOptions opt(dir_.path(), "");
    opt.noInput = true;
    opt.env = {{"CUPS_SERVER", server()}, {"CUPS_SERVERROOT", dir_.file("conf")}};
    return runProgram(findProgram(program), args, opt);
  }

  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string confDir() const { return dir_.file("conf"); }
  std::string log(const std::string& name) const { return readFile(dir_.file("log/" + name)); }

  // The page log once it has n lines (each job adds one when it is done).
  std::string pageLog(int n) const {
    std::string text;
    for (int i = 0; i < 200; i++) {
      text = log("page_log");
      if (std::count(text.begin(), text.end(), '\n') >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text;
  }

 private:
  TempDir dir_;
  std::string cupsd_;
  int port_;
  pid_t pid_ = -1;
};

class CupsQueues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cupsd = findProgram("cupsd");
    if (cupsd.empty() || findProgram("lpadmin").empty())
      GTEST_SKIP() << "cupsd is not installed (Debian's cups package): CUPS queues not tested";
#ifndef PENDREL_WITH_CUPS
    GTEST_SKIP() << "pendrel is built without CUPS support";
#endif
    printer_ = listenOn(0);
    ASSERT_GE(printer_, 0);
    spooler_.reset(new Spooler(cupsd));
    ASSERT_TRUE(spooler_->start()) << spooler_->log("stderr") << spooler_->log("error_log");
    std::string device = "socket://127.0.0.1:" + std::to_string(portOf(printer_));
    // A queue without a driver is a raw queue; "closed" takes no jobs.
    for (auto args : std::vector<std::vector<std::string>>{{"-p", "lj", "-E", "-v", device},
                                                           {"-d", "lj"},
                                                           {"-p", "closed", "-v", device}}) {
      RunResult r = spooler_->admin("lpadmin", args);
      ASSERT_EQ(r.status, 0) << r.out << spooler_->log("error_log");
    }
    RunResult r = spooler_->admin("cupsreject", {"closed"});
    ASSERT_EQ(r.status, 0) << r.out;
  }

  void TearDown() override {
    spooler_.reset();
    if (printer_ >= 0) close(printer_);
  }

  RunOptions listOptions(const TempDir& dir, const std::string& port,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         const std::string& stem = "demo") {
    writeFile(dir.file("quiltype.pro"), profile(port));
    writeFile(dir.file(stem + ".prf"), samplePrf());
    RunOptions opt(dir.path(), "");
    opt.noInput = true;
    // The client's own settings (lpoptions, client.conf) stay out of it;
    // the not-ready dialogue retries at once.
    opt.env = {{"HOME", dir.path()}, {"PENDREL_PAUSE", "0.02"}, {"PENDREL_RETRY", "0.01"}};
    if (spooler_) {
      opt.env.push_back({"CUPS_SERVER", spooler_->server()});
      opt.env.push_back({"CUPS_SERVERROOT", spooler_->confDir()});
    }
    for (auto& kv : env) opt.env.push_back(kv);
    opt.unsetEnv = {"PENDREL_LPT1", "PENDREL_LPT2", "PENDREL_LPT3", "PENDREL_COM1",
                    "PENDREL_COM2", "PENDREL_PRN", "LPDEST", "PRINTER"};
    opt.timeoutSeconds = 60;
    return opt;
  }

  RunResult list(const TempDir& dir, const std::string& port,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::string& stem = "demo") {
    return runProgram(pendrelPath(), {stem, "list"}, listOptions(dir, port, env, stem));
  }

  // The printer bytes, from a run on the capture file.
  std::string captured(const std::string& stem = "demo") {
    TempDir dir;
    RunResult r = list(dir, "file", {}, stem);
    EXPECT_EQ(r.status, 0);
    return readFile(dir.file("quilprn.cap"));
  }

  // The jobs the server has had, finished or not, one line each: a job
  // that was never made never reaches the printer.
  std::string jobs() {
    RunResult r = spooler_->admin("lpstat", {"-W", "all", "-o"});
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }

  static std::string listConsole(const std::string& out) {
    std::size_t at = out.find(crlf(kPrinting));
    return at == std::string::npos ? "(no list mode) " + out : out.substr(at);
  }

  std::unique_ptr<Spooler> spooler_;
  int printer_ = -1;
};

const std::string kConsoleListing = std::string(kPrinting) + "Spooler test\n\n";

// Job names as CUPS shows them, each run's token " (pendrel-PID-TIME)"
// taken out where it has that form.
std::string withoutTokens(std::string text) {
  const std::string start = " (pendrel-";
  for (std::size_t at; (at = text.find(start)) != std::string::npos;) {
    std::size_t end = at + start.size();
    int dashes = 0;
    while (end < text.size() && (std::isdigit((unsigned char)text[end]) || text[end] == '-'))
      dashes += text[end++] == '-';
    if (dashes != 1 || end >= text.size() || text[end] != ')') break;
    text.erase(at, end + 1 - at);
  }
  return text;
}

// Until an ending signal sent to pid is no longer pending: the program
// has taken it.
bool signalTaken(pid_t pid) {
  for (int i = 0; i < 400; i++) {
    std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find("ShdPnd:\t");
    std::size_t own = status.find("SigPnd:\t");
    if (at == std::string::npos || own == std::string::npos) return false;
    if (status.compare(at + 8, 16, "0000000000000000") == 0 &&
        status.compare(own + 8, 16, "0000000000000000") == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The not-ready dialogue of a CUPS queue on LPT1 whose server gives reason.
std::string notReady(const std::string& server, const std::string& reason) {
  return "\nThe printer on parallel port LPT1 is not ready.\n"
         "Device CUPS queue lj: no CUPS server answers at " + server + " (" + reason + ").\n"
         "Printing will continue automatically when it is ready.\n"
         "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n"
         "Resuming printing.\n";
}

TEST_F(CupsQueues, TakeTheListingAsOneRawJobNamedAfterThePrfFile) {
  struct Row {
    const char* port;
    const char* variable;
    const char* setting;
    const char* stem;
  } rows[] = {
      {"lpt1", "PENDREL_LPT1", "cups:lj", "demo"},
      {"com2", "PENDREL_COM2", "cups:", "demo"},  // the default destination
      {"prn", "PENDREL_PRN", "cups:lj", "demo"},
      {"none", nullptr, nullptr, "demo"},  // the standard device: the default destination
      // A name in a legacy code page is no valid job name as it is.
      {"lpt1", "PENDREL_LPT1", "cups:lj", "caf\xe9 \x01list"},
  };
  int job = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.port) + " " + (row.setting ? row.setting : "(unset)"));
    job++;
    std::string expected = captured(row.stem);
    ASSERT_GT(expected.size(), 2 * 4096u);  // three blocks
    std::string got;
    std::thread printer([&] { got = takeJob(printer_, 30000); });
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> env;
    if (row.variable) env.push_back({row.variable, row.setting});
    RunResult r = list(dir, row.port, env, row.stem);
    printer.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing + "CUPS queue lj took the listing as job " +
                                       std::to_string(job) + ".\n"));
    EXPECT_EQ(got, expected);
  }
  // Raw, so no filter touched it, and titled with the file's name.
  std::string log = spooler_->log("error_log");
  for (int i = 1; i <= job; i++)
    EXPECT_NE(log.find("[Job " + std::to_string(i) + "] File of type application/vnd.cups-raw"),
              std::string::npos)
        << log;
  EXPECT_EQ(withoutTokens(spooler_->pageLog(job)),
            "lj 1 demo.prf\nlj 2 demo.prf\nlj 3 demo.prf\nlj 4 demo.prf\nlj 5 caf? ?list.prf\n");
}

TEST_F(CupsQueues, StandardDeviceKeepsItsDeviceWhenNamedOrWithoutADefaultDestination) {
  std::string expected = captured();
  {
    TempDir dir;
    RunResult r = list(dir, "none", {{"PENDREL_PRN", dir.file("prn.out")}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing));
    EXPECT_EQ(readFile(dir.file("prn.out")), expected);
  }
  RunResult removed = spooler_->admin("lpadmin", {"-x", "lj"});  // and the default with it
  ASSERT_EQ(removed.status, 0) << removed.out;
  {
    TempDir dir;  // what LPT1 is
    RunResult r = list(dir, "none", {{"PENDREL_LPT1", dir.file("lpt1.out")}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing));
    EXPECT_EQ(readFile(dir.file("lpt1.out")), expected);
  }
  EXPECT_EQ(jobs(), "");
  EXPECT_EQ(takeJob(printer_, 0), "(no job)");
}

TEST_F(CupsQueues, MissingQueueOrRefusedJobEndsTheRunWithCupsReason) {
  struct Row {
    const char* setting;
    const char* message;
  } rows[] = {
      {"cups:nosuch", "Printing on CUPS queue nosuch failed: The printer or class does not exist.\n"},
      {"cups:closed", "Printing on CUPS queue closed failed: the job was refused: "
                      "Destination \"closed\" is not accepting jobs.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    TempDir dir;
    RunResult r = list(dir, "lpt2", {{"PENDREL_LPT2", row.setting}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing + "\n" + row.message));
  }
  EXPECT_EQ(jobs(), "");
  EXPECT_EQ(takeJob(printer_, 0), "(no job)");
}

TEST_F(CupsQueues, ServerThatComesUpLaterGetsTheNotReadyDialogueThenTheJob) {
  std::string expected = captured();
  spooler_->stop();
  TempDir dir;
  StartedProgram run(pendrelPath(), {"demo", "list"},
                     listOptions(dir, "lpt1", {{"PENDREL_LPT1", "cups:lj"}}));
  ASSERT_TRUE(run.waitFor("Type CTRL-C")) << run.finish().out;
  ASSERT_TRUE(spooler_->start()) << spooler_->log("error_log");
  std::string got;
  std::thread printer([&] { got = takeJob(printer_, 30000); });
  RunResult r = run.finish();
  printer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(kConsoleListing + notReady(spooler_->server(), "Connection refused") +
                 "CUPS queue lj took the listing as job 1.\n"));
  EXPECT_EQ(got, expected);
}

// A script gives up on a server that never comes up at the bound of its
// not-ready wait.
TEST_F(CupsQueues, ServerThatNeverComesUpEndsAScriptsWait) {
  spooler_->stop();
  TempDir dir;
  auto start = std::chrono::steady_clock::now();
  RunResult r = list(dir, "lpt1", {{"PENDREL_LPT1", "cups:lj"}, {"PENDREL_WAIT", "1"}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(r.status, 1);
  std::string dialogue = notReady(spooler_->server(), "Connection refused");
  dialogue = dialogue.substr(0, dialogue.find("Resuming"));
  EXPECT_EQ(listConsole(r.out),
            crlf(kConsoleListing + dialogue +
                 "\nThe printer on parallel port LPT1 (CUPS queue lj) is still not ready after a "
                 "second: printing is abandoned.\n"));
  EXPECT_EQ(takeJob(printer_, 0), "(no job)");
}

// A server that takes connections and answers nothing (stopped): the
// printer is not ready, for the reason of the bound in force, until the
// server goes on; the job then goes as if nothing had happened.
TEST_F(CupsQueues, StoppedServerGetsTheNotReadyDialogueThenTheJob) {
  std::string expected = captured();
  ASSERT_EQ(kill(spooler_->pid(), SIGSTOP), 0);
  TempDir dir;
  StartedProgram run(
      pendrelPath(), {"demo", "list"},
      listOptions(dir, "lpt1", {{"PENDREL_LPT1", "cups:lj"}, {"PENDREL_CUPS_ANSWER", "0.3"}}));
  bool dialogue = run.waitFor("Type CTRL-C");
  kill(spooler_->pid(), SIGCONT);
  ASSERT_TRUE(dialogue) << run.finish().out;
  std::string got;
  std::thread printer([&] { got = takeJob(printer_, 30000); });
  RunResult r = run.finish();
  printer.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(kConsoleListing + notReady(spooler_->server(), "no answer within 0.3 s") +
                 "CUPS queue lj took the listing as job 1.\n"));
  EXPECT_EQ(got, expected);
}

// A server that stops answering once the job exists: an ending signal ends
// the run by itself, and without one the run fails at the request limit;
// either way the job is cancelled over a connection of its own, so that
// none is left in the server. Where the server has stopped altogether, the
// cancel gets no answer either: the run names the job, which is there, and
// fails. The console goes to a file, which has every message while the run
// waits.
TEST_F(CupsQueues, ServerThatStopsAnsweringMidJobLeavesNoJobOrNamesIt) {
  const std::string expected = captured();
  struct Row {
    const char* what;
    int sig;  // sent once the server holds the job's first bytes; 0: none
    bool stopped;  // the server stops then too, until the run has ended
  };
  const Row rows[] = {{"SIGTERM", SIGTERM, false},
                      {"SIGHUP", SIGHUP, false},
                      {"no signal", 0, false},
                      {"SIGTERM, server stopped", SIGTERM, true},
                      {"no signal, server stopped", 0, true}};
  int job = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    job++;
    Relay relay(spooler_->port(), expected.substr(0, 64));
    const std::string relayed = "127.0.0.1:" + std::to_string(relay.port());
    TempDir dir;
    RunOptions opt =
        listOptions(dir, "lpt1", {{"PENDREL_LPT1", "cups:lj"}, {"PENDREL_CUPS_ANSWER", "0.3"}});
    for (auto& kv : opt.env)
      if (kv.first == "CUPS_SERVER") kv.second = relayed;
    StartedProgram run("/bin/sh", {"-c", "exec \"$0\" demo list >console.txt", pendrelPath()}, opt);
    ASSERT_TRUE(relay.waitHeld(20000));
    EXPECT_EQ(listConsole(readFile(dir.file("console.txt"))), crlf(kConsoleListing));
    if (row.stopped) {
      ASSERT_EQ(kill(spooler_->pid(), SIGSTOP), 0);
    }
    if (row.sig) kill(run.pid(), row.sig);
    RunResult r = run.finish();
    if (row.stopped) kill(spooler_->pid(), SIGCONT);
    std::string console = listConsole(readFile(dir.file("console.txt")));
    std::string end = row.sig ? "\n" : "\nPrinting on CUPS queue lj failed: the CUPS server at " +
                                           relayed + " gave no answer within 0.3 s.\n";
    const std::string id = "lj-" + std::to_string(job);
    if (row.stopped)
      end += "The job " + id + " may still print: the CUPS server gave no answer to its cancel "
             "within 0.3 s; cancel it with: cancel " + id + "\n";
    EXPECT_EQ(console, crlf(kConsoleListing + end));
    if (row.sig && !row.stopped) {
      EXPECT_EQ(r.status, 128 + row.sig);
      EXPECT_TRUE(r.signaled);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_FALSE(r.signaled);
    }
    RunResult left = spooler_->admin("lpstat", {"-o"});
    EXPECT_EQ(left.status, 0);
    if (row.stopped) {
      EXPECT_EQ(left.out.find(id + " "), 0u) << left.out;  // as named
      EXPECT_EQ(spooler_->admin("cancel", {id}).status, 0);
    } else {
      EXPECT_EQ(left.out, "");
    }
  }
  EXPECT_EQ(takeJob(printer_, 0), "(no job)");
}

// A signal while Create-Job is in flight: the run waits for its answer,
// within the request limit, and cancels the job it names; without an
// answer it asks the server for the jobs with its token and cancels them.
// Without a signal, a Create-Job without an answer makes the printer not
// ready, and the next try cancels what the first may have made before it
// makes the job that prints. Where the server then stops, the run says
// that a job with its token may still print, and fails. The relay holds
// the Create-Job request back, or the answer to it.
TEST_F(CupsQueues, SignalDuringCreateJobLeavesNoJob) {
  const std::string expected = captured();
  struct Row {
    const char* what;
    Relay::Mode mode;
    int sig;
    bool stopped;  // the server stops once the signal is taken, until the run has ended
    int status;
    const char* jobs;  // lpstat -W all -o, first words
  } rows[] = {
      {"request held, then let go", Relay::DelayRequest, SIGTERM, false, 128 + SIGTERM, "lj-1"},
      {"answer lost", Relay::DropAnswer, SIGINT, false, 128 + SIGINT, "lj-2"},
      {"answer lost, server stopped", Relay::DropAnswer, SIGTERM, true, 1, "lj-3"},
      {"answer lost, no signal", Relay::DropAnswer, 0, false, 0, "lj-4 lj-5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Relay relay(spooler_->port(), "job-name", row.mode);
    TempDir dir;
    RunOptions opt =
        listOptions(dir, "lpt1", {{"PENDREL_LPT1", "cups:lj"}, {"PENDREL_CUPS_ANSWER", "0.3"}});
    for (auto& kv : opt.env)
      if (kv.first == "CUPS_SERVER") kv.second = "127.0.0.1:" + std::to_string(relay.port());
    std::string got;
    std::thread printer;
    if (!row.sig) printer = std::thread([&] { got = takeJob(printer_, 30000); });
    StartedProgram run(pendrelPath(), {"demo", "list"}, opt);
    ASSERT_TRUE(relay.waitHeld(20000));
    if (row.sig) {
      kill(run.pid(), row.sig);
      EXPECT_TRUE(signalTaken(run.pid()));
      relay.release();
    }
    if (row.stopped) {
      ASSERT_EQ(kill(spooler_->pid(), SIGSTOP), 0);
    }
    RunResult r = run.finish();
    if (row.stopped) kill(spooler_->pid(), SIGCONT);
    if (printer.joinable()) printer.join();
    EXPECT_EQ(r.status, row.status) << r.out;
    RunResult left = spooler_->admin("lpstat", {"-o"});
    if (row.stopped) {
      const std::string said = crlf(
          "\nA job of this run may still print on CUPS queue lj: the CUPS server gave no answer "
          "to the question for it within 0.3 s; its name ends in (pendrel-");
      std::size_t at = r.out.find(said);
      EXPECT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(withoutTokens(r.out.substr(at + said.size() - 10)),
                crlf(", lpq -P lj shows its number, and cancel lj-NUMBER cancels it\n"));
      EXPECT_EQ(left.out.find(std::string(row.jobs) + " "), 0u) << left.out;  // it is there
      EXPECT_EQ(spooler_->admin("cancel", {row.jobs}).status, 0);
    } else {
      EXPECT_EQ(left.out, "");
    }
    std::string ids;  // the first word of each line
    std::istringstream all(jobs());
    for (std::string line; std::getline(all, line);)
      ids += (ids.empty() ? "" : " ") + line.substr(0, line.find(' '));
    EXPECT_NE((" " + ids + " ").find(std::string(" ") + row.jobs + " "), std::string::npos) << ids;
    if (!row.sig) {
      EXPECT_EQ(got, expected);
      EXPECT_NE(r.out.find("CUPS queue lj took the listing as job 5."), std::string::npos) << r.out;
    }
  }
  EXPECT_EQ(takeJob(printer_, 0), "(no job)");
}

// A server that answers HTTP and never an IPP request: the printer is not
// ready within the request limit, and a signal is acted on at once during
// the dialogue. On the standard printer device such a server has no
// default destination: the listing goes where LPT1 goes, within the limit.
TEST(CupsServer, ThatAnswersHttpButNotIppIsNotReady) {
#ifndef PENDREL_WITH_CUPS
  GTEST_SKIP() << "pendrel is built without CUPS support";
#endif
  int listener = listenOn(0, 16);
  ASSERT_GE(listener, 0);
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  // HEAD / gets its answer; anything else is read and never answered.
  std::thread server([&] {
    std::vector<int> open;
    for (;;) {
      std::vector<struct pollfd> fds = {{stop[0], POLLIN, 0}, {listener, POLLIN, 0}};
      for (int fd : open) fds.push_back({fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) break;
      for (std::size_t i = 2; i < fds.size(); i++) {
        if (!fds[i].revents) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0 && std::string(buf, (std::size_t)n).compare(0, 5, "HEAD ") == 0) {
          const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
          if (send(fds[i].fd, answer, sizeof answer - 1, MSG_NOSIGNAL) < 0) n = 0;
        }
        if (n <= 0) {
          close(fds[i].fd);
          open.erase(std::find(open.begin(), open.end(), fds[i].fd));
        }
      }
      if (fds[1].revents & POLLIN) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) open.push_back(fd);
      }
    }
    for (int fd : open) close(fd);
  });
  const std::string address = "127.0.0.1:" + std::to_string(portOf(listener));
  auto run = [&](const TempDir& dir, const std::string& port,
                 std::vector<std::pair<std::string, std::string>> env) {
    writeFile(dir.file("quiltype.pro"), profile(port));
    writeFile(dir.file("demo.prf"), samplePrf());
    RunOptions opt(dir.path(), "");
    opt.noInput = true;
    opt.env = {{"HOME", dir.path()}, {"CUPS_SERVER", address}, {"PENDREL_CUPS_ANSWER", "0.3"}};
    for (auto& kv : env) opt.env.push_back(kv);
    opt.unsetEnv = {"PENDREL_LPT2", "PENDREL_LPT3", "PENDREL_COM1", "PENDREL_COM2",
                    "PENDREL_PRN",  "LPDEST",       "PRINTER"};
    return opt;
  };
  {
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    StartedProgram list(pendrelPath(), {"demo", "list"},
                        run(dir, "lpt1", {{"PENDREL_LPT1", "cups:lj"}}));
    EXPECT_TRUE(list.waitFor("Type CTRL-C"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    kill(list.pid(), SIGTERM);
    auto signalled = std::chrono::steady_clock::now();
    RunResult r = list.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(1));
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_NE(r.out.find(crlf("Device CUPS queue lj: no CUPS server answers at " + address +
                              " (no answer within 0.3 s).\n")),
              std::string::npos)
        << r.out;
  }
  {
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    RunOptions opt = run(dir, "none", {{"PENDREL_LPT1", dir.file("lpt1.out")}});
    RunResult r = runProgram(pendrelPath(), {"demo", "list"}, opt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(readFile(dir.file("lpt1.out")).empty());
  }
  ssize_t woken = write(stop[1], "x", 1);
  (void)woken;
  server.join();
  close(stop[0]);
  close(stop[1]);
  close(listener);
}

#ifndef PENDREL_WITH_CUPS
TEST(CupsSupport, CupsSettingWithoutItIsRefused) {
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), profile("lpt1"));
  writeFile(dir.file("demo.prf"), samplePrf());
  RunOptions opt(dir.path(), "");
  opt.noInput = true;
  opt.env = {{"PENDREL_LPT1", "cups:lj"}};
  RunResult r = runProgram(pendrelPath(), {"demo", "list"}, opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(crlf("\nThe printer setting PENDREL_LPT1=\"cups:lj\" can never work: "
                            "this pendrel was built without CUPS support.\n")),
            std::string::npos)
      << r.out;
}
#endif
}  // namespace
