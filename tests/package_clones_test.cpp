// The Debian package from two clones of the commit: a test program apart
// from package_test.cpp, as it builds its own packages and so need not
// wait for the suite's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/install.h"

namespace {

const std::string kSource = sourceDir();

// One commit gives one package wherever it is built, as the binaries hold
// no path of the build machine: two clones of the source tree's commit, in
// directories of different lengths, each built as a user builds the
// package (the programs alone), side by side.
TEST(DebianPackage, IsTheSameFromTwoClonesInTwoDirectories) {
  if (!onPath("dpkg-deb") || !onPath("dpkg-shlibdeps") || !onPath("git"))
    GTEST_SKIP() << "no dpkg-deb, dpkg-shlibdeps or git (tools/install-deps.sh test installs them)";
  RunResult head = shell("git -C " + shellQuoted(kSource) + " rev-parse --verify HEAD");
  if (head.status != 0) GTEST_SKIP() << "the source tree is no git checkout: " << head.out;
  const std::string commit = head.out.substr(0, head.out.find('\n'));
  // The clone borrows the objects of the source tree's repository (which
  // may be a worktree's), so any commit there can be checked out.
  const char kBuild[] =
      "set -e; git clone -q --shared --no-checkout \"$1\" \"$2/src\";"
      "git -C \"$2/src\" checkout -q --detach \"$3\";"
      "\"$4\" -S \"$2/src\" -B \"$2/build\" -DQUILL_TESTS=OFF;"
      "\"$4\" --build \"$2/build\" -j4;"
      "cd \"$2/build\" && \"$5\" -G DEB -B \"$2/out\"";
  TempDir near, far;
  const std::string roots[] = {near.file("c"), far.file("a-directory-of-a-longer-name/clone")};
  std::vector<std::unique_ptr<StartedProgram>> builds;
  for (const std::string& root : roots) {
    builds.push_back(std::make_unique<StartedProgram>(
        "/bin/sh",
        std::vector<std::string>{"-c", std::string(kBuild) + " 2>&1", "sh", kSource, root,
                                 commit, cmakeTool("cmake"), cmakeTool("cpack")},
        toolOptions()));
  }
  for (auto& build : builds) {
    RunResult r = build->finish();
    ASSERT_EQ(r.status, 0) << r.out;
  }
  const std::string first = readFile(roots[0] + "/out/" + kDebName);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == readFile(roots[1] + "/out/" + kDebName))
      << "the packages of " << roots[0] << " and " << roots[1] << " differ";
}

}  // namespace
