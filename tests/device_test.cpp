// The list mode on real connections: a pseudo-terminal as a serial
// printer, FIFOs as parallel printers, network printers on 127.0.0.1 that
// behave well and badly, and the standard printer device. Each must receive
// exactly the bytes the capture file gets, in blocks, or the run must say
// that it did not. The time limits are short, and the printers act on what
// the console shows.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/net.h"
#include "tests/support/prf_builder.h"

namespace {
const char kPrinting[] = "Printing a summary to your printer.  Make sure the printer is online.\n";

// Select and attribute strings with LF, CR and NUL bytes, which a terminal
// with output processing on would change.
std::string samplePrf() {
  return prfFile(2, "Device test",
                 {{"Courier", 50, 0, 0, 30, 0, std::string("\x1b(\n\0s3T", 7), "", {}},
                  {"Times", 42, 1, 0, 0, 0, "\n\r\n", "", widthRun(128, 1)}},
                 {{"Red", 1, "\x1b\n", ""}});
}

std::string profile(const std::string& model, const std::string& port) {
  return "1: " + model + " " + port + ", 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: x, 7: y, 8: z";
}

using Env = std::vector<std::pair<std::string, std::string>>;

// Short limits: a printer is not ready after 0.2 s without progress, and
// the dialogue retries at once.
const Env kFastLimits = {{"PENDREL_ACCEPT", "0.2"}, {"PENDREL_PAUSE", "0.02"},
                         {"PENDREL_RETRY", "0.01"}, {"PENDREL_CONFIRM", "5"}};

// pendrel demo list in dir, with the profile's model and port.
RunOptions listOptions(const TempDir& dir, const std::string& model, const std::string& port,
                       const Env& env, const std::string& prf) {
  writeFile(dir.file("quiltype.pro"), profile(model, port));
  writeFile(dir.file("demo.prf"), prf);
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  opt.env = kFastLimits;
  for (auto& kv : env) opt.env.push_back(kv);
  opt.unsetEnv = {"PENDREL_LPT1", "PENDREL_LPT2", "PENDREL_LPT3", "PENDREL_COM1",
                  "PENDREL_COM2", "PENDREL_PRN"};
  opt.timeoutSeconds = 30;
  return opt;
}

RunResult listOn(const TempDir& dir, const std::string& model, const std::string& port,
                 const Env& env, const std::string& prf = samplePrf()) {
  return runProgram(pendrelPath(), {"demo", "list"}, listOptions(dir, model, port, env, prf));
}

// The same, started: the test acts while it runs.
struct Listing : StartedProgram {
  Listing(const TempDir& dir, const std::string& model, const std::string& port, const Env& env,
          const std::string& prf = samplePrf())
      : StartedProgram(pendrelPath(), {"demo", "list"}, listOptions(dir, model, port, env, prf)) {}
};

// The last line of the not-ready messages, before the wait.
const char kTypeCtrlC[] =
    "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\r\n";

// The printer bytes for the model, from a run on the capture file.
std::string captured(const std::string& model, const std::string& prf = samplePrf()) {
  TempDir dir;
  RunResult r = listOn(dir, model, "file", {}, prf);
  EXPECT_EQ(r.status, 0);
  return readFile(dir.file("quilprn.cap"));
}

std::string listConsole(const std::string& out) {
  std::size_t at = out.find(crlf(kPrinting));
  return at == std::string::npos ? "(no list mode) " + out : out.substr(at);
}

std::string notReady(const std::string& where, const std::string& device,
                     const std::string& reason) {
  return "\nThe printer on " + where + " is not ready.\n" + "Device " + device + ": " + reason +
         ".\n"
         "Printing will continue automatically when it is ready.\n"
         "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n"
         "Resuming printing.\n";
}

const std::string kConsoleListing = std::string(kPrinting) + "Device test\n\n";

// Reads fd until its writer closes it (a FIFO at the end of the job), or
// until `done` is set and nothing more comes (a terminal, which stays
// open); for at most 30 s.
std::string drain(int fd, const std::atomic<bool>& done) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, 50);
    if (r > 0) {
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, n);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;
    } else if (done) {
      break;
    }
  }
  return got;
}

// A listing of many blocks, its select strings with LF, CR and NUL bytes.
std::string manyFontsPrf(std::size_t selectLength = 8) {
  std::string select = std::string("\x1b(\n\0\rs3T", 8) + std::string(selectLength - 8, 'S');
  std::vector<TestFont> fonts;
  for (int i = 0; i < 100; i++) fonts.push_back({"A font with a longer name", 50, 0, 0, 30, 0, select, "", {}});
  return prfFile(2, "Device test", fonts, {});
}

struct Ended {
  RunResult result;
  long writeCalls;  // every write-type call of the process, console included
};

Ended awaitList(Listing& run) {
  Ended e{{std::string(), -1}, -1};
  e.result = run.finish(&e.writeCalls);
  return e;
}

// A pseudo-terminal as a serial printer: its slave side held open, so the
// master never sees a hang-up, with output processing on.
struct SerialPty {
  int master = -1, keep = -1;
  std::string slave;
  struct termios settings = {};
  bool open() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    slave = ptsname(master);
    keep = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (keep < 0 || tcgetattr(keep, &settings) != 0) return false;
    settings.c_oflag |= OPOST | ONLCR;
    return tcsetattr(keep, TCSANOW, &settings) == 0;
  }
  ~SerialPty() {
    if (keep >= 0) close(keep);
    if (master >= 0) close(master);
  }
};

TEST(Devices, SerialPseudoTerminalGetsTheBytesUnchangedInBlocks) {
  std::string expected = captured("canon", manyFontsPrf());
  ASSERT_NE(expected.find(std::string("\x1b(\n\0\r", 5)), std::string::npos);

  SerialPty pty;
  ASSERT_TRUE(pty.open());
  int master = pty.master, keep = pty.keep;
  const std::string& slave = pty.slave;
  struct termios tio;
  struct termios before = pty.settings;

  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] { got = drain(master, done); });
  TempDir dir;
  Listing run(dir, "canon", "com2", {{"PENDREL_COM2", slave}}, manyFontsPrf());
  Ended e = awaitList(run);
  done = true;
  reader.join();

  EXPECT_EQ(e.result.status, 0);
  EXPECT_EQ(listConsole(e.result.out), crlf(kConsoleListing));
  EXPECT_EQ(got, expected);
  EXPECT_GT(e.writeCalls, 0);
  EXPECT_LT(e.writeCalls * 100, (long)expected.size());
  // The settings as they were found: output processing on again, speed
  // and framing never touched.
  ASSERT_EQ(tcgetattr(keep, &tio), 0);
  EXPECT_EQ(tio.c_oflag, before.c_oflag);
  EXPECT_EQ(tio.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetospeed(&tio), cfgetospeed(&before));
  EXPECT_EQ(tio.c_iflag, before.c_iflag);
}

TEST(Devices, ParallelFifoThatGetsItsReaderLate) {
  std::string expected = captured("laserjetii");
  TempDir dir;
  std::string fifo = dir.file("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Listing run(dir, "laserjetii", "lpt3", {{"PENDREL_LPT3", fifo}});
  ASSERT_TRUE(run.waitFor(kTypeCtrlC));  // the printer is switched on now
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] {
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    got = drain(fd, done);
    close(fd);
  });
  RunResult r = run.finish();
  done = true;
  reader.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(kConsoleListing +
                 notReady("parallel port LPT3", fifo, "No such device or address")));
  EXPECT_EQ(got, expected);
}

TEST(Devices, PrinterThatStopsTakingBytesForAWhile) {
  std::string expected = captured("laserjetii", manyFontsPrf());
  TempDir dir;
  std::string fifo = dir.file("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GT(fcntl(fd, F_SETPIPE_SZ, 4096), 0);
  ASSERT_GT(expected.size(), 4096u * 2);  // the pipe fills up
  Listing run(dir, "laserjetii", "lpt1", {{"PENDREL_LPT1", fifo}}, manyFontsPrf());
  ASSERT_TRUE(run.waitFor(kTypeCtrlC));  // the printer takes bytes again
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] { got = drain(fd, done); });
  Ended e = awaitList(run);
  done = true;
  reader.join();
  close(fd);
  EXPECT_EQ(e.result.status, 0);
  EXPECT_EQ(listConsole(e.result.out),
            crlf(kConsoleListing +
                 notReady("parallel port LPT1", fifo, "no byte was taken for 0.2 seconds")));
  EXPECT_EQ(got, expected);
  EXPECT_LT(e.writeCalls * 100, (long)expected.size());
}


// How a network printer takes one job: it accepts (within 20 s), reads up
// to `limit` bytes (-1: to the end of the job), stalling for stallMs once
// it has stallAt, then ends the connection as `end` says. silentMs: it
// reads nothing and closes after that long. The stall and the silence are
// the printer's own behaviour, measured against the program's limits.
enum class PeerEnd {
  Close,     // closes: a FIN, or a reset where bytes are left unread
  ShutDown,  // shuts down its sending side and holds on, reading no more
  Reset,     // resets the connection
};

struct Peer {
  long limit = -1;
  long stallAt = -1;
  int stallMs = 0;
  int silentMs = 0;
  PeerEnd end = PeerEnd::Close;
};

// The printer side; a printer that holds on does so until released is set
// (or 20 s pass).
std::string serve(int listener, const Peer& peer, const std::atomic<bool>* released = nullptr) {
  struct pollfd p = {listener, POLLIN, 0};
  if (poll(&p, 1, 20000) != 1) return "(no connection)";
  int fd = accept(listener, nullptr, nullptr);
  std::string got;
  if (peer.silentMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(peer.silentMs));
  } else {
    char buf[4096];
    long stallAt = peer.stallAt;
    for (;;) {
      if (stallAt >= 0 && (long)got.size() >= stallAt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(peer.stallMs));
        stallAt = -1;
      }
      long want = sizeof buf;
      if (peer.limit >= 0) want = std::min(want, peer.limit - (long)got.size());
      if (stallAt >= 0) want = std::min(want, stallAt - (long)got.size());
      if (want == 0) break;
      ssize_t n = read(fd, buf, want);
      if (n <= 0) break;
      got.append(buf, n);
    }
  }
  if (peer.end == PeerEnd::ShutDown) {
    shutdown(fd, SHUT_WR);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (released && !*released && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (peer.end == PeerEnd::Reset) {
    struct linger now = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  }
  close(fd);
  return got;
}

// The end of a failure message about a network printer: "REASON after X
// of Y bytes were sent (Z acknowledged).", with Y the job's size and Z at
// most X (or left out); empty when it holds, else what is wrong.
std::string checkCounts(const std::string& message, const std::vector<std::string>& reasons,
                        std::size_t jobSize, long leastAcked) {
  std::string why;
  for (const std::string& r : reasons)
    if (message.compare(0, r.size() + 7, r + " after ") == 0) why = r;
  if (why.empty()) return "reason: " + message;
  unsigned long sent = 0, size = 0, acked = 0;
  int used = 0;
  std::string counts = message.substr(why.size());
  if (std::sscanf(counts.c_str(), " after %lu of %lu bytes were sent%n", &sent, &size, &used) != 2)
    return "counts: " + message;
  std::string rest = counts.substr(used);
  bool withAcked = std::sscanf(rest.c_str(), " (%lu acknowledged)", &acked) == 1;
  std::string tail = withAcked ? rest.substr(rest.find(')') + 1) : rest;
  std::string wrong;
  if (size != jobSize) wrong += "size; ";
  if (sent > size) wrong += "more sent than the job; ";
  if (withAcked && acked > sent) wrong += "more acknowledged than sent; ";
  if (withAcked && (long)acked < leastAcked) wrong += "less acknowledged than the printer read; ";
  if (tail != ".\r\n") wrong += "tail; ";
  return wrong.empty() ? "" : wrong + message;
}

TEST(Devices, NetworkPrinters) {
  const std::string prfs[] = {samplePrf(), manyFontsPrf(250)};
  const std::string jobs[] = {captured("laserjet", prfs[0]), captured("laserjet", prfs[1])};
  const std::string closed = "the printer closed the connection";
  const std::string reset = "Connection reset by peer";
  const std::string notConfirmed =
      "the printer did not confirm the end of the job within 0.5 seconds";
  struct Row {
    const char* what;
    bool accepts;
    Peer peer;
    int job;               // 0: a short one, 1: far past the socket buffers
    long received;         // bytes the printer read; -1: the whole job
    int status;
    std::vector<std::string> reasons;  // of a failure; none: the console as below
    std::string tail;      // of the console, after the commentary
  };
  const Row rows[] = {
      {"reads everything", true, {}, 0, -1, 0, {}, ""},
      {"reads everything of a long job", true, {}, 1, -1, 0, {}, ""},
      // The dialogue shows only where the socket buffers cannot hold the
      // rest of the job (stall is the tail's marker for either).
      {"stalls for 0.6 s mid-job", true, {-1, 4096, 600, 0, PeerEnd::Close}, 1, -1, 0, {}, "stall"},
      // Ends its side while much of the job is still to be sent, and holds
      // on: the run ends at once, not when the printer lets go.
      {"shuts down its side after 1000 bytes", true, {1000, -1, 0, 0, PeerEnd::ShutDown}, 1, 1000,
       1, {closed}, ""},
      {"resets after 1000 bytes", true, {1000, -1, 0, 0, PeerEnd::Reset}, 1, 1000, 1, {reset}, ""},
      {"closes at once", true, {0, -1, 0, 0, PeerEnd::Close}, 0, 0, 1, {closed, reset}, ""},
      {"reads nothing and closes after 0.3 s", true, {-1, -1, 0, 300, PeerEnd::Close}, 0, 0, 1,
       {reset}, ""},
      // The system's side of the listener takes the job for it.
      {"never accepts", false, {}, 0, 0, 1, {notConfirmed}, ""},
  };
  std::vector<std::thread> runs;
  std::vector<std::string> reports(sizeof rows / sizeof rows[0]);
  // The rows run side by side: the one that never accepts waits out the
  // whole bound, which is short for it alone.
  for (std::size_t i = 0; i < reports.size(); i++) {
    runs.emplace_back([&, i] {
      const Row& row = rows[i];
      int listener = listenOn(0, 1);
      if (listener < 0) {
        reports[i] = "no listener";
        return;
      }
      // Small buffers on the printer's side, so that a long job fills them.
      int small = 4096;
      setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      std::string target = "socket://127.0.0.1:" + std::to_string(portOf(listener));
      std::string got;
      std::atomic<bool> released{false};
      std::thread server;
      if (row.accepts) server = std::thread([&] { got = serve(listener, row.peer, &released); });
      TempDir dir;
      Env env = {{"PENDREL_LPT2", target}};
      if (!row.accepts) env.push_back({"PENDREL_CONFIRM", "0.5"});
      Listing run(dir, "laserjet", "lpt2", env, prfs[row.job]);
      Ended e = awaitList(run);
      released = true;
      if (server.joinable()) server.join();
      close(listener);
      std::string console = listConsole(e.result.out);
      const std::string& job = jobs[row.job];
      std::string tail = row.tail;
      if (tail == "stall")
        tail = console == crlf(kConsoleListing)
                   ? ""
                   : notReady("parallel port LPT2", target, "no byte was taken for 0.2 seconds");
      std::string report;
      if (e.result.status != row.status) report += "status " + std::to_string(e.result.status) + "; ";
      if (row.reasons.empty()) {
        if (console != crlf(kConsoleListing + tail)) report += "console " + console + "; ";
      } else {
        std::string head = crlf(kConsoleListing + "\nPrinting on " + target + " failed: ");
        std::string wrong =
            console.compare(0, head.size(), head) != 0
                ? "console " + console
                : checkCounts(console.substr(head.size()), row.reasons, job.size(), row.received);
        if (!wrong.empty()) report += wrong + "; ";
      }
      if (got != job.substr(0, row.received < 0 ? job.size() : row.received))
        report += "received " + std::to_string(got.size()) + " of " + std::to_string(job.size()) + "; ";
      reports[i] = report;
    });
  }
  for (std::thread& t : runs) t.join();
  for (std::size_t i = 0; i < reports.size(); i++) EXPECT_EQ(reports[i], "") << rows[i].what;
}

TEST(Devices, NetworkPrinterThatStartsLate) {
  std::string expected = captured("canon2");
  int held = boundOnly();  // nothing listens there until the server starts
  ASSERT_GE(held, 0);
  int port = portOf(held);
  std::string target = "socket://127.0.0.1:" + std::to_string(port);
  TempDir dir;
  Listing run(dir, "canon2", "com1", {{"PENDREL_COM1", target}});
  ASSERT_TRUE(run.waitFor(kTypeCtrlC));  // the printer is switched on now
  std::string got;
  std::thread server([&] {
    got = listen(held, 1) != 0 ? "(listen failed)" : serve(held, Peer());
    close(held);
  });
  RunResult r = run.finish();
  server.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(kConsoleListing + notReady("serial port COM1", target, "Connection refused")));
  EXPECT_EQ(got, expected);
}

TEST(Devices, NetworkPrinterNamedByTheSystemsResolver) {
  // A name that only this test's own hosts file knows, in a mount
  // namespace of its own.
  TempDir dir;
  RunOptions probe(dir.path(), "");
  probe.noInput = true;
  if (runProgram("/usr/bin/unshare", {"-m", "true"}, probe).status != 0)
    GTEST_SKIP() << "no private mount namespace here (unshare -m)";
  std::string expected = captured("laserjet");
  writeFile(dir.file("hosts"), "127.0.0.1 pendrel-test-printer.invalid\n");
  int listener = listenOn(0, 1);
  ASSERT_GE(listener, 0);
  std::string got;
  std::thread server([&] { got = serve(listener, Peer()); });
  writeFile(dir.file("quiltype.pro"), profile("laserjet", "lpt1"));
  writeFile(dir.file("demo.prf"), samplePrf());
  RunOptions opt(dir.path(), "");
  opt.noInput = true;
  opt.env = {{"PENDREL_LPT1",
              "socket://pendrel-test-printer.invalid:" + std::to_string(portOf(listener))}};
  RunResult r = runProgram(
      "/usr/bin/unshare",
      {"-m", "sh", "-c", "mount --bind \"$1\" /etc/hosts && exec \"$2\" demo list", "sh",
       dir.file("hosts"), pendrelPath()},
      opt);
  server.join();
  close(listener);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing));
  EXPECT_EQ(got, expected);
}

TEST(Devices, SettingsThatCanNeverWorkAreReportedAtOnce) {
  struct Row {
    const char* variable;
    const char* port;  // of the profile
    std::string value;
    const char* reason;
  };
  const char* const kNotAName =
      "the host is neither a host name nor an IPv4 address (an IPv6 address goes in brackets)";
  const Row rows[] = {
      {"PENDREL_LPT1", "lpt1", "socket://host with space:9100", kNotAName},
      {"PENDREL_COM1", "com1", "socket:// 127.0.0.1", kNotAName},
      {"PENDREL_PRN", "none", "socket://" + std::string(300, 'h'),
       "the host name is longer than 253 characters"},
      {"PENDREL_LPT1", "lpt1", "socket://127.0.0.1:99999", "the port must be a number from 1 to 65535"},
      {"PENDREL_LPT1", "lpt1", "socket://127.0.0.1:0", "the port must be a number from 1 to 65535"},
      {"PENDREL_LPT2", "lpt2", "socket://printer:9100x", "the port must be a number from 1 to 65535"},
      {"PENDREL_COM1", "com1", "socket://printer:", "the port must be a number from 1 to 65535"},
      {"PENDREL_COM2", "com2", "socket://[::1", "the IPv6 address has no closing ]"},
      {"PENDREL_COM2", "com2", "socket://[::1]9100", "only :PORT may follow the ]"},
      {"PENDREL_LPT3", "lpt3", "socket://", "no host is given"},
      {"PENDREL_LPT3", "lpt3", "socket://:9100", "no host is given"},
      {"PENDREL_LPT1", "lpt1", "", "the value is empty"},
      {"PENDREL_PRN", "none", "", "the value is empty"},
      {"PENDREL_LPT1", "none", "", "the value is empty"},  // the standard device is LPT1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.variable) + "=" + row.value + " for " + row.port);
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    RunResult r = listOn(dir, "laserjet", row.port, {{row.variable, row.value}});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listConsole(r.out),
              crlf(kConsoleListing + "\nThe printer setting " + row.variable + "=\"" + row.value +
                   "\" can never work: " + row.reason + ".\n"));
  }
}

// The printer settings are read by the list mode, which prints, alone: a
// time limit that is no number of seconds is refused there after the
// banner, before anything is read or written, and every other run goes on
// as it does without it.
TEST(Devices, TimeLimitsThatAreNoNumberOfSecondsAreRefusedByTheListingAlone) {
  const std::string seconds = "a number of seconds from 0.001 to 86400.\n";
  const struct {
    const char* variable;
    const char* value;
    std::string must;  // what the value must be
  } rows[] = {
      {"PENDREL_CONFIRM", "30s", seconds},
      {"PENDREL_ACCEPT", "0", seconds},
      {"PENDREL_CUPS_CONNECT", "-1", seconds},
      {"PENDREL_PAUSE", "", seconds},
      {"PENDREL_WAIT", "2.5", "a whole number of seconds from 0 (no limit) to 86400.\n"},
  };
  const std::vector<std::vector<std::string>> others = {
      {"-f", "demo"}, {"-f", "demo", "t"}, {"demo", "check"}, {"demo", "x"}, {"-q", "-f", "demo"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
    TempDir dir;
    RunOptions opt = listOptions(dir, "laserjet", "file", {{row.variable, row.value}}, samplePrf());
    RunResult r = runProgram(pendrelPath(), {"demo", "list"}, opt);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(pendrelBanner("LaserJet file") + "The printer setting " + row.variable +
                          "=\"" + row.value + "\" can never work: the value must be " + row.must));
    EXPECT_FALSE(fileExists(dir.file("quilprn.cap")));
    EXPECT_FALSE(fileExists(dir.file("demo.prt")));
    for (const auto& args : others) {
      SCOPED_TRACE(testing::PrintToString(args));
      TempDir with, without;
      RunOptions set = listOptions(with, "laserjet", "file", {{row.variable, row.value}}, kDemoPrf);
      RunOptions unset = listOptions(without, "laserjet", "file", {}, kDemoPrf);
      writeFile(with.file("demo.prt"), kDemoTokens);
      writeFile(without.file("demo.prt"), kDemoTokens);
      RunResult a = runProgram(pendrelPath(), args, set);
      RunResult b = runProgram(pendrelPath(), args, unset);
      EXPECT_EQ(a.status, b.status);
      EXPECT_EQ(a.out, b.out);
      EXPECT_EQ(readFile(with.file("demo.prf")), readFile(without.file("demo.prf")));
      EXPECT_EQ(readFile(with.file("demo.prt")), readFile(without.file("demo.prt")));
      EXPECT_FALSE(fileExists(with.file("quilprn.cap")));
    }
  }
  // The compile with a wait that only a printer would mind.
  TempDir dir;
  writeFile(dir.file("demo.prt"), kDemoTokens);
  RunOptions wait;
  wait.env = {{"PENDREL_WAIT", "2.5"}};
  RunResult r = runPendrel(dir, {"demo"}, std::nullopt, wait);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir.file("demo.prf")), kDemoPrf);
}

TEST(Devices, StandardPrinterDevice) {
  std::string expected = captured("laserjetii");
  {
    TempDir dir;  // its own device
    RunResult r = listOn(dir, "laserjetii", "prn", {{"PENDREL_PRN", dir.file("prn.out")}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing));
    EXPECT_EQ(readFile(dir.file("prn.out")), expected);
  }
  {
    TempDir dir;  // what LPT1 is
    RunResult r = listOn(dir, "laserjetii", "none", {{"PENDREL_LPT1", dir.file("lpt1.out")}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir.file("lpt1.out")), expected);
  }
  // A failed open is no silent loss; a device node is never created.
  for (std::string device : {std::string("/tmp/no/such/dir"), std::string("/dev/pendrel-lp0x")}) {
    SCOPED_TRACE(device);
    TempDir dir;
    RunResult r = listOn(dir, "laserjetii", "none", {{"PENDREL_PRN", device}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing + "\nCan't print on the printer device " +
                                       device + ": No such file or directory.\n"));
    EXPECT_FALSE(fileExists(device));
  }
}

// The report of check(i) for each of n rows, run side by side: rows that
// each wait seconds take no longer together.
template <typename Check>
std::vector<std::string> sideBySide(std::size_t n, Check check) {
  std::vector<std::string> reports(n);
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < n; i++) runs.emplace_back([&, i] { reports[i] = check(i); });
  for (std::thread& t : runs) t.join();
  return reports;
}

// A script (standard input not a terminal) waits for a printer that never
// becomes ready no longer than PENDREL_WAIT says, on every kind of
// connection; the standard device, which has no dialogue, gives up on a
// write that takes no byte as long.
TEST(Devices, ScriptsGiveUpOnAPrinterThatNeverBecomesReady) {
  int held = boundOnly();  // nothing listens there
  ASSERT_GE(held, 0);
  const std::string refused = "socket://127.0.0.1:" + std::to_string(portOf(held));
  TempDir fifoDir;
  const std::string fifo = fifoDir.file("prn");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // and never reads
  ASSERT_GE(reader, 0);
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  const std::string abandoned = " is still not ready after 2 seconds: printing is abandoned.\n";
  struct Row {
    const char* port;
    const char* variable;
    std::string value;
    std::string message;  // the end of the console
  };
  const Row rows[] = {
      {"lpt1", "PENDREL_LPT1", "/dev/pendrel-no-such-lp",
       "\nThe printer on parallel port LPT1 (/dev/pendrel-no-such-lp)" + abandoned},
      {"com2", "PENDREL_COM2", refused,
       "\nThe printer on serial port COM2 (" + refused + ")" + abandoned},
      {"prn", "PENDREL_PRN", fifo,
       "\nCan't print on the printer device " + fifo + ": no byte was taken for 2 seconds.\n"},
  };
  std::vector<std::string> reports = sideBySide(sizeof rows / sizeof rows[0], [&](std::size_t i) {
    const Row& row = rows[i];
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    RunResult r = listOn(dir, "laserjet", row.port,
                         {{row.variable, row.value}, {"PENDREL_WAIT", "2"}}, manyFontsPrf());
    auto took = std::chrono::steady_clock::now() - start;
    std::string report;
    if (r.status != 1) report += "status " + std::to_string(r.status) + "; ";
    std::string tail = crlf(row.message);
    if (r.out.size() < tail.size() ||
        r.out.compare(r.out.size() - tail.size(), tail.size(), tail) != 0)
      report += "console " + r.out + "; ";
    if (took > std::chrono::seconds(15)) report += "too slow; ";
    return report;
  });
  close(reader);
  close(held);
  for (std::size_t i = 0; i < reports.size(); i++) EXPECT_EQ(reports[i], "") << rows[i].variable;
}

// The bound of a not-ready wait is what it says: counted from the first
// "not ready", with no pause or try that carries the wait past it, and
// named in the message. The printer is a FIFO that takes nothing, so that
// each try waits for the accept limit.
TEST(Devices, NotReadyWaitEndsAtItsBound) {
  struct Row {
    Env env;
    int waitMs;
    const char* bound;
  };
  const Row rows[] = {
      {{{"PENDREL_WAIT", "1"}, {"PENDREL_PAUSE", "1"}, {"PENDREL_ACCEPT", "1"}}, 1000, "a second"},
      {{{"PENDREL_WAIT", "2"}, {"PENDREL_PAUSE", "3"}, {"PENDREL_ACCEPT", "0.6"}}, 2000, "2 seconds"},
      {{{"PENDREL_WAIT", "1"}, {"PENDREL_ACCEPT", "0.7"}}, 1000, "a second"},  // a try past it
  };
  std::vector<std::string> reports = sideBySide(sizeof rows / sizeof rows[0], [&](std::size_t i) {
    const Row& row = rows[i];
    TempDir dir;
    const std::string fifo = dir.file("lp");
    int reader = mkfifo(fifo.c_str(), 0600) == 0 ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (reader < 0 || fcntl(reader, F_SETPIPE_SZ, 4096) <= 0) return std::string("no FIFO");
    Env env = row.env;
    env.push_back({"PENDREL_LPT1", fifo});
    StartedProgram run(pendrelPath(), {"demo", "list"},
                       listOptions(dir, "laserjet", "lpt1", env, manyFontsPrf()));
    std::string report;
    if (!run.waitFor("is not ready.")) report += "never not ready; ";
    auto notReady = std::chrono::steady_clock::now();
    RunResult r = run.finish();
    long tookMs = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - notReady)
                      .count();
    close(reader);
    if (r.status != 1) report += "status " + std::to_string(r.status) + "; ";
    std::string tail =
        crlf("\nThe printer on parallel port LPT1 (" + fifo + ") is still not ready after " +
             row.bound + ": printing is abandoned.\n");
    if (r.out.size() < tail.size() ||
        r.out.compare(r.out.size() - tail.size(), tail.size(), tail) != 0)
      report += "console " + r.out + "; ";
    if (tookMs < row.waitMs - 100 || tookMs > row.waitMs + 400)
      report += "gave up " + std::to_string(tookMs) + " ms after not ready; ";
    return report;
  });
  for (std::size_t i = 0; i < reports.size(); i++) EXPECT_EQ(reports[i], "") << "row " << i;
}

// With the console in a file, each message is there while the run still
// waits.
TEST(Devices, ConsoleInAFileHasEachMessageWhileTheRunWaits) {
  TempDir dir;
  RunOptions opt = listOptions(dir, "laserjetii", "lpt1",
                               {{"PENDREL_LPT1", "/dev/pendrel-no-such-lp"}}, samplePrf());
  StartedProgram run("/bin/sh", {"-c", "exec \"$0\" demo list >console.txt", pendrelPath()}, opt);
  const std::string dialogue =
      crlf(kConsoleListing + "\nThe printer on parallel port LPT1 is not ready.\n");
  std::string shown;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (listConsole(shown).find(kTypeCtrlC) == std::string::npos &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shown = readFile(dir.file("console.txt"));
  }
  std::string state = readFile("/proc/" + std::to_string(run.pid()) + "/stat");
  EXPECT_EQ(state.substr(state.rfind(')') + 2, 1), "S");  // still waiting
  EXPECT_EQ(listConsole(shown).substr(0, dialogue.size()), dialogue);
  EXPECT_NE(listConsole(shown).find(kTypeCtrlC), std::string::npos);
  kill(run.pid(), SIGINT);
  EXPECT_EQ(run.finish().status, 128 + SIGINT);
}

TEST(Devices, CtrlCDuringTheWaitEndsTheRunBySigint) {
  TempDir dir;
  const std::string device = "/dev/pendrel-no-such-lp";  // a mistyped device
  Listing run(dir, "laserjetii", "lpt1", {{"PENDREL_LPT1", device}});
  ASSERT_TRUE(run.waitFor(kTypeCtrlC));
  kill(run.pid(), SIGINT);
  Ended e = awaitList(run);
  EXPECT_EQ(e.result.status, 128 + SIGINT);
  EXPECT_TRUE(e.result.signaled);
  std::string dialogue = crlf(notReady("parallel port LPT1", device, "No such file or directory"));
  dialogue = dialogue.substr(0, dialogue.find("Resuming"));
  EXPECT_EQ(listConsole(e.result.out), crlf(kConsoleListing) + dialogue + "\r\n");
  EXPECT_FALSE(fileExists(device));
}

TEST(Devices, SerialSettingsComeBackAfterCtrlC) {
  SerialPty pty;
  ASSERT_TRUE(pty.open());
  int keep = pty.keep;
  const std::string& slave = pty.slave;
  struct termios tio = pty.settings;
  ASSERT_EQ(tcflow(keep, TCOOFF), 0);  // a printer that never takes a byte
  TempDir dir;
  Listing run(dir, "canon", "com1", {{"PENDREL_COM1", slave}});
  ASSERT_TRUE(run.waitFor(kTypeCtrlC));
  kill(run.pid(), SIGINT);
  Ended e = awaitList(run);
  EXPECT_EQ(e.result.status, 128 + SIGINT);
  EXPECT_TRUE(e.result.signaled);
  EXPECT_NE(e.result.out.find(crlf("The printer on serial port COM1 is not ready.\nDevice " + slave)),
            std::string::npos);
  struct termios after;
  ASSERT_EQ(tcgetattr(keep, &after), 0);
  EXPECT_EQ(after.c_oflag, tio.c_oflag);
}
}  // namespace
