// Installing as a user would: cmake --install into a scratch prefix, then
// the installed programs run on an installed example; the manual pages
// render without a warning; cpack builds a Debian package of the same files,
// which lintian passes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/harness.h"

namespace {

// The source tree, as the build names it.
std::string sourceDir() { return SOURCE_DIR; }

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
    "/share/bash-completion/completions/pendrel",
    "/share/bash-completion/completions/tavlet",
    "/share/man/man1/pendrel.1.gz",
    "/share/man/man1/tavlet.1.gz",
    "/share/doc/quillotype-tools/README.md",
    "/share/doc/quillotype-tools/copyright",
    "/share/doc/quillotype-tools/changelog.gz",
    "/share/doc/quillotype-tools/examples/README.md",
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
}

// A directory as a manual page writes it, "-" as troff's minus.
std::string troffPath(std::string path) {
  for (std::size_t at = 0; (at = path.find('-', at)) != std::string::npos; at += 2)
    path.replace(at, 1, "\\-");
  return path;
}

// The source of pendrel(1) with the paths of a prefix.
std::string pendrelPageFor(const std::string& prefix) {
  std::string page = readFile(kSource + "/man/pendrel.1.in");
  const std::pair<std::string, std::string> paths[] = {
      {"@QUILL_DOCDIR@", troffPath(prefix + kDoc)},
      {"@QUILL_COMPLETIONDIR@", troffPath(prefix + "/share/bash-completion/completions")},
  };
  for (const auto& p : paths)
    for (std::size_t at; (at = page.find(p.first)) != std::string::npos;)
      page.replace(at, p.first.size(), p.second);
  return page;
}

// Compressed as Debian wants, and reproducibly: gzip's header holds no file
// name (flags 0) and no time stamp (0), and says "best compression" (2).
// pendrel(1) names the paths of the prefix it was installed under.
TEST_F(Installed, ManualPagesAndChangelogAreGzippedWithoutNameOrTime) {
  const struct {
    const char* installed;
    std::string text;
  } kCases[] = {
      {"/share/man/man1/pendrel.1.gz", pendrelPageFor(prefix_)},
      {"/share/man/man1/tavlet.1.gz", readFile(kSource + "/man/tavlet.1")},
      {"/share/doc/quillotype-tools/changelog.gz", readFile(kSource + "/packaging/changelog")},
  };
  for (const auto& c : kCases) {
    const std::string path = prefix_ + c.installed;
    EXPECT_EQ(readFile(path).substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\x02\x03", 10))
        << c.installed;
    RunResult r = shell("gzip -dc '" + path + "'");
    EXPECT_EQ(r.status, 0) << c.installed;
    EXPECT_EQ(r.out, c.text) << c.installed;
  }
  // Every documentation path in it is the installed one.
  RunResult r = shell("gzip -dc '" + prefix_ + "/share/man/man1/pendrel.1.gz'");
  auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = r.out.find(what, at)) != std::string::npos; at++) n++;
    return n;
  };
  EXPECT_GE(count(troffPath(prefix_ + kDoc + "/examples/")), 3);
  EXPECT_EQ(count("/share/doc/"), count(troffPath(prefix_ + kDoc + "/")));
  EXPECT_EQ(count("@"), 0);
  std::string changelog = readFile(kSource + "/packaging/changelog");
  EXPECT_EQ(changelog.substr(0, changelog.find(';')), "quillotype-tools (2.0.0) unstable");
}

// The copyright file names the holder and carries the whole licence text of
// LICENSE as the indented body of its License field.
TEST_F(Installed, CopyrightFileCarriesTheLicence) {
  const std::string copyright = readFile(prefix_ + kDoc + "/copyright");
  EXPECT_EQ(copyright.substr(0, copyright.find('\n')),
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
  EXPECT_NE(copyright.find("\nCopyright: 2026 Quillotype tools maintainers\n"), std::string::npos)
      << copyright;
  const std::string field = "\nLicense: Expat\n";
  std::size_t at = copyright.find(field);
  ASSERT_NE(at, std::string::npos) << copyright;
  std::string text;
  for (at += field.size(); at < copyright.size() && copyright[at] == ' ';) {
    std::size_t end = copyright.find('\n', at);
    std::string line = copyright.substr(at + 1, end - at - 1);
    text += (line == "." ? "" : line) + "\n";
    at = end + 1;
  }
  const std::string licence = readFile(kSource + "/LICENSE");
  const std::string body = licence.substr(licence.find("Permission is hereby granted"));
  EXPECT_EQ(text, body);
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
            "PRD file name>\nfonts.prd is currently: swappable\n"
            "Would you like to make it NOT swappable (y or n)>y\n");
  prd[0xDA] = prd[0xDB] = '\0';
  EXPECT_EQ(readFile(work.file("fonts.prd")), prd);
}

TEST(ManualPages, RenderWithoutWarnings) {
  if (!onPath("groff")) GTEST_SKIP() << "no groff";
  // pendrel(1) as made for the build tree.
  for (const std::string& page : {buildDir() + "/man/pendrel.1", kSource + "/man/tavlet.1"}) {
    RunResult r = shell("groff -man -Tutf8 -ww -z '" + page + "'");
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.out, "") << page;
  }
}

// The package as a user builds it: cpack -G DEB in the build directory,
// staged and written in a scratch directory of its own (-B), so that runs
// side by side do not meet.
class DebianPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("dpkg-deb") || !onPath("dpkg-shlibdeps"))
      GTEST_SKIP() << "no dpkg-deb or dpkg-shlibdeps (tools/install-deps.sh test installs them)";
    std::string cpack = cmakeCommand();
    cpack = cpack.substr(0, cpack.rfind('/') + 1) + "cpack";
    RunResult r =
        shell("cd '" + buildDir() + "' && '" + cpack + "' -G DEB -B '" + out_.path() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    deb_ = out_.file("quillotype-tools_2.0.0_amd64.deb");
  }
  TempDir out_;
  std::string deb_;
};

TEST_F(DebianPackage, HoldsTheInstalledFiles) {
  RunResult r = shell("dpkg-deb -f '" + deb_ + "' Package Version");
  EXPECT_EQ(r.out, "Package: quillotype-tools\nVersion: 2.0.0\n");
  // dpkg-shlibdeps gives each library's lowest version that will do.
  r = shell("dpkg-deb -f '" + deb_ + "' Depends");
  EXPECT_NE(r.out.find("libc6 (>= "), std::string::npos) << r.out;
#ifdef PENDREL_WITH_FONTS
  // The libraries pendrel loads when it makes a width table, and the fonts.
  r = shell("dpkg-deb -f '" + deb_ + "' Recommends");
  for (const char* p : {"libfreetype6", "libfontconfig1", "fonts-urw-base35", "fonts-liberation2"})
    EXPECT_NE(r.out.find(p), std::string::npos) << r.out;
#endif
  r = shell("dpkg-deb -c '" + deb_ + "'");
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
  std::string cpack = cmakeCommand();
  cpack = cpack.substr(0, cpack.rfind('/') + 1) + "cpack";
  RunResult r = shell("cd '" + buildDir() + "' && '" + cpack + "' -G DEB -B '" +
                      again.path() + "'");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string first = readFile(deb_);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == readFile(again.file("quillotype-tools_2.0.0_amd64.deb")));
  // Every file carries the time of the commit.
  r = shell("TZ=UTC0 git -C '" + kSource +
            "' log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M'");
  if (r.status == 0 && !r.out.empty()) {
    std::string when = r.out.substr(0, r.out.size() - 1);
    RunResult listing = shell("TZ=UTC0 dpkg-deb -c '" + deb_ + "'");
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
  ASSERT_EQ(shell("dpkg-deb -x '" + deb_ + "' '" + tree.path() + "'").status, 0);
  for (const char* program : {"pendrel", "tavlet"}) {
    RunResult r = shell("readelf -S -W '" + tree.path() + "/usr/bin/" + program + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(".text"), std::string::npos) << program;
    EXPECT_EQ(r.out.find(".symtab"), std::string::npos) << program;
    EXPECT_EQ(r.out.find(".debug"), std::string::npos) << program;
  }
}

TEST_F(DebianPackage, PassesLintian) {
  if (!onPath("lintian"))
    GTEST_SKIP() << "lintian is not installed (tools/install-deps.sh test installs it)";
  RunResult r = shell("lintian --fail-on error,warning --allow-root '" + deb_ + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
