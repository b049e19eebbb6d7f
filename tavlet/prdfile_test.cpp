// Which names open, a row per kind of file; the one write of the word on
// memory files.
#include "tavlet/prdfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "runtime/signals.h"
#include "tests/support/files.h"
#include "tests/support/prd_image.h"

namespace {

TEST(TavletPrdFile, OpensOnlyARegularFileNamedPrd) {
  TempDir dir;
  for (const char* f : {"x.prd", "x.PRD", "x.Prd", "x.dat", "xprd", ".prd"})
    writeFile(dir.file(f), workedPrd().bytes);
  ASSERT_EQ(mkdir(dir.file("d.prd").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("f.prd").c_str(), 0644), 0);
  ASSERT_EQ(symlink("x.prd", dir.file("l.prd").c_str()), 0);
  ASSERT_EQ(symlink("d.prd", dir.file("ld.prd").c_str()), 0);
  ASSERT_EQ(symlink("none", dir.file("dangling.prd").c_str()), 0);
  ASSERT_EQ(symlink("x.dat", dir.file("to-dat.prd").c_str()), 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const struct {
    std::string name;
    PrdOpen result;
    int error;
  } rows[] = {
      {"x.prd", PrdOpen::opened, 0},
      {"x.PRD", PrdOpen::opened, 0},
      {"x.Prd", PrdOpen::opened, 0},
      {".prd", PrdOpen::opened, 0},
      {"./x.prd", PrdOpen::opened, 0},
      {"l.prd", PrdOpen::opened, 0},       // the link's name counts, and the file it names
      {"to-dat.prd", PrdOpen::opened, 0},  // likewise
      {"x.dat", PrdOpen::notPrd, 0},
      {"xprd", PrdOpen::notPrd, 0},
      {"x.prd ", PrdOpen::notPrd, 0},
      {"", PrdOpen::notPrd, 0},
      {"x.dat/.prd", PrdOpen::cannotOpen, ENOTDIR},
      {"d.prd", PrdOpen::notPrd, 0},
      {"ld.prd", PrdOpen::notPrd, 0},
      {"f.prd", PrdOpen::notPrd, 0},  // no wait for a writer: never opened
      {"none.prd", PrdOpen::cannotOpen, ENOENT},
      {"dangling.prd", PrdOpen::cannotOpen, ENOENT},
      {std::string("x.prd\0.prd", 10), PrdOpen::cannotOpen, EINVAL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Input file;
    int error = 0;
    EXPECT_EQ((int)prdOpen(row.name.c_str(), row.name.size(), &file, &error), (int)row.result);
    if (row.result == PrdOpen::cannotOpen) {
      EXPECT_EQ(error, row.error);
    }
    EXPECT_EQ(file.fd >= 0, row.result == PrdOpen::opened);
    if (file.fd >= 0) {
      EXPECT_TRUE(S_ISREG(file.info.st_mode));
      EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_ACCMODE, O_RDWR);
      inputClose(&file);
    }
  }
  ASSERT_EQ(chdir("/"), 0);
}

// A memory file holding the worked example, with seals added.
int memoryFile(const std::string& bytes, int seals) {
  int fd = memfd_create("prd", MFD_ALLOW_SEALING);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size() ||
      fcntl(fd, F_ADD_SEALS, seals) != 0)
    return -1;
  return fd;
}

std::string contents(int fd) {
  std::string all(lseek(fd, 0, SEEK_END), '\0');
  return pread(fd, &all[0], all.size(), 0) == (ssize_t)all.size() ? all : "";
}

TEST(TavletPrdFile, WritesTheWordWholeOrNotAtAll) {
  signalsStart();
  const std::string old = workedPrd(0x1234).bytes;
  std::string changed = old;
  changed[0xDA] = (char)0x80;
  changed[0xDB] = 0x05;

  int fd = memoryFile(old, F_SEAL_GROW);
  ASSERT_GE(fd, 0);
  WordWriteResult w = writeSwapWord(fd, 0x1234, 0x0580);
  EXPECT_EQ((int)w.outcome, (int)WordWrite::written);
  EXPECT_EQ(contents(fd), changed);  // the two bytes and nothing else
  close(fd);

  // A signal that came before the write: nothing is written, and the
  // signal is taken once.
  fd = memoryFile(old, F_SEAL_GROW);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(kill(getpid(), SIGUSR1), 0);  // blocked outside the waits: it stays pending
  w = writeSwapWord(fd, 0x1234, 0x0580);
  EXPECT_EQ((int)w.outcome, (int)WordWrite::signalled);
  EXPECT_EQ(w.signal, SIGUSR1);
  EXPECT_EQ(contents(fd), old);
  EXPECT_EQ(signalsTakeEnding(), 0);
  close(fd);

  // A file that takes no write: the failure and the failed undo, each with
  // its reason, and the bytes as they were.
  fd = memoryFile(old, F_SEAL_WRITE);
  ASSERT_GE(fd, 0);
  w = writeSwapWord(fd, 0x1234, 0x0580);
  EXPECT_EQ((int)w.outcome, (int)WordWrite::notUndone);
  EXPECT_EQ(w.error, EPERM);
  EXPECT_EQ(w.undoError, EPERM);
  EXPECT_EQ(contents(fd), old);
  close(fd);
}

}  // namespace
