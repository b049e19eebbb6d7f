#include "runtime/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/files.h"

namespace {

// The period of 23 does not divide the reader's chunk of 65536 bytes, which leaves 9 over, so
// bytes placed one chunk off show as wrong letters.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; i++) s[i] = (char)('a' + i % 23);
  return s;
}

std::string bytesOf(const Bytes& b) { return std::string((const char*)b.data, b.size); }

ReadAll readNamed(const std::string& name, Bytes* out, std::size_t limit, int* error) {
  Input in;
  EXPECT_TRUE(inputOpen(&in, name.c_str())) << name;
  ReadAll r = inputReadAll(&in, out, limit, error);
  inputClose(&in);
  return r;
}

// Around the limit and across many reads: the whole input, or the first
// limit bytes of a longer one.
TEST(Input, RegularFilesWholeOrCutAtTheLimit) {
  TempDir dir;
  // With 10 bytes and limit 10, a further read finds the end, so the result is complete. With 11
  // bytes the reader gets the one past the limit, cuts size back to 10 and reports tooLong.
  const struct {
    std::size_t size, limit;
    ReadAll result;
  } cases[] = {
      {0, 10, ReadAll::complete},           {10, 10, ReadAll::complete},
      {11, 10, ReadAll::tooLong},           {300000, 1 << 20, ReadAll::complete},
      {300000, 200000, ReadAll::tooLong},   {0, 0, ReadAll::complete},
      {1, 0, ReadAll::tooLong},
  };
  Bytes b;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    const std::string all = pattern(c.size);
    writeFile(dir.file("f"), all);
    int error = 0;
    ASSERT_EQ(readNamed(dir.file("f"), &b, c.limit, &error), c.result);
    EXPECT_EQ(bytesOf(b), all.substr(0, c.limit));
  }
  bytesFree(&b);
}

// A file that grows or shrinks between its opening and its reading is read
// to its real end, not to the size it had when it was opened.
TEST(Input, AFileThatChangedSinceItWasOpened) {
  TempDir dir;
  Bytes b;
  for (std::size_t later : {std::size_t(5000), std::size_t(40), std::size_t(0)}) {
    SCOPED_TRACE(std::to_string(later) + " bytes when read");
    writeFile(dir.file("f"), pattern(1000));
    Input in;
    ASSERT_TRUE(inputOpen(&in, dir.file("f").c_str()));
    writeFile(dir.file("f"), pattern(later));  // the same file, cut and written again
    int error = 0;
    EXPECT_EQ(inputReadAll(&in, &b, 1 << 20, &error), ReadAll::complete);
    EXPECT_EQ(bytesOf(b), pattern(later));
    inputClose(&in);
  }
  bytesFree(&b);
}

// A file whose size says nothing (/proc), and a pipe whose writer comes
// late and writes in pieces: both are read to their real end.
TEST(Input, InputsThatTellNoSize) {
  Bytes b;
  int error = 0;
  ASSERT_EQ(readNamed("/proc/self/status", &b, 1 << 20, &error), ReadAll::complete);
  EXPECT_NE(bytesOf(b).find("Pid:"), std::string::npos);

  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  Input in;
  ASSERT_TRUE(inputOpen(&in, dir.file("fifo").c_str()));  // no writer yet: no wait here
  EXPECT_TRUE(inputMayWait(&in));
  pid_t writer = fork();
  // The child leaves by _exit, so it runs neither the rest of the test nor the destructor of dir.
  if (writer == 0) {
    int fd = open(dir.file("fifo").c_str(), O_WRONLY);
    const std::string big = pattern(100000);
    // By default a Linux pipe holds less than 100000 bytes, so the writer blocks until the reader
    // has taken some, and one read cannot get it all.
    bool ok = write(fd, "first ", 6) == 6 && write(fd, big.data(), big.size()) == (ssize_t)big.size();
    _exit(ok ? 0 : 1);
  }
  ASSERT_EQ(inputReadAll(&in, &b, 1 << 20, &error), ReadAll::complete);
  inputClose(&in);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bytesOf(b), "first " + pattern(100000));
  bytesFree(&b);
}

TEST(Input, FailuresAreToldApart) {
  TempDir dir;
  Input in;
  EXPECT_FALSE(inputOpen(&in, dir.path().c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(inputOpen(&in, dir.file("missing").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(in.fd, -1);

  // A read that fails is no end of the file.
  Bytes b;
  int error = 0;
  // Address 0 of the process is not mapped, so the first read gives EIO.
  EXPECT_EQ(readNamed("/proc/self/mem", &b, 1 << 20, &error), ReadAll::failed);
  EXPECT_EQ(error, EIO);
  bytesFree(&b);
}

TEST(Input, OpenedForUpdateTheFileStaysWhole) {
  TempDir dir;
  writeFile(dir.file("f"), "contents");
  Input in;
  ASSERT_TRUE(inputOpen(&in, dir.file("f").c_str(), true));
  Bytes b;
  int error = 0;
  ASSERT_EQ(inputReadAll(&in, &b, 100, &error), ReadAll::complete);
  EXPECT_EQ(bytesOf(b), "contents");
  // Only the first letter changes, which shows that the descriptor can write and that opening cut
  // nothing.
  EXPECT_EQ(pwrite(in.fd, "C", 1, 0), 1);
  inputClose(&in);
  EXPECT_EQ(readFile(dir.file("f")), "Contents");
  EXPECT_FALSE(inputOpen(&in, dir.file("new").c_str(), true));
  EXPECT_FALSE(fileExists(dir.file("new")));
  bytesFree(&b);
}

}  // namespace
