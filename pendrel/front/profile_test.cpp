/*
 * Checks the PATH walk, the model table in both directions and the banner's first line, mostly by
 * running tables of cases. The PATH tests change the environment of the whole process, so each
 * sets the value it needs before it calls pathCandidate. Console text is compared through a
 * capture that lives for one case.
 */
#include "pendrel/front/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pendrel/front/models.h"
#include "pendrel/settings/settings.h"
#include "tests/support/console_capture.h"

namespace {

TEST(PathCandidate, WalksTheDirectoriesOfPath) {
  struct Case {
    const char* path;  // nullptr: unset
    std::vector<std::string> candidates;
  };
  // An empty entry before a colon still counts as a directory and gives "/q.pro", but nothing
  // after the last colon ends the walk, so "/a:" has one candidate.
  const Case cases[] = {
      {nullptr, {}},
      {"", {}},
      {"/usr/bin", {"/usr/bin/q.pro"}},
      {"/a::/c", {"/a/q.pro", "/q.pro", "/c/q.pro"}},
      {"/a/:rel", {"/a//q.pro", "rel/q.pro"}},
      {":/b", {"/q.pro", "/b/q.pro"}},
      {"/a:", {"/a/q.pro"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(unset)");
    if (c.path)
      setenv("PATH", c.path, 1);
    else
      unsetenv("PATH");
    char buf[4096];
    std::vector<std::string> got;
    // The limit of 10 is above any case's count, so a walk that fails to end shows up as extra
    // candidates instead of hanging.
    for (int n = 0; n < 10 && pathCandidate(buf, sizeof buf, "q.pro", n); n++) got.push_back(buf);
    EXPECT_EQ(got, c.candidates);
  }
}

TEST(PathCandidate, ACandidateThatDoesNotFitIsSkipped) {
  // 100 characters and "/q.pro" make 106, too many for the 64 bytes of buf. The result is an empty
  // text, not nullptr, so that a caller can go on to directory 1.
  std::string longDir(100, 'd');
  setenv("PATH", (longDir + ":/x").c_str(), 1);
  char buf[64];
  ASSERT_NE(pathCandidate(buf, sizeof buf, "q.pro", 0), nullptr);
  EXPECT_STREQ(buf, "");
  ASSERT_NE(pathCandidate(buf, sizeof buf, "q.pro", 1), nullptr);
  EXPECT_STREQ(buf, "/x/q.pro");
}

TEST(PrinterModels, TypeAndDisplayName) {
  struct Case {
    const char* model;
    std::uint16_t type;
    const char* display;
    bool unknown;
  };
  // Decimal words: "0288" is 0x120, which has no table entry, and "0x20" stops at the x and gives
  // 0. LASERJET is unknown because the match is by exact case; readProfile lowers the letters
  // beforehand.
  const Case cases[] = {
      {"laserjet", 0x110, "LaserJet", false},
      {"laserjet+", 0x111, "LaserJet+", false},
      {"laserjetii", 0x115, "LaserJetII", false},
      {"laserjetii+1m", 0x116, "LaserJetII+1M", false},
      {"laserjetii+2m", 0x117, "LaserJetII+2M", false},
      {"laserjetii+4m", 0x118, "LaserJetII+4M", false},
      {"canon", 0x132, "Canon", false},
      {"canon1", 0x132, "Canon", false},
      {"canon2", 0x133, "Canon2", false},
      {"0306", 0x132, "Canon", false},
      {"0288", 0x120, "Custom", false},
      {"0272", 0x110, "LaserJet", false},
      {"0", 0, "Custom", false},
      {"0x20", 0, "Custom", false},
      {"laserjetii+8m", 0x110, "LaserJet", true},
      {"noprofile", 0x110, "LaserJet", true},
      {"", 0x110, "LaserJet", true},
      {"LASERJET", 0x110, "LaserJet", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ConsoleCapture cap;
    std::uint16_t type = printerTypeFromName(c.model, false);
    EXPECT_EQ(type, c.type);
    char display[kDisplayNameCapacity];
    EXPECT_STREQ(modelDisplayName(type, display), c.display);
    EXPECT_EQ(cap.text(), c.unknown ? "Unknown printer type in the file quiltype.pro.  Assuming "
                                      "LaserJet.\r\n"
                                    : "");
    ConsoleCapture quiet;
    EXPECT_EQ(printerTypeFromName(c.model, true), c.type);
    EXPECT_EQ(quiet.text(), "");
  }
}

TEST(Banner, NamesModelAndPort) {
  struct Case {
    std::uint16_t port;
    std::uint16_t type;
    const char* line;
  };
  // A port word of 0x00 names no port and must leave no blank before the closing bracket.
  const Case cases[] = {
      {0x80, 0x115, "(LaserJetII lpt1)"}, {0x81, 0x110, "(LaserJet lpt2)"},
      {0x82, 0x110, "(LaserJet lpt3)"},   {0x40, 0x132, "(Canon com1)"},
      {0x41, 0x133, "(Canon2 com2)"},     {0x01, 0x120, "(Custom file)"},
      {0x00, 0x110, "(LaserJet)"},
  };
  for (const Case& c : cases) {
    ConsoleCapture cap;
    printBanner(c.type, portOfWord(c.port));
    std::string out = cap.text();
    // The banner has two lines; only the one with the model and port is compared.
    std::string first = out.substr(0, out.find("\r\n"));
    EXPECT_EQ(first, std::string("Pendrel: Create printer description, version 2.0Laser (4.0)") +
                         c.line);
  }
}

}  // namespace
