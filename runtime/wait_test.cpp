#include "runtime/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "runtime/term.h"

namespace {

// What a child that ran a wait with an ending signal pending showed on its
// console, and how it ended.
struct Ended {
  int status = -1;  // as waitpid gives it
  std::string console;
};

Ended waitInChild(const std::function<void()>& wait) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    termStart();
    termSetOutput(fdopen(out[1], "w"));
    raise(SIGTERM);
    wait();
    _exit(99);
  }
  close(out[1]);
  Ended e;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) e.console.append(buf, (std::size_t)n);
  close(out[0]);
  waitpid(pid, &e.status, 0);
  return e;
}

// An ending signal that came just before a wait ends it at once, whatever
// the wait, and ends the line it cut short: the program ends through its
// exit path, by the signal.
TEST(EndingSignal, PendingBeforeAWaitEndsItAtOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  unsigned char byte;
  short events;
  const std::function<void()> waits[] = {
      [] { waitPause(10000); },
      [&] { waitPoll(fds[0], POLLIN, -1, &events); },
      [&] { waitRead(fds[0], &byte, 1, true); },
  };
  for (const auto& wait : waits) {
    auto start = std::chrono::steady_clock::now();
    Ended e = waitInChild(wait);
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(e.console, "\r\n");
  }
  close(fds[0]);
  close(fds[1]);
}

// Into a non-blocking pipe that is read slowly, every byte arrives once.
TEST(BreakableTransfer, SlowReaderGetsEveryByte) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::string bytes;
  for (int i = 0; i < 300000; i++) bytes += (char)(i * 7 % 251);
  std::string got;
  std::thread reader([&] {
    char buf[3000];
    long n;
    while ((n = waitRead(fds[0], buf, sizeof buf, true)) > 0) {
      got.append(buf, (std::size_t)n);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  EXPECT_TRUE(waitWriteAll(fds[1], bytes.data(), bytes.size(), true));
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got, bytes);
}

}  // namespace
