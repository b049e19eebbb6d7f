/*
 * Checks two steps of font reading: glyphNameCharacter turns a glyph's name into a character code,
 * and afmRead builds a table from AFM text that afmAdvance then searches by that code. The tests
 * feed whole small files held in memory, so no font needs to be installed. A table read with
 * success is handed to afmFree, and refused input must leave none behind.
 */
#include "pendrel/fonts/afm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pendrel/fonts/glyph_names.h"

namespace {

TEST(GlyphNames, ListedNamesAndCodePointForms) {
  struct Row {
    const char* name;
    unsigned character;
  };
  // Zero means that no character is known. The refused forms show the limits: hexadecimal digits
  // in lower case (uni00e9), five digits after uni, a surrogate (D800), a value past 10FFFF and
  // only two digits after u. A suffix is not stripped here, so Eacute.sc gives 0.
  const Row rows[] = {
      {"A", 0x41},          {"space", 0x20},         {"eacute", 0xE9},
      {"Omega", 0x2126},    {"SF100000", 0x2500},    {"lira", 0x20A4},
      {"uni02CB", 0x02CB},  {"u1F600", 0x1F600},     {"u00E9", 0xE9},
      {"uni00e9", 0},       {"uni00E9A", 0},         {"uniD800", 0},
      {"u110000", 0},       {"u12", 0},              {"notaglyph", 0},
      {"", 0},              {"Eacute.sc", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(glyphNameCharacter(r.name), r.character) << r.name;
}

const char kAfm[] =
    "StartFontMetrics 3.0\r\n"
    "Comment a test face\r\n"
    "FontName Test-Regular\r\n"
    "FamilyName Test Sans\r\n"
    "StartCharMetrics 9\r\n"
    "C 32 ; WX 278 ; N space ; B 0 0 0 0 ;\r\n"
    "C 65 ; WX 667.5 ; N A ; B 0 0 600 700 ;\r\n"
    "C -1 ; WX 500 ; N a.sc ; B 0 0 1 1 ;\r\n"
    "C 97 ; WX 556 ; N a ; B 0 0 1 1 ;\r\n"
    "C -1 ; WX 400 ; N b.alt ;\r\n"
    "C -1 ; WX 611 ; N uni02CB ;\r\n"
    "C -1 ; WX 999 ; N space ;\r\n"  // a second glyph of one character: the first serves
    "C -1 ; N nowidth ;\r\n"
    "C -1 ; W 720 0 ; N c ;\r\n"
    "C -1 ; WX 10 ; N private.glyph ;\r\n"
    "EndCharMetrics\r\n"
    "C 100 ; WX 1 ; N d ;\r\n"  // after the metrics: not a glyph
    "EndFontMetrics\r\n";

TEST(Afm, ReadsAdvancesByCharacter) {
  AfmMetrics m;
  // The terminating NUL is no part of the text, hence the 1 taken from the size.
  ASSERT_TRUE(afmRead(kAfm, sizeof kAfm - 1, &m));
  EXPECT_STREQ(m.family, "Test Sans");
  struct Row {
    unsigned character;
    bool found;
    long advance;  // thousandths of a unit
  };
  // Advances keep the fraction of the file as whole thousandths: WX 667.5 becomes 667500.
  const Row rows[] = {
      {0x20, true, 278000}, {0x41, true, 667500}, {0x61, true, 556000},  // the plain a, not a.sc
      {0x62, true, 400000},  // only a variant: it serves
      {0x2CB, true, 611000}, {0x63, true, 720000}, {0x64, false, 0},     {0x65, false, 0},
  };
  for (const Row& r : rows) {
    long advance = -1;
    EXPECT_EQ(afmAdvance(&m, r.character, &advance), r.found) << r.character;
    if (r.found) {
      EXPECT_EQ(advance, r.advance) << r.character;
    }
  }
  afmFree(&m);
}

TEST(Afm, FontNameWhenNoFamilyAndRefusals) {
  AfmMetrics m;
  std::string noFamily = "StartFontMetrics 2.0\nFontName Only-Name\nStartCharMetrics 1\n"
                         "C 32 ; WX 250 ; N space ;\nEndCharMetrics\n";
  ASSERT_TRUE(afmRead(noFamily.data(), noFamily.size(), &m));
  EXPECT_STREQ(m.family, "Only-Name");
  long advance;
  EXPECT_TRUE(afmAdvance(&m, 0x20, &advance));
  EXPECT_EQ(advance, 250000);
  afmFree(&m);

  const char* refused[] = {
      "",
      "Comment no start\nStartFontMetrics 3.0\nStartCharMetrics 0\nEndCharMetrics\n",
      "StartFontMetrics 3.0\nFontName X\n",  // no metrics at all
      "StartFontMetricsX 3.0\nStartCharMetrics 0\nEndCharMetrics\n",
      "\x80PNG binary",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(afmRead(text, std::strlen(text), &m)) << text;
    // A null table after a refusal means the loop has nothing to free.
    EXPECT_EQ(m.advances, nullptr);
  }
}

}  // namespace
