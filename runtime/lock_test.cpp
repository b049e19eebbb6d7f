#include "runtime/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

// What the wait said, and a lock it gives back when it begins: the other
// run that finishes its write.
std::vector<std::string> said;
int releasedWhenWaiting = -1;

void sayWaiting(const char* name) {
  said.push_back(name);
  if (releasedWhenWaiting >= 0) close(releasedWhenWaiting);
  releasedWhenWaiting = -1;
}

int openOf(const std::string& path) { return open(path.c_str(), O_RDWR | O_CLOEXEC); }

// Shared locks go together and take no wait; an exclusive one waits for
// them, says so once, and gives up at its bound; a lock given back during
// the wait is taken.
TEST(Lock, SharedLocksGoTogetherAnExclusiveOneWaits) {
  TempDir dir;
  writeFile(dir.file("f"), "x");
  int reader = openOf(dir.file("f")), other = openOf(dir.file("f")), writer = openOf(dir.file("f"));
  said.clear();
  const LockWait bounded{50, "f", sayWaiting};
  ASSERT_TRUE(lockTake(reader, LockKind::kShared, bounded));
  ASSERT_TRUE(lockTake(other, LockKind::kShared, bounded));
  EXPECT_TRUE(said.empty());

  auto start = std::chrono::steady_clock::now();
  errno = 0;
  EXPECT_FALSE(lockTake(writer, LockKind::kExclusive, bounded));
  EXPECT_EQ(errno, EWOULDBLOCK);
  // By a clock of whole milliseconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(said, std::vector<std::string>{"f"});

  close(reader);
  releasedWhenWaiting = other;
  said.clear();
  EXPECT_TRUE(lockTake(writer, LockKind::kExclusive, LockWait{0, "f", sayWaiting}));
  EXPECT_EQ(said, std::vector<std::string>{"f"});
  // Now the readers wait for the writer.
  int late = openOf(dir.file("f"));
  EXPECT_FALSE(lockTake(late, LockKind::kShared, LockWait{1, "f", nullptr}));
  close(late);
  close(writer);
}

}  // namespace
