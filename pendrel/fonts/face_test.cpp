/*
 * Checks the opens and queries of face.h against real fonts installed on the machine, mostly by
 * turning faces into width tables and comparing them code by code. Two routes to the same face,
 * such as a file and a fontconfig match, must give equal tables. The last test covers the refusals
 * and their exact wording. Tests skip where fonts are not built in or a probed file is missing,
 * and each closes the faces it opened once its checks are done.
 */
#include "pendrel/fonts/face.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "pendrel/fonts/libraries.h"
#include "pendrel/fonts/width_table.h"

namespace {

const std::string kOpenType = "/usr/share/fonts/opentype/urw-base35/";
const std::string kType1 = "/usr/share/fonts/type1/urw-base35/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Skips the test where the fonts are not installed or not built in.
#define NEED_FONTS(path)                                                                  \
  do {                                                                                    \
    if (!fontsBuilt()) GTEST_SKIP() << "built without fonts";                           \
    if (!exists(path)) GTEST_SKIP() << path << " missing (fonts-urw-base35, fonts-liberation2)"; \
  } while (0)

struct Widths {
  int widths[kWidthCodes];
  bool present[kWidthCodes];
};

// The tables come back by value, so they stay valid after the face is closed.
Widths widthsOf(Face* face, SymbolSet set, int size) {
  Widths w;
  faceWidths(face, set, size, w.widths, w.present);
  return w;
}

// One face in each of its forms: the OpenType font, the Type 1 font and
// its AFM file give the same widths in every symbol set, and so does the
// face fontconfig finds for its family and style.
TEST(Face, EveryFormOfAFaceGivesTheSameWidths) {
  // Probes one file for the whole set; if another of the fonts below is missing, the test fails at
  // its ASSERT and does not skip.
  NEED_FONTS(kOpenType + "NimbusSans-Regular.otf");
  struct Row {
    const char* file;  // without the extension
    const char* pattern;
  };
  const Row rows[] = {
      {"NimbusSans-Regular", "Nimbus Sans"},
      {"NimbusSans-Bold", "Nimbus Sans:bold"},
      {"NimbusSans-Italic", "Nimbus Sans:italic"},
      {"NimbusRoman-Regular", "Nimbus Roman"},
      {"NimbusRoman-BoldItalic", "Nimbus Roman:bold:italic"},
      {"NimbusMonoPS-Regular", "Nimbus Mono PS"},
      {"C059-Roman", "C059"},
      {"URWGothic-Book", "URW Gothic"},
  };
  const SymbolSet sets[] = {SymbolSet::kRoman8, SymbolSet::kLatin1, SymbolSet::kPc8,
                            SymbolSet::kAscii};
  for (const Row& row : rows) {
    std::string forms[] = {kOpenType + row.file + ".otf", kType1 + row.file + ".t1",
                           kType1 + row.file + ".afm"};
    char why[512];
    // Places 0 to 2 are the files in the order of forms, and 3 is fontconfig's match. Place 0 is
    // the reference for the others.
    Face* faces[4];
    for (int i = 0; i < 3; i++) {
      faces[i] = faceOpenFile(forms[i].c_str(), why, sizeof why);
      ASSERT_NE(faces[i], nullptr) << forms[i] << ": " << why;
    }
    faces[3] = faceOpenPattern(row.pattern, why, sizeof why);
    ASSERT_NE(faces[3], nullptr) << row.pattern << ": " << why;
    for (SymbolSet set : sets) {
      Widths first = widthsOf(faces[0], set, 1000);
      int present = 0;
      for (int code = 0; code < kWidthCodes; code++) present += first.present[code];
      // Printable ASCII, 0x20 to 0x7E, is 95 characters. Without this floor, four empty tables
      // would agree and pass.
      EXPECT_GE(present, 95) << row.file;
      for (int i = 1; i < 4; i++) {
        Widths other = widthsOf(faces[i], set, 1000);
        for (int code = 0; code < kWidthCodes; code++) {
          EXPECT_EQ(other.present[code], first.present[code])
              << forms[0] << " and form " << i << ", set " << symbolSetId(set) << " code " << code;
          EXPECT_EQ(other.widths[code], first.widths[code])
              << forms[0] << " and form " << i << ", set " << symbolSetId(set) << " code " << code;
        }
      }
    }
    // Compares names that come by different ways: FreeType's for two files, the AFM's own, and the
    // spelling fontconfig matched.
    for (Face* f : faces) EXPECT_STREQ(faceFamily(f), faceFamily(faces[0]));
    for (Face* f : faces) faceClose(f);
  }
}

// Liberation comes as TrueType alone: the file and the pattern agree, and
// its em is not 1000 units.
TEST(Face, TrueTypeByFileAndByPattern) {
  NEED_FONTS(kLiberation + "LiberationSans-Regular.ttf");
  char why[512];
  Face* file = faceOpenFile((kLiberation + "LiberationSans-Regular.ttf").c_str(), why, sizeof why);
  ASSERT_NE(file, nullptr) << why;
  // Neither italic nor bold asks for the upright regular style, which must lead to the same widths
  // as the file.
  Face* found = faceOpenStandIn("Liberation Sans", false, false, why, sizeof why);
  ASSERT_NE(found, nullptr) << why;
  EXPECT_EQ(faceUnitsPerEm(file), 2048);
  EXPECT_STREQ(faceFamily(found), "Liberation Sans");
  Widths a = widthsOf(file, SymbolSet::kRoman8, 1000);
  Widths b = widthsOf(found, SymbolSet::kRoman8, 1000);
  for (int code = 0; code < kWidthCodes; code++) EXPECT_EQ(a.widths[code], b.widths[code]) << code;
  EXPECT_NE(faceFreeType(file), nullptr);
  EXPECT_NE(faceGlyphIndex(file, 'A'), 0u);
  // U+E000 opens Unicode's private use area, where this font is expected to have no glyph, so the
  // answer is 0.
  EXPECT_EQ(faceGlyphIndex(file, 0xE000), 0u);
  faceClose(file);
  faceClose(found);
}

// Roman-8's upper half: 0xC5 is e acute, with that character's width, and
// 0xA9 the grave accent where the font has no U+02CB.
TEST(Face, Roman8CodesAboveTheAsciiHalf) {
  NEED_FONTS(kType1 + "NimbusSans-Regular.afm");
  char why[512];
  Face* face = faceOpenFile((kType1 + "NimbusSans-Regular.afm").c_str(), why, sizeof why);
  ASSERT_NE(face, nullptr) << why;
  EXPECT_EQ(faceFreeType(face), nullptr);
  EXPECT_EQ(faceGlyphIndex(face, 'A'), 0u);
  Widths roman8 = widthsOf(face, SymbolSet::kRoman8, 1000);
  Widths latin1 = widthsOf(face, SymbolSet::kLatin1, 1000);
  long eacute;
  ASSERT_TRUE(faceAdvance(face, 0xE9, &eacute));
  // The AFM's 556 comes back as 556000, so AFM advances are counted in thousandths of an AFM unit.
  EXPECT_EQ(eacute, 556000);  // 556 of 1000 in the AFM
  // Pins the scaled number itself; the comparison after it would still pass if both symbol sets
  // were wrong in the same way.
  EXPECT_EQ(roman8.widths[0xC5], 23);
  EXPECT_EQ(roman8.widths[0xC5], latin1.widths[0xE9]);
  EXPECT_TRUE(roman8.present[0xA9]);
  EXPECT_EQ(roman8.widths[0xA9], latin1.widths['`']);
  // A code without a character must be marked absent, not just given some width.
  EXPECT_FALSE(roman8.present[0xFF]);
  EXPECT_FALSE(roman8.present[0x80]);
  faceClose(face);
}

// The open checks the family but not the style, so a wrong slant or weight would come back as a
// success. Comparing widths with the file of each style is what would show it.
TEST(Face, StandInsInTheirStyles) {
  NEED_FONTS(kOpenType + "NimbusRoman-BoldItalic.otf");
  char why[512];
  struct Row {
    bool italic, bold;
    const char* file;
  };
  const Row rows[] = {{false, false, "NimbusRoman-Regular"},
                      {true, false, "NimbusRoman-Italic"},
                      {false, true, "NimbusRoman-Bold"},
                      {true, true, "NimbusRoman-BoldItalic"}};
  for (const Row& r : rows) {
    Face* standIn = faceOpenStandIn("Nimbus Roman", r.italic, r.bold, why, sizeof why);
    ASSERT_NE(standIn, nullptr) << why;
    Face* file = faceOpenFile((kOpenType + r.file + ".otf").c_str(), why, sizeof why);
    ASSERT_NE(file, nullptr) << why;
    Widths a = widthsOf(standIn, SymbolSet::kLatin1, 1000);
    Widths b = widthsOf(file, SymbolSet::kLatin1, 1000);
    for (int code = 0; code < kWidthCodes; code++)
      EXPECT_EQ(a.widths[code], b.widths[code]) << r.file;
    faceClose(standIn);
    faceClose(file);
  }
}

// Without fonts built in, there is one reason to check and the test ends there. Otherwise it goes
// from files that are no fonts to families that are not installed.
TEST(Face, Refusals) {
  if (!fontsBuilt()) {
    char why[512];
    EXPECT_EQ(faceOpenPattern("Nimbus Sans", why, sizeof why), nullptr);
    EXPECT_STREQ(why, kFontsNotBuilt);
    return;
  }
  char why[512];
  // Fonts can be built in and their libraries still fail to load on this machine, which is a skip
  // and not a failure.
  if (!fontsLoad(why, sizeof why)) GTEST_SKIP() << why;
  std::string dir = ::testing::TempDir();
  // The process number keeps test runs going on at the same time from sharing the file.
  std::string text = dir + "/face_test_not_a_font." + std::to_string(getpid()) + ".afm";
  FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The misspelt first word keeps the AFM reader from taking the file, although its name ends in
  // .afm: the contents decide, not the extension.
  std::fputs("StartFontMetrix 3.0\nnot a font\n", f);
  std::fclose(f);
  EXPECT_EQ(faceOpenFile(text.c_str(), why, sizeof why), nullptr);
  EXPECT_EQ(std::string(why), "'" + text + "' is not a font file");
  // A directory passes stat but is not a regular file, so it is refused before FreeType sees it.
  EXPECT_EQ(faceOpenFile(dir.c_str(), why, sizeof why), nullptr);
  EXPECT_EQ(std::string(why), "'" + dir + "' is not a font file");
  // With the file gone, the same path now fails in stat, and the message carries the system's
  // reason.
  std::remove(text.c_str());
  EXPECT_EQ(faceOpenFile(text.c_str(), why, sizeof why), nullptr);
  EXPECT_EQ(std::string(why), "can't read '" + text + "' (No such file or directory)");

  // From here on real fonts are needed; the checks above have already run.
  if (!exists(kOpenType + "NimbusSans-Regular.otf")) GTEST_SKIP() << "fonts-urw-base35 missing";
  // A family that is not there: fontconfig's nearest is named, never used.
  EXPECT_EQ(faceOpenPattern("Nimbus Sanz:bold", why, sizeof why), nullptr);
  // Finding the text at 0 with rfind limited to 0 means "starts with". The rest of the message
  // names whichever font fontconfig holds nearest, which depends on the machine. The family is
  // quoted without ":bold", as it is taken from the parsed pattern.
  EXPECT_EQ(std::string(why).rfind("no font of the family 'Nimbus Sanz' (the nearest is '", 0), 0u)
      << why;
  EXPECT_EQ(faceOpenStandIn("No Such Family", false, false, why, sizeof why), nullptr);
  EXPECT_EQ(std::string(why).rfind("no font of the family 'No Such Family' (the nearest is '", 0),
            0u)
      << why;
  // Case does not count.
  Face* face = faceOpenPattern("nimbus sans", why, sizeof why);
  ASSERT_NE(face, nullptr) << why;
  // The name is the font's own spelling, not the lower case that was asked for.
  EXPECT_STREQ(faceFamily(face), "Nimbus Sans");
  faceClose(face);
}

}  // namespace
