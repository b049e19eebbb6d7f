#include "runtime/term.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "tests/support/console_capture.h"

namespace {

std::string written(void (*write)(const void*, std::size_t), const std::string& text) {
  ConsoleCapture capture;
  write(text.data(), text.size());
  return capture.text();
}

// Texts of line feeds, CRs before them or not, and other bytes, short and
// longer than the held output: the same bytes out straight and a piece at
// a time.
TEST(TermWriteLines, StraightAsAPieceAtATime) {
  std::mt19937 random(3112);
  for (int round = 0; round < 2000; round++) {
    std::size_t n = round % 100 == 0 ? 40000 + random() % 40000 : random() % 300;
    std::string text(n, 'a');
    for (char& c : text) c = "ab\n\r\r\n x\x1b"[random() % 10];
    ASSERT_EQ(written(termWriteLines, text), written(termWriteLinesPlain, text)) << round;
  }
  // Lines after lines: the held output fills and goes out on the way.
  ConsoleCapture straight;
  std::string line(199, 'y');
  line += '\n';
  for (int i = 0; i < 500; i++) termWriteLines(line.data(), line.size());
  std::string out = straight.text();
  ASSERT_EQ(out.size(), 500u * 201);
  for (std::size_t i = 0; i < 500; i++)
    ASSERT_EQ(out.substr(201 * i, 201), std::string(199, 'y') + "\r\n") << i;
}

// A crash writes out what the console holds before the program ends.
TEST(TermWriteLines, ACrashWritesOutWhatIsHeld) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    termStart();
    termSetOutput(fdopen(fds[1], "w"));
    termWriteLines("held\n", 5);
    raise(SIGSEGV);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, (std::size_t)n);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  EXPECT_EQ(out, "held\r\n");
}

}  // namespace

