#include "runtime/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "runtime/term.h"
#include "tests/support/exit_trap.h"

namespace {

// An ending signal that came just before a wait ends it at once, whatever
// the wait, and ends the line it cut short.
TEST(EndingSignal, PendingBeforeAWaitEndsItAtOnce) {
  termStart();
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
    ConsoleCapture console;
    raise(SIGTERM);
    auto start = std::chrono::steady_clock::now();
    int status = -1;
    try {
      wait();
    } catch (const ProgramExited& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(console.text(), "\r\n");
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
