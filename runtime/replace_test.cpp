#include "runtime/replace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace {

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

// Written in steps, the new file appears only at the commit, whole, with
// the old one's mode; until then the directory shows nothing new, or, where
// the file system has no unnamed files, only the named temporary file. One
// that the system will not name has its bytes moved to a named one.
TEST(Replace, InStepsTheFileChangesOnlyAtTheCommit) {
  const struct {
    TargetRefusal refused;
    std::size_t namesMeanwhile;
  } cases[] = {
      {TargetRefusal::none, 1},
      {TargetRefusal::unnamedFiles, 2},
      {TargetRefusal::namingUnnamedFiles, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((int)c.refused);
    TempDir dir;
    writeFile(dir.file("f"), "old");
    ASSERT_EQ(chmod(dir.file("f").c_str(), 0640), 0);
    FileTarget t;
    ASSERT_TRUE(targetPrepare(&t, dir.file("f").c_str()));
    ASSERT_FALSE(t.inPlace);
    targetRefuseForTests(c.refused);
    int fd = targetOpen(&t);
    ASSERT_GE(fd, 0);
    const std::string bytes(20000, 'n');
    ASSERT_EQ(write(fd, bytes.data(), 10000), 10000);
    ASSERT_EQ(write(fd, bytes.data(), 10000), 10000);
    EXPECT_EQ(readFile(dir.file("f")), "old");
    EXPECT_EQ(listing(dir.path()).size(), c.namesMeanwhile);
    EXPECT_TRUE(targetCommit(&t, fd));
    targetRefuseForTests(TargetRefusal::none);
    EXPECT_EQ(readFile(dir.file("f")), bytes);
    struct stat st;
    ASSERT_EQ(stat(dir.file("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"f"});
  }
}

// A name so long that the usual temporary name would not fit: a short one
// is taken, in the same directory, with and without unnamed files.
TEST(Replace, NoRoomForTheUsualTemporaryName) {
  TempDir dir;
  std::string path = dir.path();
  while (path.size() < 3800) {
    path += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  }
  path += "/" + std::string(4090 - path.size(), 'f');
  for (TargetRefusal refused : {TargetRefusal::none, TargetRefusal::unnamedFiles}) {
    writeFile(path, "old");
    ASSERT_EQ(readFile(path), "old");
    FileTarget t;
    ASSERT_TRUE(targetPrepare(&t, path.c_str()));
    targetRefuseForTests(refused);
    EXPECT_TRUE(targetWrite(&t, "new", 3));
    targetRefuseForTests(TargetRefusal::none);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(listing(path.substr(0, path.rfind('/'))).size(), 1u);
  }
}

TEST(Replace, WhereNothingCanBeWritten) {
  TempDir dir;
  FileTarget t;
  EXPECT_FALSE(targetPrepare(&t, dir.path().c_str()));  // a directory
  EXPECT_FALSE(targetPrepare(&t, dir.file("none/x").c_str()));
  writeFile(dir.file("plain"), "");
  EXPECT_FALSE(targetPrepare(&t, dir.file("plain/x").c_str()));
  ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
  EXPECT_FALSE(targetPrepare(&t, dir.file("loop").c_str()));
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

}  // namespace
