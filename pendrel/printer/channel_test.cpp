#include "pendrel/printer/channel.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "pendrel/settings/settings.h"
#include "runtime/term.h"
#include "tests/support/console_capture.h"
#include "tests/support/files.h"
#include "tests/support/net.h"
#include "tests/support/sink_printer.h"
#include "tests/support/text.h"

namespace {
TEST(Channel, LineFeedsGetACarriageReturnAndNulEndsFormattedText) {
  SinkPrinter printer;
  prPrintf(printer, "A\nB");
  EXPECT_EQ(printer.take(), "\x41\x0d\x0a\x42");
  prPuts(printer, "x\r\ny\n\n");
  EXPECT_EQ(printer.take(), "x\r\r\ny\r\n\r\n");
  prPrintf(printer, "a%cb", 0);
  EXPECT_EQ(printer.take(), "a");
  prPutc(printer, 0x0A);
  prPutc(printer, 0);
  prPutc(printer, 0x1FF);  // the low byte
  EXPECT_EQ(printer.take(), std::string("\n\0\xff", 3));
}

TEST(Channel, LongFormattedTextIsNotCut) {
  SinkPrinter printer;
  std::string name(300, 'n');
  prPrintf(printer, ".prf file: %s  (", name.c_str());
  EXPECT_EQ(printer.take(), ".prf file: " + name + "  (");
}

TEST(Channel, CaptureFileGetsExactlyThePrinterBytes) {
  SinkPrinter printer(0x115, 1);
  std::remove("quilprn.cap");
  ASSERT_TRUE(prOpenCapture(printer));  // in the test's working directory
  prPrintf(printer, "A\nB");
  prPutc(printer, 0x0A);
  prPutc(printer, 0x00);
  prPutc(printer, 0x9B);
  EXPECT_EQ(readFile("quilprn.cap"), "");  // the job goes whole, at its end
  EXPECT_TRUE(prFinish(printer));
  EXPECT_EQ(printer.take(), "");  // delivered, not kept
  EXPECT_EQ(readFile("quilprn.cap"), std::string("A\r\nB\n\0\x9b", 7));
  std::remove("quilprn.cap");
}

TEST(Channel, CaptureConnectionWithoutAFileEndsTheRun) {
  SinkPrinter printer(0x115, 1);
  ConsoleCapture console;
  prPutc(printer, 'x');
  EXPECT_FALSE(prFinish(printer));
  EXPECT_EQ(console.text(), "\r\nThe capture file is not open: nothing can be printed.\r\n");
}

// The console of a delivery test, read through a pipe as it comes, so that
// the thread that plays the printer can act when a message shows.
class WatchedConsole {
 public:
  WatchedConsole() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    from_ = fds[0];
    out_ = fdopen(fds[1], "w");
    termSetOutput(out_);
    reader_ = std::thread([this] {
      char buf[4096];
      for (ssize_t n; (n = read(from_, buf, sizeof buf)) > 0;) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.append(buf, (std::size_t)n);
        changed_.notify_all();
      }
    });
  }
  ~WatchedConsole() { text(); }
  WatchedConsole(const WatchedConsole&) = delete;
  WatchedConsole& operator=(const WatchedConsole&) = delete;

  // Waits until the console has shown text `times` times.
  bool waitFor(const std::string& text, int times = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      int n = 0;
      for (std::size_t at = seen_.find(text); at != std::string::npos;
           at = seen_.find(text, at + 1))
        n++;
      return n >= times;
    });
  }

  // Everything shown; the console is closed.
  std::string text() {
    if (out_) {
      termSetOutput(nullptr);
      std::fclose(out_);
      out_ = nullptr;
      reader_.join();
      close(from_);
    }
    return seen_;
  }

 private:
  int from_ = -1;
  std::FILE* out_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string seen_;
};

const char kTypeCtrlC[] = "Type CTRL-C";

std::string dialogue(const std::string& where, const std::string& device,
                     const std::string& reason) {
  return "\nThe printer on " + where + " is not ready.\n" + "Device " + device + ": " + reason +
         ".\n"
         "Printing will continue automatically when it is ready.\n"
         "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n"
         "Resuming printing.\n";
}

// A job of `blocks` blocks and a few bytes more, with every byte value.
std::string jobBytes(std::size_t blocks) {
  std::string job;
  for (std::size_t i = 0; i < blocks * kPrBlockBytes + 10; i++) job += (char)(i * 7 % 256);
  return job;
}

void print(Printer* p, const std::string& job) {
  prWrite(p, (const unsigned char*)job.data(), job.size());
}

// Delivers the job; the exit status it ends the run with, or -1.
int finish(Printer* p) { return prFinish(p) ? -1 : 1; }

// Reads fd to its end (all writers gone), or for at most 20 s.
std::string drain(int fd, std::size_t atMost = std::string::npos) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.size() < atMost && std::chrono::steady_clock::now() < end) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[1000];
    ssize_t n = read(fd, buf, std::min(sizeof buf, atMost - got.size()));
    if (n == 0 || (n < 0 && errno != EAGAIN)) break;
    if (n > 0) got.append(buf, (std::size_t)n);
  }
  return got;
}

// The write calls of this process so far, or -1 where they cannot be
// counted (a sanitizer's runtime makes write calls of its own).
long writeCalls() {
#ifdef __SANITIZE_ADDRESS__
  return -1;
#endif
  std::ifstream io("/proc/self/io");
  for (std::string word; io >> word;)
    if (word == "syscw:") {
      long n = -1;
      io >> n;
      return n;
    }
  return -1;
}

// Delivery to real connections, named by the environment as a user names
// them, with short time limits.
class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVariables) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : kVariables) unsetenv(v);
  }

  std::string fifo(const std::string& name) {
    std::string path = dir_.file(name);
    if (mkfifo(path.c_str(), 0600) != 0) std::abort();
    return path;
  }

  static constexpr const char* kVariables[] = {"PENDREL_LPT1", "PENDREL_LPT2", "PENDREL_LPT3",
                                               "PENDREL_COM1", "PENDREL_COM2", "PENDREL_COM3",
                                               "PENDREL_PRN"};
  TempDir dir_;
  TimeLimits timeLimits = {500, 500, 200, 20, 10, 1, 500, 500, 0};  // the printers' limits
};

TEST_F(Delivery, NothingGoesBeforeTheEndThenTheJobInBlocks) {
  std::string file = dir_.file("printer");
  writeFile(file, "earlier job\n");
  setenv("PENDREL_LPT2", file.c_str(), 1);
  SinkPrinter printer(0x115, 0x81, timeLimits);
  WatchedConsole console;
  std::string job = jobBytes(2);
  print(printer, job);
  EXPECT_EQ(readFile(file), "earlier job\n");
  long before = writeCalls();
  EXPECT_EQ(finish(printer), -1);
  if (before >= 0) {
    EXPECT_EQ(writeCalls() - before, 3);  // two blocks and the rest
  }
  EXPECT_EQ(readFile(file), "earlier job\n" + job);
  EXPECT_EQ(console.text(), "");
}

TEST_F(Delivery, NotReadyDialogueOffersTheSameBytesUntilTheyGo) {
  struct Row {
    int port;
    const char* variable;
    const char* where;
  };
  const Row rows[] = {
      {0x80, "PENDREL_LPT1", "parallel port LPT1"},
      {0x82, "PENDREL_LPT3", "parallel port LPT3"},
      {0x40, "PENDREL_COM1", "serial port COM1"},
      {0x41, "PENDREL_COM2", "serial port COM2"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    std::string path = fifo(r.variable);
    setenv(r.variable, path.c_str(), 1);
    SinkPrinter printer(0x115, r.port, timeLimits);
    WatchedConsole console;
    std::string job = jobBytes(3);
    print(printer, job);
    std::string got;
    // The printer is switched on once the dialogue shows.
    std::thread late([&] {
      if (!console.waitFor(kTypeCtrlC)) return;
      int fd = open(path.c_str(), O_RDONLY);
      got = drain(fd);
      close(fd);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(finish(printer), -1);
    auto took = std::chrono::steady_clock::now() - start;
    late.join();
    EXPECT_EQ(got, job);
    EXPECT_EQ(console.text(), crlf(dialogue(r.where, path, "No such device or address")));
    EXPECT_GE(took, std::chrono::milliseconds(timeLimits.pauseMs));
  }
}

// A printer that stops taking bytes, twice: each stall gets the whole
// dialogue, naming the limit in force, and no byte is lost or sent twice.
TEST_F(Delivery, EveryStallGetsTheWholeDialogue) {
  std::string path = fifo("lp");
  setenv("PENDREL_LPT1", path.c_str(), 1);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fcntl(fd, F_SETPIPE_SZ, (int)kPrBlockBytes), (int)kPrBlockBytes);
  SinkPrinter printer(0x115, 0x80, timeLimits);
  WatchedConsole console;
  std::string job = jobBytes(4);
  print(printer, job);
  std::string got;
  std::thread reader([&] {
    if (!console.waitFor(kTypeCtrlC)) return;
    got = drain(fd, kPrBlockBytes);  // one block, then a stall again
    if (!console.waitFor(kTypeCtrlC, 2)) return;
    got += drain(fd);
  });
  EXPECT_EQ(finish(printer), -1);
  reader.join();
  close(fd);
  EXPECT_EQ(got, job);
  std::string stall = dialogue("parallel port LPT1", path, "no byte was taken for 0.2 seconds");
  EXPECT_EQ(console.text(), crlf(stall + stall));
}

// Short writes into a small pipe that is read in small pieces.
TEST_F(Delivery, ShortWritesIntoASmallPipeLoseNothing) {
  timeLimits.acceptMs = 5000;  // the reader never stops
  std::string path = fifo("lp");
  setenv("PENDREL_COM2", path.c_str(), 1);
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GT(fcntl(fd, F_SETPIPE_SZ, (int)kPrBlockBytes), 0);
  SinkPrinter printer(0x115, 0x41, timeLimits);
  WatchedConsole console;
  std::string job = jobBytes(20);
  print(printer, job);
  std::string got;
  std::thread reader([&] { got = drain(fd); });
  EXPECT_EQ(finish(printer), -1);
  reader.join();
  close(fd);
  EXPECT_EQ(got, job);
  EXPECT_EQ(console.text(), "");
}

// A reader that goes away: what the system held for it is gone with it,
// the rest goes to the next reader, and nothing is sent twice.
TEST_F(Delivery, ReaderThatGoesAwayIsNotReady) {
  std::string path = fifo("lp");
  setenv("PENDREL_LPT3", path.c_str(), 1);
  int first = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(first, 0);
  ASSERT_EQ(fcntl(first, F_SETPIPE_SZ, (int)kPrBlockBytes), (int)kPrBlockBytes);
  SinkPrinter printer(0x115, 0x82, timeLimits);
  WatchedConsole console;
  std::string job = jobBytes(3);
  print(printer, job);
  std::string got;
  std::thread readers([&] {
    struct pollfd p = {first, POLLIN, 0};
    poll(&p, 1, 20000);  // the first block is in the pipe
    close(first);
    if (!console.waitFor(kTypeCtrlC)) return;
    int second = open(path.c_str(), O_RDONLY);
    got = drain(second);
    close(second);
  });
  EXPECT_EQ(finish(printer), -1);
  readers.join();
  EXPECT_EQ(got, job.substr(kPrBlockBytes));
  EXPECT_EQ(console.text(), crlf(dialogue("parallel port LPT3", path, "Broken pipe")));
}

// A serial printer on a pseudo-terminal with output processing on: every
// byte arrives unchanged, and the settings are as they were afterwards.
TEST_F(Delivery, SerialTerminalGetsTheBytesUnchanged) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);  // no hang-up between runs
  ASSERT_GE(keep, 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(keep, &before), 0);
  before.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(keep, TCSANOW, &before), 0);
  setenv("PENDREL_COM3", slave.c_str(), 1);
  SinkPrinter printer(0x115, 0x42, timeLimits);
  WatchedConsole console;
  // Bytes that output processing would change, as select strings carry them.
  std::string job = std::string("\x1b(\n\0\rs3T\n\n", 10) + jobBytes(3);
  print(printer, job);
  std::string got;
  std::thread reader([&] { got = drain(master, job.size()); });
  EXPECT_EQ(finish(printer), -1);
  reader.join();
  EXPECT_EQ(got, job);
  struct termios after;
  ASSERT_EQ(tcgetattr(keep, &after), 0);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(console.text(), "");
  close(keep);
  close(master);
}

// A network printer takes the whole job and closes its side; one that is
// not listening yet is not ready until it is.
TEST_F(Delivery, NetworkPrinter) {
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "starts late" : "listening");
    int listener = listenOn(0, 1);
    ASSERT_GE(listener, 0);
    int port = portOf(listener);
    if (late) close(listener);
    std::string target = "socket://127.0.0.1:" + std::to_string(port);
    setenv("PENDREL_LPT2", target.c_str(), 1);
    SinkPrinter printer(0x115, 0x81, timeLimits);
    WatchedConsole console;
    std::string job = jobBytes(3);
    print(printer, job);
    std::string got;
    std::thread server([&] {
      if (late) {
        if (!console.waitFor(kTypeCtrlC)) return;
        listener = listenOn(port, 1);
        if (listener < 0) return;
      }
      int fd = accept(listener, nullptr, nullptr);
      got = drain(fd);
      close(fd);
    });
    EXPECT_EQ(finish(printer), -1);
    server.join();
    close(listener);
    EXPECT_EQ(got, job);
    EXPECT_EQ(console.text(),
              late ? crlf(dialogue("parallel port LPT2", target, "Connection refused")) : "");
  }
}

TEST_F(Delivery, FailuresNoWaitMendsEndTheRun) {
  struct Row {
    const char* what;
    int port;
    const char* variable;
    const char* value;  // %d: the port of a listener
    int printerReads;   // -1: it never accepts
    std::string message;  // its start, for a lost connection
  };
  const std::string big = std::to_string(jobBytes(1).size());
  const Row rows[] = {
      {"setting that can never work", 0x80, "PENDREL_LPT1", "socket://:9100", 0,
       "\nThe printer setting PENDREL_LPT1=\"socket://:9100\" can never work: no host is given.\n"},
      // It leaves bytes unread: its end is a reset.
      {"connection lost during the job", 0x40, "PENDREL_COM1", "socket://127.0.0.1:%d", 100,
       "\nPrinting on socket://127.0.0.1:%d failed: Connection reset by peer after "},
      // The system's side of the listener acknowledges every byte.
      {"end of the job not confirmed", 0x81, "PENDREL_LPT2", "socket://127.0.0.1:%d", -1,
       "\nPrinting on socket://127.0.0.1:%d failed: the printer did not confirm the end of the "
       "job within 0.5 seconds after " + big + " of " + big + " bytes were sent (" + big +
       " acknowledged).\n"},
      // Every other value is the standard device, which reports no status.
      {"standard device", 0, "PENDREL_PRN", "/dev/pendrel-no-such-printer", 0,
       "\nCan't print on the printer device /dev/pendrel-no-such-printer: No such file or "
       "directory.\n"},
      {"standard device, port 2", 2, "PENDREL_PRN", "/dev/pendrel-no-such-printer", 0,
       "\nCan't print on the printer device /dev/pendrel-no-such-printer: No such file or "
       "directory.\n"},
      {"standard device, port 0x20", 0x20, "PENDREL_PRN", "/dev/pendrel-no-such-printer", 0,
       "\nCan't print on the printer device /dev/pendrel-no-such-printer: No such file or "
       "directory.\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    int listener = listenOn(0, 1);
    ASSERT_GE(listener, 0);
    const std::string port = std::to_string(portOf(listener));
    auto fill = [&](std::string text) {
      std::size_t at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, port);
      return text;
    };
    setenv(r.variable, fill(r.value).c_str(), 1);
    std::thread printerSide([&] {
      if (r.printerReads <= 0) return;
      int fd = accept(listener, nullptr, nullptr);
      drain(fd, (std::size_t)r.printerReads);
      close(fd);
    });
    SinkPrinter printer(0x115, r.port, timeLimits);
    WatchedConsole console;
    // The lost connection's job is far more than the sockets hold.
    print(printer, r.printerReads > 0 ? jobBytes(4096) : jobBytes(1));
    EXPECT_EQ(finish(printer), 1);
    printerSide.join();
    close(listener);
    std::string message = crlf(fill(r.message));
    std::string shown = console.text();
    EXPECT_EQ(r.printerReads > 0 ? shown.substr(0, message.size()) : shown, message);
  }
}
}  // namespace
