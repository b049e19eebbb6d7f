#include "runtime/replace.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/signals.h"
#include "tests/support/files.h"
#include "tests/support/small_fs.h"

namespace {

constexpr uid_t kNobody = 65534;

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool write(const std::string& path, const std::string& bytes) {
  FileTarget t;
  return targetPrepare(&t, path.c_str()) && targetWrite(&t, bytes.data(), bytes.size());
}

TEST(Replace, LinksAreFollowedToTheFileTheyEndAt) {
  // A chain of relative links through another directory, ending at a file
  // that does not exist yet: it is created, and the links stay links.
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub/b", dir.file("a").c_str()), 0);
  ASSERT_EQ(symlink("../c", dir.file("sub/b").c_str()), 0);
  FileTarget t;
  ASSERT_TRUE(targetPrepare(&t, dir.file("a").c_str()));
  EXPECT_EQ(std::string(t.path), dir.file("sub/../c"));
  EXPECT_FALSE(t.exists);
  ASSERT_TRUE(targetWrite(&t, "new", 3));
  EXPECT_EQ(readFile(dir.file("c")), "new");
  struct stat st;
  ASSERT_EQ(lstat(dir.file("a").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A replaced file is a new inode with the old one's mode; a new file has
// 0666 less the umask; either way nothing else is left in the directory.
TEST(Replace, AReplacedFileKeepsItsModeAndLeavesNothingBeside) {
  TempDir dir;
  writeFile(dir.file("old"), "old");
  ASSERT_EQ(chmod(dir.file("old").c_str(), 0640), 0);
  ino_t before = inodeOf(dir.file("old"));
  const std::string bytes(20000, 'n');
  ASSERT_TRUE(write(dir.file("old"), bytes));
  EXPECT_EQ(readFile(dir.file("old")), bytes);
  EXPECT_NE(inodeOf(dir.file("old")), before);
  EXPECT_EQ(modeOf(dir.file("old")), 0640u);

  mode_t was = umask(027);
  ASSERT_TRUE(write(dir.file("new"), "x"));
  umask(was);
  EXPECT_EQ(modeOf(dir.file("new")), 0640u);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"new", "old"}));
}

// Several links, a FIFO, a device: the file keeps its inode, growing or
// shrinking to the new bytes.
TEST(Replace, WhatMustKeepItsInodeIsWrittenInPlace) {
  TempDir dir;
  writeFile(dir.file("a"), "old contents");
  ASSERT_EQ(link(dir.file("a").c_str(), dir.file("b").c_str()), 0);
  ino_t inode = inodeOf(dir.file("a"));
  for (const std::string& bytes : {std::string(50000, 'L'), std::string("short"), std::string()}) {
    SCOPED_TRACE(bytes.size());
    FileTarget t;
    ASSERT_TRUE(targetPrepare(&t, dir.file("a").c_str()));
    EXPECT_TRUE(t.inPlace);
    ASSERT_TRUE(targetWrite(&t, bytes.data(), bytes.size()));
    EXPECT_EQ(readFile(dir.file("b")), bytes);
    EXPECT_EQ(inodeOf(dir.file("a")), inode);
  }
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const char* name : {"fifo", "/dev/null"}) {
    FileTarget t;
    ASSERT_TRUE(targetPrepare(&t, name[0] == '/' ? name : dir.file(name).c_str()));
    EXPECT_TRUE(t.inPlace) << name;
  }
  FileTarget single;
  writeFile(dir.file("single"), "x");
  ASSERT_TRUE(targetPrepare(&single, dir.file("single").c_str()));
  EXPECT_FALSE(single.inPlace);
}

// Seen by another user: a file in a directory that user cannot write, and
// someone else's file that user may write, are written in place; the
// user's own file in the user's own directory is replaced. Bit n of the
// child's status is row n gone wrong.
TEST(Replace, ForAnotherUserWhatIsNotTheirsToReplaceIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("theirs").c_str(), 0755), 0);
  ASSERT_EQ(chown(dir.file("theirs").c_str(), kNobody, kNobody), 0);
  writeFile(dir.file("kept"), "old");  // root's directory
  writeFile(dir.file("theirs/other"), "old");  // root's file in their directory
  writeFile(dir.file("theirs/own"), "old");
  ASSERT_EQ(chown(dir.file("kept").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir.file("theirs/other").c_str(), 0666), 0);
  ASSERT_EQ(chown(dir.file("theirs/own").c_str(), kNobody, kNobody), 0);
  const struct {
    const char* name;
    bool inPlace;
  } rows[] = {{"kept", true}, {"theirs/other", true}, {"theirs/own", false}};
  pid_t child = fork();
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
    int wrong = 0;
    for (int i = 0; i < 3; i++) {
      FileTarget t;
      std::string path = dir.file(rows[i].name);
      if (!targetPrepare(&t, path.c_str()) || t.inPlace != rows[i].inPlace ||
          !targetWrite(&t, "new", 3) || readFile(path) != "new")
        wrong |= 1 << i;
    }
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(listing(dir.file("theirs")), (std::set<std::string>{"other", "own"}));
}

// Where the new bytes cannot all go, a file written in place is left as it
// was, and a full disk gets its reserved blocks back.
TEST(Replace, WithoutRoomAFileWrittenInPlaceStaysAsItWas) {
  TempDir dir;
  SmallFileSystem fs(dir.file("fs"), 256 * 1024);
  if (!fs.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  writeFile(fs.file("a"), "old");
  ASSERT_EQ(link(fs.file("a").c_str(), fs.file("b").c_str()), 0);
  fs.fill("filler");
  unsigned long long free = fs.freeBytes();
  const std::string big(200000, 'x');
  FileTarget t;
  ASSERT_TRUE(targetPrepare(&t, fs.file("a").c_str()));
  EXPECT_FALSE(targetWrite(&t, big.data(), big.size()));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(t.undoError, 0);
  EXPECT_EQ(readFile(fs.file("b")), "old");
  EXPECT_EQ(fs.freeBytes(), free);

  // The file-size limit, in a child: it is the child's alone.
  pid_t child = fork();
  if (child == 0) {
    struct rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    FileTarget c;
    bool refused = targetPrepare(&c, fs.file("a").c_str()) && !targetWrite(&c, big.data(), 101) &&
                   errno == EFBIG;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(fs.file("a")), "old");
}

// Names so long that the usual temporary name would not fit: the longest
// file name the system allows, and a path that nearly fills the limit. A
// short temporary name is taken, in the same directory.
TEST(Replace, NoRoomForTheUsualTemporaryName) {
  TempDir dir;
  // Directories of up to 200 bytes, then a name of up to 255 that brings the
  // path to 4090 bytes, however long the temporary directory's own path.
  std::string deep = dir.path();
  while (4090 - deep.size() > 256) {
    deep += "/" + std::string(std::min<std::size_t>(200, 4090 - deep.size() - 256), 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  for (const std::string& path :
       {dir.file(std::string(255, 'f')), deep + "/" + std::string(4090 - deep.size(), 'f')}) {
    writeFile(path, "old");
    ASSERT_EQ(readFile(path), "old");
    EXPECT_TRUE(write(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    for (const std::string& name : listing(path.substr(0, path.rfind('/'))))
      EXPECT_NE(name[0], '.') << "left behind: " << name;
  }
}

// Each with the system's reason, for the message that names it.
TEST(Replace, WhereNothingCanBeWritten) {
  TempDir dir;
  writeFile(dir.file("plain"), "");
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  const struct {
    std::string path;
    int error;
  } rows[] = {
      {dir.path(), EISDIR},
      {dir.file("none/x"), ENOENT},
      {dir.file("plain/x"), ENOTDIR},
      {dir.file("loop"), ELOOP},
  };
  for (const auto& row : rows) {
    FileTarget t;
    errno = 0;
    EXPECT_FALSE(targetPrepare(&t, row.path.c_str())) << row.path;
    EXPECT_EQ(errno, row.error) << row.path;
  }
}

TEST(Replace, SameFileThroughAnyLink) {
  TempDir dir;
  writeFile(dir.file("x"), "x");
  ASSERT_EQ(symlink("x", dir.file("soft").c_str()), 0);
  ASSERT_EQ(link(dir.file("x").c_str(), dir.file("hard").c_str()), 0);
  writeFile(dir.file("other"), "x");
  struct stat st;
  ASSERT_EQ(stat(dir.file("x").c_str(), &st), 0);
  EXPECT_TRUE(isSameFile(&st, dir.file("soft").c_str()));
  EXPECT_TRUE(isSameFile(&st, dir.file("hard").c_str()));
  EXPECT_FALSE(isSameFile(&st, dir.file("other").c_str()));
  EXPECT_FALSE(isSameFile(&st, dir.file("missing").c_str()));
}

// Several files as one: a replaced file, a new one and one with two links,
// each with its new contents, and nothing left beside them.
std::vector<Bytes> contentsOf(const std::vector<std::string>& texts) {
  std::vector<Bytes> all(texts.size());
  for (std::size_t i = 0; i < texts.size(); i++) {
    bytesReserve(&all[i], texts[i].size() + 1);
    std::memcpy(all[i].data, texts[i].data(), texts[i].size());
    all[i].size = texts[i].size();
  }
  return all;
}

struct Set {
  std::vector<FileTarget> targets;
  std::vector<Bytes> contents;
  int failed = -1;
  Set(const std::vector<std::string>& paths, const std::vector<std::string>& texts)
      : targets(paths.size()), contents(contentsOf(texts)) {
    for (std::size_t i = 0; i < paths.size(); i++)
      EXPECT_TRUE(targetPrepare(&targets[i], paths[i].c_str())) << paths[i];
  }
  ~Set() {
    for (Bytes& b : contents) bytesFree(&b);
  }
  bool write() { return targetsWrite(targets.data(), contents.data(), (int)targets.size(), &failed); }
};

TEST(ReplaceSet, EveryFileTakesItsContents) {
  TempDir dir;
  writeFile(dir.file("old"), "old");
  writeFile(dir.file("linked"), "linked");
  ASSERT_EQ(link(dir.file("linked").c_str(), dir.file("other").c_str()), 0);
  ino_t before = inodeOf(dir.file("old")), linked = inodeOf(dir.file("linked"));
  Set set({dir.file("old"), dir.file("new"), dir.file("linked")}, {"1", "22", "333"});
  ASSERT_TRUE(set.write());
  EXPECT_EQ(readFile(dir.file("old")), "1");
  EXPECT_NE(inodeOf(dir.file("old")), before);
  EXPECT_EQ(readFile(dir.file("new")), "22");
  EXPECT_EQ(readFile(dir.file("other")), "333");
  EXPECT_EQ(inodeOf(dir.file("linked")), linked);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"linked", "new", "old", "other"}));
}

// One that cannot be put in place (its name became a directory with
// something in it): those before it, renamed or written in place, go
// back, and nothing new is left.
TEST(ReplaceSet, OneThatFailsTakesTheOthersBack) {
  TempDir dir;
  writeFile(dir.file("old"), "old");
  writeFile(dir.file("linked"), "linked");
  ASSERT_EQ(link(dir.file("linked").c_str(), dir.file("other").c_str()), 0);
  Set set({dir.file("old"), dir.file("linked"), dir.file("new"), dir.file("last")},
          {"1", "22", "333", "4444"});
  ASSERT_EQ(mkdir(dir.file("new").c_str(), 0755), 0);
  writeFile(dir.file("new/x"), "");
  EXPECT_FALSE(set.write());
  EXPECT_EQ(set.failed, 2);
  EXPECT_EQ(readFile(dir.file("old")), "old");
  EXPECT_EQ(readFile(dir.file("other")), "linked");
  for (const FileTarget& t : set.targets) EXPECT_EQ(t.undoError, 0);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"linked", "new", "old", "other"}));
}

// A write that fails before any file changes (the file-size limit, in a
// child): all as it was, no temporary left.
TEST(ReplaceSet, AFailedWriteChangesNothing) {
  TempDir dir;
  writeFile(dir.file("a"), "a");
  pid_t child = fork();
  if (child == 0) {
    struct rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    signal(SIGXFSZ, SIG_IGN);  // as the programs have it
    Set set({dir.file("a"), dir.file("b"), dir.file("c")},
            {"new a", std::string(200, 'b'), "new c"});
    _exit(!set.write() && errno == EFBIG && set.failed == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir.file("a")), "a");
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"a"}));
}

// An ending signal that came before the commit point ends the program
// there, by the signal, with the file as it was and no temporary left;
// replacing and in place alike.
TEST(Replace, ASignalBeforeTheCommitPointLeavesTheFile) {
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "replaced");
    TempDir dir;
    writeFile(dir.file("a"), "old contents");
    if (inPlace) {
      ASSERT_EQ(link(dir.file("a").c_str(), dir.file("b").c_str()), 0);
    }
    const std::set<std::string> names = listing(dir.path());
    pid_t child = fork();
    if (child == 0) {
      signalsStart();
      raise(SIGTERM);  // held until a wait or a look for it
      FileTarget t;
      const std::string bytes(100000, 'n');
      if (targetPrepare(&t, dir.file("a").c_str()) && t.inPlace == inPlace)
        targetWrite(&t, bytes.data(), bytes.size());
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(readFile(dir.file("a")), "old contents");
    EXPECT_EQ(listing(dir.path()), names);
  }
}

// A write in place waits for the lock of another run's write, and at its
// bound gives up with the file as it was.
TEST(Replace, AWriteInPlaceWaitsForAnotherRunsLock) {
  TempDir dir;
  writeFile(dir.file("a"), "old contents");
  ASSERT_EQ(link(dir.file("a").c_str(), dir.file("b").c_str()), 0);
  int other = open(dir.file("a").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  FileTarget t;
  ASSERT_TRUE(targetPrepare(&t, dir.file("a").c_str()));
  t.lock.boundMs = 20;
  EXPECT_FALSE(targetWrite(&t, "new", 3));
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(readFile(dir.file("b")), "old contents");
  close(other);
  EXPECT_TRUE(targetWrite(&t, "new", 3));
  EXPECT_EQ(readFile(dir.file("b")), "new");
}

// A signal before the set's commit point: every file as it was, the one
// written in place too, and no temporary left.
TEST(ReplaceSet, ASignalBeforeTheCommitPointLeavesThemAll) {
  TempDir dir;
  writeFile(dir.file("old"), "old");
  writeFile(dir.file("linked"), "linked");
  ASSERT_EQ(link(dir.file("linked").c_str(), dir.file("other").c_str()), 0);
  const std::set<std::string> names = listing(dir.path());
  pid_t child = fork();
  if (child == 0) {
    signalsStart();
    raise(SIGTERM);  // held until a wait or a look for it
    Set set({dir.file("old"), dir.file("linked"), dir.file("new")}, {"1", "22", "333"});
    set.write();
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(readFile(dir.file("old")), "old");
  EXPECT_EQ(readFile(dir.file("other")), "linked");
  EXPECT_EQ(listing(dir.path()), names);
}

}  // namespace
