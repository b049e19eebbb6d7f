// The list mode on real connections: a pseudo-terminal as a serial
// printer, a FIFO as a parallel printer that comes on line late, network
// printers on 127.0.0.1, and the standard printer device. Each must receive
// exactly the bytes the capture file gets.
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
#include <cstdlib>
#include <string>
#include <thread>

#include "pendrel/printer/listing_test_support.h"
#include "tests/harness.h"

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

RunResult listOn(const TempDir& dir, const std::string& model, const std::string& port,
                 const std::vector<std::pair<std::string, std::string>>& env,
                 const std::string& prf = samplePrf()) {
  writeFile(dir.file("quiltype.pro"), profile(model, port));
  writeFile(dir.file("demo.prf"), prf);
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  opt.env = env;
  opt.unsetEnv = {"PENDREL_LPT1", "PENDREL_LPT2", "PENDREL_LPT3", "PENDREL_COM1",
                  "PENDREL_COM2", "PENDREL_PRN"};
  opt.timeoutSeconds = 30;
  return runProgram(pendrelPath(), {"demo", "list"}, opt);
}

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

std::string notReady(const std::string& where) {
  return "\nThe printer on " + where + " is not ready.\n"
         "Printing will continue automatically when it is ready.\n"
         "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n"
         "Resuming printing.\n";
}

const std::string kConsoleListing = std::string(kPrinting) + "Device test\n\n";

// Reads fd until the writer is gone and `done` is set, for at most 30 s.
std::string drain(int fd, const std::atomic<bool>& done) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, 100);
    if (r > 0) {
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, n);
        continue;
      }
      if (n == 0 || errno != EAGAIN) {
        if (done) break;
        usleep(50 * 1000);  // no writer yet
      }
    } else if (done) {
      break;
    }
  }
  return got;
}

TEST(Devices, SerialPseudoTerminalGetsTheBytesUnchanged) {
  std::string expected = captured("canon");
  ASSERT_NE(expected.find("\x1b(\n"), std::string::npos);

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  // Held open so the master never sees a hang-up; its settings are the
  // defaults, output processing on.
  int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keep, 0);
  struct termios tio;
  ASSERT_EQ(tcgetattr(keep, &tio), 0);
  tio.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(keep, TCSANOW, &tio), 0);
  struct termios before = tio;

  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] { got = drain(master, done); });
  TempDir dir;
  RunResult r = listOn(dir, "canon", "com2", {{"PENDREL_COM2", slave}});
  done = true;
  reader.join();

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing));
  EXPECT_EQ(got, expected);
  ASSERT_EQ(tcgetattr(keep, &tio), 0);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_cflag, before.c_cflag);  // speed and framing left alone
  EXPECT_EQ(cfgetospeed(&tio), cfgetospeed(&before));
  EXPECT_EQ(tio.c_iflag, before.c_iflag);
  close(keep);
  close(master);
}

TEST(Devices, ParallelFifoThatGetsItsReaderLate) {
  std::string expected = captured("laserjetii");
  TempDir dir;
  std::string fifo = dir.file("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    got = drain(fd, done);
    close(fd);
  });
  RunResult r = listOn(dir, "laserjetii", "lpt3", {{"PENDREL_LPT3", fifo}});
  done = true;
  reader.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(std::string(kPrinting) + "Device test\n\n" + notReady("parallel port LPT3")));
  EXPECT_EQ(got, expected);
}

TEST(Devices, PrinterThatStopsTakingBytesForAWhile) {
  std::vector<TestFont> fonts;
  for (int i = 0; i < 100; i++) fonts.push_back({"A font with a longer name", 50, 0, 0, 30, 0, "s", "", {}});
  std::string prf = prfFile(2, "Device test", fonts, {});
  std::string expected = captured("laserjetii", prf);
  TempDir dir;
  std::string fifo = dir.file("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GT(fcntl(fd, F_SETPIPE_SZ, 4096), 0);
  ASSERT_GT(expected.size(), 4096u * 2);  // the pipe fills up
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    got = drain(fd, done);
  });
  RunResult r = listOn(dir, "laserjetii", "lpt1", {{"PENDREL_LPT1", fifo}}, prf);
  done = true;
  reader.join();
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(std::string(kPrinting) + "Device test\n\n" + notReady("parallel port LPT1")));
  EXPECT_EQ(got, expected);
}

// A listener on 127.0.0.1; port 0 takes any free port.
int listenOn(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (bind(fd, (struct sockaddr*)&a, sizeof a) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int portOf(int fd) {
  struct sockaddr_in a = {};
  socklen_t len = sizeof a;
  getsockname(fd, (struct sockaddr*)&a, &len);
  return ntohs(a.sin_port);
}

// Accepts one connection (within 20 s) and reads it to its end.
std::string serveOnce(int listener, const std::atomic<bool>& done) {
  struct pollfd p = {listener, POLLIN, 0};
  if (poll(&p, 1, 20000) != 1) return "(no connection)";
  int fd = accept(listener, nullptr, nullptr);
  fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string got = drain(fd, done);
  close(fd);
  return got;
}

TEST(Devices, NetworkPrinter) {
  std::string expected = captured("laserjet");
  // An address, and a name from /etc/hosts.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    int listener = listenOn(0);
    ASSERT_GE(listener, 0);
    std::string target = std::string("socket://") + host + ":" + std::to_string(portOf(listener));
    std::atomic<bool> done{false};
    std::string got;
    std::thread server([&] { got = serveOnce(listener, done); });
    TempDir dir;
    RunResult r = listOn(dir, "laserjet", "lpt2", {{"PENDREL_LPT2", target}});
    done = true;
    server.join();
    close(listener);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listConsole(r.out), crlf(kConsoleListing));
    EXPECT_EQ(got, expected);
  }
}

TEST(Devices, NetworkPrinterThatStartsLate) {
  std::string expected = captured("canon2");
  int probe = listenOn(0);
  ASSERT_GE(probe, 0);
  int port = portOf(probe);
  close(probe);  // nothing listens there until the server starts
  std::atomic<bool> done{false};
  std::string got;
  std::thread server([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    int listener = listenOn(port);
    got = listener < 0 ? "(port taken)" : serveOnce(listener, done);
    if (listener >= 0) close(listener);
  });
  TempDir dir;
  RunResult r = listOn(dir, "canon2", "com1",
                       {{"PENDREL_COM1", "socket://127.0.0.1:" + std::to_string(port)}});
  done = true;
  server.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(listConsole(r.out),
            crlf(std::string(kPrinting) + "Device test\n\n" + notReady("serial port COM1")));
  EXPECT_EQ(got, expected);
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
  {
    TempDir dir;  // a failed write is no silent loss
    RunResult r = listOn(dir, "laserjetii", "none", {{"PENDREL_PRN", dir.file("no/such/dir")}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(listConsole(r.out),
              crlf(kConsoleListing + "\nCan't print on the printer device " +
                   dir.file("no/such/dir") + ": No such file or directory.\n"));
  }
}

TEST(Devices, CtrlCDuringTheWaitEndsWithStatus130) {
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), profile("laserjetii", "lpt1"));
  writeFile(dir.file("demo.prf"), samplePrf());
  std::string fifo = dir.file("lp");  // never gets a reader
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    setenv("PENDREL_LPT1", fifo.c_str(), 1);
    execl(pendrelPath().c_str(), "pendrel", "demo", "list", (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  kill(pid, SIGINT);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "still running after Ctrl-C";
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, n);
  close(out[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(text.find(crlf(notReady("parallel port LPT1")).substr(0, 60)), std::string::npos);
  EXPECT_EQ(text.find("Resuming"), std::string::npos);
}
}  // namespace
