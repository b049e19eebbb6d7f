// The Debian package as a user builds it: what it holds, that it is built
// the same again, that its programs are stripped, and that lintian passes
// it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/install.h"

namespace {

const std::string kSource = sourceDir();

// The package of the build tree, as a user builds it (cpack -G DEB in the
// build directory): the set-up test debian_package makes it once for the
// suite, in PACKAGE_DIR.
class DebianPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("dpkg-deb") || !onPath("dpkg-shlibdeps"))
      GTEST_SKIP() << "no dpkg-deb or dpkg-shlibdeps (tools/install-deps.sh test installs them)";
    deb_ = std::string(PACKAGE_DIR) + "/" + kDebName;
    ASSERT_TRUE(fileExists(deb_)) << deb_ << " is missing: ctest makes it (debian_package)";
  }
  std::string deb_;
};

TEST_F(DebianPackage, HoldsTheInstalledFiles) {
  RunResult r = shell("dpkg-deb -f " + shellQuoted(deb_) + " Package Version");
  EXPECT_EQ(r.out, "Package: quillotype-tools\nVersion: 2.0.0\n");
  // dpkg-shlibdeps gives each library's lowest version that will do.
  r = shell("dpkg-deb -f " + shellQuoted(deb_) + " Depends");
  EXPECT_NE(r.out.find("libc6 (>= "), std::string::npos) << r.out;
#ifdef PENDREL_WITH_FONTS
  // The libraries pendrel loads when it makes a width table or draws a
  // preview, and the fonts.
  r = shell("dpkg-deb -f " + shellQuoted(deb_) + " Recommends");
  for (const char* p : {"libfreetype6", "libfontconfig1", "fonts-urw-base35", "fonts-liberation2"})
    EXPECT_NE(r.out.find(p), std::string::npos) << r.out;
#endif
#ifdef PENDREL_WITH_PREVIEW
  EXPECT_NE(r.out.find("libcairo2"), std::string::npos) << r.out;
#endif
  r = shell("dpkg-deb -c " + shellQuoted(deb_));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" ./usr/bin/pendrel\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ./usr/bin/tavlet\n"), std::string::npos) << r.out;
  for (const char* f : kInstalledFiles)
    EXPECT_NE(r.out.find(std::string(" ./usr") + f + "\n"), std::string::npos) << f;
}

// Two packages of one build, made one after the other, are the same bytes:
// the file times are the commit's, and nothing else depends on the hour.
TEST_F(DebianPackage, IsTheSameWhenBuiltAgain) {
  TempDir again;
  RunResult r = shell("cd " + shellQuoted(buildDir()) + " && CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) " +
                      shellQuoted(cmakeTool("cpack")) + " -G DEB -B " + shellQuoted(again.path()));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string first = readFile(deb_);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == readFile(again.file(kDebName)));
  // Every file carries the time of the commit.
  r = shell("TZ=UTC0 git -C " + shellQuoted(kSource) +
            " log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M'");
  if (r.status == 0 && !r.out.empty()) {
    std::string when = r.out.substr(0, r.out.size() - 1);
    RunResult listing = shell("TZ=UTC0 dpkg-deb -c " + shellQuoted(deb_));
    std::size_t lines = 0, dated = 0;
    for (std::size_t at = 0; at < listing.out.size();) {
      std::size_t end = listing.out.find('\n', at);
      std::string line = listing.out.substr(at, end - at);
      lines++;
      if (line.find(" " + when + " ") != std::string::npos) dated++;
      at = end + 1;
    }
    EXPECT_GT(lines, 10u);
    EXPECT_EQ(dated, lines) << listing.out << when;
  }
}

// The programs in the package carry no symbol table.
TEST_F(DebianPackage, ProgramsAreStripped) {
  if (!onPath("readelf")) GTEST_SKIP() << "no readelf";
  TempDir tree;
  ASSERT_EQ(shell("dpkg-deb -x " + shellQuoted(deb_) + " " + shellQuoted(tree.path())).status, 0);
  for (const char* program : {"pendrel", "tavlet"}) {
    RunResult r = shell("readelf -S -W " + shellQuoted(tree.path() + "/usr/bin/" + program));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(".text"), std::string::npos) << program;
    EXPECT_EQ(r.out.find(".symtab"), std::string::npos) << program;
    EXPECT_EQ(r.out.find(".debug"), std::string::npos) << program;
  }
}

TEST_F(DebianPackage, PassesLintian) {
  if (!onPath("lintian"))
    GTEST_SKIP() << "lintian is not installed (tools/install-deps.sh test installs it)";
  RunResult r = shell("lintian --fail-on error,warning --allow-root " + shellQuoted(deb_));
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
