// Installing as a user would: cmake --install into a scratch prefix, then
// the installed programs run on an installed example; the manual pages
// render without a warning.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/support/install.h"

namespace {

const std::string kSource = sourceDir();
const char kDoc[] = "/share/doc/quillotype-tools";

bool isExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = root_.path() + "/usr";
    RunResult r = shell(shellQuoted(cmakeTool("cmake")) + " --install " + shellQuoted(buildDir()) +
                        " --prefix " + shellQuoted(prefix_));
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
    RunResult r = shell("gzip -dc " + shellQuoted(path));
    EXPECT_EQ(r.status, 0) << c.installed;
    EXPECT_EQ(r.out, c.text) << c.installed;
  }
  // Every documentation path in it is the installed one.
  RunResult r = shell("gzip -dc " + shellQuoted(prefix_ + "/share/man/man1/pendrel.1.gz"));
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
    RunResult r = shell("groff -man -Tutf8 -ww -z " + shellQuoted(page));
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.out, "") << page;
  }
}

}  // namespace
