/*
 * Checks how a name becomes a paper and which source wins when several are given. The files a row
 * needs are written first and passed to paperFrom as paths, in place of the real environment and
 * /etc/papersize. So the machine's own paper setting has no effect on the results.
 */
#include "pendrel/fonts/paper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The process id in the name keeps test runs going on at the same time from overwriting each
// other's files; the caller removes the file.
std::string fileHolding(const char* name, const char* text) {
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                     "/paper_test_" + std::to_string(getpid()) + name;
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text, f);
  std::fclose(f);
  return path;
}

TEST(Paper, NamesInAnyCase) {
  Paper paper = Paper::kLetter;
  EXPECT_TRUE(paperFromName("A4", &paper));
  EXPECT_EQ(paper, Paper::kA4);
  EXPECT_TRUE(paperFromName("Letter", &paper));
  EXPECT_EQ(paper, Paper::kLetter);
  EXPECT_FALSE(paperFromName("legal", &paper));
  // The whole string is compared, so a trailing blank makes it another name; only the file reader
  // trims.
  EXPECT_FALSE(paperFromName("a4 ", &paper));
}

TEST(Paper, FoundAsLibpaperFindsIt) {
  // The word comes after a comment, an empty line and leading blanks, so the reader has to pass
  // over all three.
  std::string a4 = fileHolding("a4", "# the system's paper\n\n   a4  \n");
  std::string letter = fileHolding("letter", "LETTER\n");
  std::string other = fileHolding("other", "legal\n");
  std::string comments = fileHolding("comments", "# a4\n");
  const char* missing = "/nonexistent/papersize";
  struct Row {
    const char *papersize, *paperconf;
    std::string system;
    Paper paper;
  } rows[] = {
      {"a4", nullptr, letter, Paper::kA4},        // PAPERSIZE first
      {"A4", a4.c_str(), letter, Paper::kA4},
      {"legal", a4.c_str(), a4, Paper::kLetter},  // a size it names, not one of the two
      {nullptr, a4.c_str(), letter, Paper::kA4},  // then PAPERCONF's file
      {"", a4.c_str(), letter, Paper::kA4},       // an empty variable is unset
      {nullptr, missing, a4, Paper::kLetter},     // in place of the system's file
      {nullptr, nullptr, a4, Paper::kA4},         // then /etc/papersize
      {nullptr, nullptr, letter, Paper::kLetter},
      {nullptr, nullptr, other, Paper::kLetter},
      {nullptr, nullptr, comments, Paper::kLetter},
      {nullptr, nullptr, missing, Paper::kLetter},
  };
  for (const Row& r : rows)
    EXPECT_EQ(paperFrom(r.papersize, r.paperconf, r.system.c_str()), r.paper)
        << (r.papersize ? r.papersize : "-") << " " << (r.paperconf ? r.paperconf : "-") << " "
        << r.system;
  for (const std::string& f : {a4, letter, other, comments}) std::remove(f.c_str());
}

}  // namespace
