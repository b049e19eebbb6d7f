#include "runtime/bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "runtime/stream.h"
#include "tests/support/files.h"

namespace {

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; i++) s[i] = (char)('a' + i % 23);
  return s;
}

ReadAll readAll(const std::string& path, Bytes* out, bool mayMap) {
  Stream* s = streamOpen(path.c_str(), "r");
  EXPECT_NE(s, nullptr);
  ReadAll r = streamReadAll(s, out, 1 << 20, mayMap);
  streamClose(s);
  return r;
}

TEST(Bytes, LargeFilesAreMappedWithTheirBytes) {
  TempDir dir;
  const std::string big = pattern(100000), small = pattern(1000);
  writeFile(dir.file("big"), big);
  writeFile(dir.file("small"), small);
  struct Case {
    const char* file;
    bool mayMap, mapped;
    const std::string& bytes;
  } cases[] = {
      {"big", true, true, big},
      {"big", false, false, big},
      {"small", true, false, small},
  };
  Bytes b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(readAll(dir.file(c.file), &b, c.mayMap), ReadAll::complete);
    EXPECT_EQ(b.mapping >= 0, c.mapped);
    EXPECT_EQ(std::string((const char*)b.data, b.size), c.bytes);
    EXPECT_FALSE(bytesChanged(&b));
  }
  bytesFree(&b);
}

TEST(Bytes, AMappedFileThatChangesIsToldApart) {
  TempDir dir;
  const std::string big = pattern(100000);
  Bytes b;

  // Cut short: past the new end the bytes read as zeros, without a SIGBUS.
  writeFile(dir.file("cut"), big);
  ASSERT_EQ(readAll(dir.file("cut"), &b, true), ReadAll::complete);
  ASSERT_GE(b.mapping, 0);
  ASSERT_EQ(truncate(dir.file("cut").c_str(), 10000), 0);
  EXPECT_EQ(b.data[5000], (unsigned char)big[5000]);
  EXPECT_EQ(b.data[50000], 0);
  EXPECT_EQ(b.data[99999], 0);
  EXPECT_TRUE(bytesChanged(&b));

  // Written over, the size the same.
  writeFile(dir.file("written"), big);
  ASSERT_EQ(readAll(dir.file("written"), &b, true), ReadAll::complete);
  ASSERT_GE(b.mapping, 0);
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file("written").c_str(), times, 0), 0);
  EXPECT_TRUE(bytesChanged(&b));
  bytesFree(&b);
}

// Read again, a mapped file shows its bytes as they are then, and a change
// after that is measured from then: unchanged (its mapping serves again),
// written over, or another file.
TEST(Bytes, AFileReadAgainIsSeenAsItIsThen) {
  TempDir dir;
  std::string big = pattern(100000);
  writeFile(dir.file("a"), big);
  writeFile(dir.file("b"), big);
  Bytes b;
  ASSERT_EQ(readAll(dir.file("a"), &b, true), ReadAll::complete);
  ASSERT_EQ(readAll(dir.file("a"), &b, true), ReadAll::complete);
  EXPECT_EQ(std::string((const char*)b.data, b.size), big);
  EXPECT_FALSE(bytesChanged(&b));

  big[7] = '!';
  writeFile(dir.file("a"), big);
  struct timespec times[2] = {{0, UTIME_OMIT}, {54321, 0}};  // even on a coarse clock
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file("a").c_str(), times, 0), 0);
  ASSERT_EQ(readAll(dir.file("a"), &b, true), ReadAll::complete);
  EXPECT_EQ(std::string((const char*)b.data, b.size), big);
  EXPECT_FALSE(bytesChanged(&b));

  ASSERT_EQ(readAll(dir.file("b"), &b, true), ReadAll::complete);
  EXPECT_EQ(b.data[7], 'h');
  EXPECT_FALSE(bytesChanged(&b));
  bytesFree(&b);
}

// A SIGBUS that no mapping explains still ends the program by that signal.
TEST(Bytes, AnyOtherBusErrorEndsTheProgram) {
  TempDir dir;
  writeFile(dir.file("big"), pattern(100000));
  pid_t pid = fork();
  if (pid == 0) {
    Bytes b;
    if (readAll(dir.file("big"), &b, true) != ReadAll::complete || b.mapping < 0) _exit(2);
    raise(SIGBUS);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGBUS);
}

}  // namespace
