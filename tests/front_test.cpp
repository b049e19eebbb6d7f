// The start of every pendrel run: profile, banner, command line.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness.h"

namespace {

const char kUsage[] =
    "Usage: pendrel prfname\n"
    "                 to make a prf file called prfname.prf\n"
    "                 from a text file called prfname.prt\n"
    "or:    pendrel prfname t\n"
    "                 to make a text file called prfname.prt\n"
    "                 from a prf file called prfname.prf\n"
    "or:    pendrel prfname list\n"
    "                 to make a listing on your printer\n"
    "                 summarizing the fonts in prfname.prf\n";

std::string banner(const std::string& model) { return pendrelBanner(model); }

RunResult run(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& path = "") {
  RunOptions opt;
  opt.cwd = dir.path();
  opt.noInput = true;
  if (path.empty())
    opt.unsetEnv = {"PATH"};
  else
    opt.env = {{"PATH", path}};
  return runProgram(pendrelPath(), args, opt);
}

TEST(CommandLine, WrongCommandLinesGetTheUsage) {
  TempDir dir;
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"a", "b", "c"}, {"fonts", "x"}, {"fonts", ""}, {"fonts", "7"}};
  for (const auto& args : wrong) {
    RunResult r = run(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(noProfileHead() + kUsage));
  }
}

TEST(CommandLine, ModeWordsByFirstLetter) {
  TempDir dir;
  struct Case {
    const char* mode;
    const char* lines;
  };
  const Case cases[] = {
      {"T", "Converting the prf file: fonts.prf\n       to the text file: fonts.prt\n"},
      {"text", "Converting the prf file: fonts.prf\n       to the text file: fonts.prt\n"},
      {"print", "Converting the text file: fonts.prt\n         to the prf file: fonts.prf\n"},
      {"List",
       "Printing a summary to your printer.  Make sure the printer is online.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    RunResult r = run(dir, {"fonts", c.mode});
    std::string head = crlf(noProfileHead() + c.lines);
    EXPECT_EQ(r.out.substr(0, head.size()), head);
  }
}

TEST(CommandLine, ExtensionsAreSuppliedAutomatically) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* prt;
  };
  const Case cases[] = {{"fonts.prt", "fonts.prt"}, {"../x/fonts", ".prt"}, {"a.b.c", "a.prt"}};
  for (const Case& c : cases) {
    RunResult r = run(dir, {c.name, "t"});
    std::string head = crlf(noProfileHead() +
                            "File extensions are supplied automatically\n");
    EXPECT_EQ(r.out.substr(0, head.size()), head) << c.name;
    std::string prt = std::string("to the text file: ") + c.prt + "\r\n";
    EXPECT_NE(r.out.find(prt), std::string::npos) << c.name;
  }
}

TEST(CommandLine, LongStemsWork) {
  TempDir dir;
  std::string stem(200, 's');
  RunResult r = run(dir, {stem, "t"});
  EXPECT_NE(r.out.find("Converting the prf file: " + stem + ".prf\r\n"), std::string::npos);
}

struct ProfileCase {
  const char* profile;
  const char* bannerModel;  // the banner's parenthesised text
  const char* before;       // console text before the banner
};

TEST(Profile, ModelsAndPortWords) {
  const ProfileCase cases[] = {
      {"1: laserjetii lpt1, 2: 80, 3: 24, 4: 8, 5: 8 32 8; 6: c:\\fonts\\, 7: quiltype.prf, 8: "
       "quilwide.prf",
       "LaserJetII lpt1", ""},
      {"model laserjet lpt2, a 1, b 2, c 3, d 8 32 8 ; e x f y g z", "LaserJet lpt2", ""},
      {"m laserjet\r\n parallel\r\n,a 1,b 2,c 3,d 8,e,f,g", "LaserJet lpt1", ""},
      {"m canon lpt3, a 1, b 2, c 3, d 1 2 3 4, e x, f y, g z", "Canon lpt3", ""},
      {"m canon2 serial, a 1, b 2, c 3, d ;", "Canon2 com1", ""},
      {"m canon1 com2, a 1, b 2, c 3, d ;", "Canon com2", ""},
      {"m laserjet, a 1, b 2, c 3, d ;", "LaserJet", ""},
      {"m LASERJET LPT2, a 1, b 2, c 3, d ;", "LaserJet", ""},
      {"m laserjet usb, a 1, b 2, c 3, d ;", "LaserJet", ""},
      {"m 0288 com1, a 1, b 2, c 3, d ;", "Custom com1", ""},
      {"\"quoted label\" laserjet+ lpt1, a 1, b 2, c 3, d ;", "LaserJet+ lpt1", ""},
      {"m laserjetii+8m, a 1, b 2, c 3, d ;", "LaserJet",
       "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n"},
      {"m laserjetiilaserjetiilaserjetii lpt1, a 1, b 2, c 3, d ;", "LaserJet lpt1",
       "Unknown printer type in the file quiltype.pro.  Assuming LaserJet.\n"},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.profile);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), c.profile);
    RunResult r = run(dir, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(std::string(c.before) + banner(c.bannerModel) + kUsage));
  }
}

TEST(Profile, FilePortCreatesTheCaptureFileEvenForTheUsage) {
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), "m laserjet file, a 1, b 2, c 3, d ;");
  writeFile(dir.file("quilprn.cap"), "old bytes");
  RunResult r = run(dir, {"a", "b", "c"});
  EXPECT_EQ(r.out, crlf(banner("LaserJet file") + kUsage));
  EXPECT_TRUE(fileExists(dir.file("quilprn.cap")));
  EXPECT_EQ(readFile(dir.file("quilprn.cap")), "");
}

TEST(Profile, CaptureFileThatCannotBeCreated) {
  TempDir dir;
  writeFile(dir.file("quiltype.pro"), "m laserjet file, a 1, b 2, c 3, d ;");
  ASSERT_EQ(system(("mkdir '" + dir.file("quilprn.cap") + "'").c_str()), 0);
  RunResult r = run(dir, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, crlf("Can't create the capture file 'quilprn.cap'.\n"));
}

TEST(Profile, FoundAlongPathAfterTheCurrentDirectory) {
  TempDir dir, a, b;
  writeFile(b.file("quiltype.pro"), "m canon lpt2, a 1, b 2, c 3, d ;");
  RunResult r = run(dir, {}, a.path() + "::" + b.path());
  EXPECT_EQ(r.out, crlf(banner("Canon lpt2") + kUsage));
  // One in the current directory wins.
  writeFile(dir.file("quiltype.pro"), "m laserjet com1, a 1, b 2, c 3, d ;");
  r = run(dir, {}, a.path() + "::" + b.path());
  EXPECT_EQ(r.out, crlf(banner("LaserJet com1") + kUsage));
}

TEST(Profile, ErrorsShowTheirContext) {
  struct Case {
    std::string profile;
    std::string console;
  };
  std::string tail(120, 't');
  const Case cases[] = {
      {"m laserjet, a 1, b 2, c 3, d 1 2 3 4 5;" + tail,
       "Profile backspace string too long\njust before: " + tail.substr(0, 100)},
      {"m laserjet, a x1, b 2, c 3, d ;", "Expecting an integer\njust before: x1, b 2, c 3, d ;"},
      {"m laserjet, a 1, b 2, c ", "Expecting an integer\njust before: "},
      {"m laserjet, a 1, b 2, c 3, d 8 32", "Expecting an integer\njust before: "},
      {"m laserjet, a 123456789012345678901, b",
       "Number is too long\njust before: , b"},
      {"m laserjet, a 1, b 2, c 3, d ; e \"open", "Unexpected end-of-file"},
      // The comma belongs to the port word only at its end: "lpt2,a" is one
      // word, and the label "1" leaves "b" where a number must be.
      {"m laserjet lpt2,a 1, b 2, c 3, d ;", "Expecting an integer\njust before:  2, c 3, d ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    TempDir dir;
    writeFile(dir.file("quiltype.pro"), c.profile);
    RunResult r = run(dir, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, crlf(c.console));
  }
}

TEST(Profile, ADirectoryNamedLikeTheProfileIsNoProfile) {
  TempDir dir;
  ASSERT_EQ(system(("mkdir '" + dir.file("quiltype.pro") + "'").c_str()), 0);
  RunResult r = run(dir, {});
  EXPECT_EQ(r.out, crlf(noProfileHead() + kUsage));
}

}  // namespace
