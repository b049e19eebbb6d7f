// Installing as a user would: cmake --install into a scratch prefix, then
// the installed programs run on an installed example; the manual pages
// render without a warning; cpack builds a Debian package of the same files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/harness.h"

namespace {

// The source tree: FIXTURES_DIR is its tests/fixtures, which need not exist.
std::string sourceDir() {
  std::string dir = FIXTURES_DIR;
  for (int up = 0; up < 2; up++) dir = dir.substr(0, dir.rfind('/'));
  return dir;
}

const std::string kSource = sourceDir();
const char kDoc[] = "/share/doc/quillotype-tools";

// The build directory: the programs are built into its bin/.
std::string buildDir() {
  std::string p = pendrelPath();
  p = p.substr(0, p.rfind('/'));
  return p.substr(0, p.rfind('/'));
}

// The cmake that configured the build, from its cache.
std::string cmakeCommand() {
  std::string cache = readFile(buildDir() + "/CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  std::size_t at = cache.find(key);
  if (at == std::string::npos) return "cmake";
  at += key.size();
  return cache.substr(at, cache.find('\n', at) - at);
}

// Runs a shell command; its standard output and error, and its status.
RunResult shell(const std::string& command) {
  RunOptions opt;
  opt.cwd = "/";
  opt.noInput = true;
  opt.timeoutSeconds = 110;
  return runProgram("/bin/sh", {"-c", command + " 2>&1"}, opt);
}

bool onPath(const char* tool) {
  return shell(std::string("command -v ") + tool + " >/dev/null").status == 0;
}

bool isExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

const char* const kInstalledFiles[] = {
    "/share/man/man1/pendrel.1",
    "/share/man/man1/tavlet.1",
    "/share/doc/quillotype-tools/README.md",
    "/share/doc/quillotype-tools/examples/README.md",
    "/share/doc/quillotype-tools/examples/afm-widths.py",
    "/share/doc/quillotype-tools/examples/laserjet2/ljii.prt",
    "/share/doc/quillotype-tools/examples/laserjet2/ljii.prf",
    "/share/doc/quillotype-tools/examples/laserjet2/quiltype.pro",
    "/share/doc/quillotype-tools/examples/laserjet2/ljii-list.png",  // shown by README.md
    "/share/doc/quillotype-tools/examples/canon/canon.prt",
    "/share/doc/quillotype-tools/examples/canon/canon.prf",
    "/share/doc/quillotype-tools/examples/canon/quiltype.pro",
};

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = root_.path() + "/usr";
    RunResult r = shell("'" + cmakeCommand() + "' --install '" + buildDir() + "' --prefix '" +
                        prefix_ + "'");
    ASSERT_EQ(r.status, 0) << r.out;
  }
  TempDir root_;
  std::string prefix_;
};

TEST_F(Installed, HasTheProgramsManualPagesAndExamples) {
  EXPECT_TRUE(isExecutable(prefix_ + "/bin/pendrel"));
  EXPECT_TRUE(isExecutable(prefix_ + "/bin/tavlet"));
  for (const char* f : kInstalledFiles) EXPECT_TRUE(fileExists(prefix_ + f)) << f;
  EXPECT_EQ(readFile(prefix_ + "/share/man/man1/pendrel.1"),
            readFile(kSource + "/man/pendrel.1"));
}

TEST_F(Installed, PendrelCompilesAndListsAnInstalledExample) {
  const std::string example = prefix_ + kDoc + "/examples/laserjet2/";
  TempDir work;
  writeFile(work.file("ljii.prt"), readFile(example + "ljii.prt"));
  writeFile(work.file("quiltype.pro"), readFile(example + "quiltype.pro"));
  RunOptions opt;
  opt.cwd = work.path();
  opt.noInput = true;
  RunResult r = runProgram(prefix_ + "/bin/pendrel", {"ljii"}, opt);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(readFile(work.file("ljii.prf")), readFile(example + "ljii.prf"));
  r = runProgram(prefix_ + "/bin/pendrel", {"ljii", "list"}, opt);
  EXPECT_EQ(r.status, 0) << r.out;
  std::string cap = readFile(work.file("quilprn.cap"));
  EXPECT_NE(cap.find("\\fn\\f8 is: Helv10, 10 points, proportional"), std::string::npos);
}

TEST_F(Installed, TavletMakesAFileNotSwappable) {
  TempDir work;
  std::string prd(0x100, '\0');
  prd[0xDA] = '\x80';
  prd[0xDB] = '\x05';
  writeFile(work.file("fonts.prd"), prd);
  RunResult r = runProgram(prefix_ + "/bin/tavlet", {}, RunOptions(work.path(), "fonts.prd\ny"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "Tavlet: Make a .prd file (un)swappable, version 1.1\n"
            "PRD file name>fonts.prd is currently: swappable\n"
            "Would you like to make it NOT swappable (y or n)>y\n");
  prd[0xDA] = prd[0xDB] = '\0';
  EXPECT_EQ(readFile(work.file("fonts.prd")), prd);
}

TEST(ManualPages, RenderWithoutWarnings) {
  if (!onPath("groff")) GTEST_SKIP() << "no groff";
  for (const char* page : {"pendrel.1", "tavlet.1"}) {
    RunResult r = shell("groff -man -Tutf8 -ww -z '" + kSource + "/man/" + page + "'");
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.out, "") << page;
  }
}

TEST(DebianPackage, HoldsTheInstalledFiles) {
  if (!onPath("dpkg-deb")) GTEST_SKIP() << "no dpkg-deb";
  std::string cpack = cmakeCommand();
  cpack = cpack.substr(0, cpack.rfind('/') + 1) + "cpack";
  TempDir out;
  RunResult r = shell("cd '" + buildDir() + "' && '" + cpack + "' -G DEB -B '" + out.path() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string deb = out.file("quillotype-tools_2.0.0_amd64.deb");
  r = shell("dpkg-deb -f '" + deb + "' Package Version");
  EXPECT_EQ(r.out, "Package: quillotype-tools\nVersion: 2.0.0\n");
  r = shell("dpkg-deb -c '" + deb + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" ./usr/bin/pendrel\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ./usr/bin/tavlet\n"), std::string::npos) << r.out;
  for (const char* f : kInstalledFiles)
    EXPECT_NE(r.out.find(std::string(" ./usr") + f + "\n"), std::string::npos) << f;
}

}  // namespace
