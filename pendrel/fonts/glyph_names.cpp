// The glyph names of the Adobe Glyph List (glyphlist.txt, table version 2.0,
// https://github.com/adobe-type-tools/agl-aglfn) whose character one of the
// symbol sets can give, sorted by name (byte order) for a binary search.
// Made from the list by taking its lines of one code point that is such a
// character; the list and this table are under the licence below.
//
// Copyright 2002-2019 Adobe (http://www.adobe.com/).
//
// Redistribution and use in source and binary forms, with or without
// modification, are permitted provided that the following conditions are
// met:
//
// Redistributions of source code must retain the above copyright notice,
// this list of conditions and the following disclaimer.
//
// Redistributions in binary form must reproduce the above copyright
// notice, this list of conditions and the following disclaimer in the
// documentation and/or other materials provided with the distribution.
//
// Neither the name of Adobe nor the names of its contributors may be
// used to endorse or promote products derived from this software without
// specific prior written permission.
//
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS
// "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT
// LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR
// A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT
// HOLDER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL,
// SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT
// LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE,
// DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY
// THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT
// (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE
// OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.
#include "pendrel/fonts/glyph_names.h"

#include <cstring>

namespace {
struct GlyphName {
  const char* name;
  unsigned character;
};

constexpr GlyphName kGlyphNames[] = {
    {"A", 0x0041}, {"AE", 0x00C6}, {"Aacute", 0x00C1}, {"Acircumflex", 0x00C2},
    {"Adieresis", 0x00C4}, {"Agrave", 0x00C0}, {"Aring", 0x00C5}, {"Atilde", 0x00C3}, {"B", 0x0042},
    {"C", 0x0043}, {"Ccedilla", 0x00C7}, {"D", 0x0044}, {"E", 0x0045}, {"Eacute", 0x00C9},
    {"Ecircumflex", 0x00CA}, {"Edieresis", 0x00CB}, {"Egrave", 0x00C8}, {"Eth", 0x00D0},
    {"F", 0x0046}, {"G", 0x0047}, {"Gamma", 0x0393}, {"H", 0x0048}, {"I", 0x0049},
    {"Iacute", 0x00CD}, {"Icircumflex", 0x00CE}, {"Idieresis", 0x00CF}, {"Igrave", 0x00CC},
    {"J", 0x004A}, {"K", 0x004B}, {"L", 0x004C}, {"M", 0x004D}, {"N", 0x004E}, {"Ntilde", 0x00D1},
    {"O", 0x004F}, {"Oacute", 0x00D3}, {"Ocircumflex", 0x00D4}, {"Odieresis", 0x00D6},
    {"Ograve", 0x00D2}, {"Ohm", 0x2126}, {"Omega", 0x2126}, {"Omegagreek", 0x03A9},
    {"Oslash", 0x00D8}, {"Otilde", 0x00D5}, {"P", 0x0050}, {"Phi", 0x03A6}, {"Q", 0x0051},
    {"R", 0x0052}, {"S", 0x0053}, {"SF010000", 0x250C}, {"SF020000", 0x2514}, {"SF030000", 0x2510},
    {"SF040000", 0x2518}, {"SF050000", 0x253C}, {"SF060000", 0x252C}, {"SF070000", 0x2534},
    {"SF080000", 0x251C}, {"SF090000", 0x2524}, {"SF100000", 0x2500}, {"SF110000", 0x2502},
    {"SF190000", 0x2561}, {"SF200000", 0x2562}, {"SF210000", 0x2556}, {"SF220000", 0x2555},
    {"SF230000", 0x2563}, {"SF240000", 0x2551}, {"SF250000", 0x2557}, {"SF260000", 0x255D},
    {"SF270000", 0x255C}, {"SF280000", 0x255B}, {"SF360000", 0x255E}, {"SF370000", 0x255F},
    {"SF380000", 0x255A}, {"SF390000", 0x2554}, {"SF400000", 0x2569}, {"SF410000", 0x2566},
    {"SF420000", 0x2560}, {"SF430000", 0x2550}, {"SF440000", 0x256C}, {"SF450000", 0x2567},
    {"SF460000", 0x2568}, {"SF470000", 0x2564}, {"SF480000", 0x2565}, {"SF490000", 0x2559},
    {"SF500000", 0x2558}, {"SF510000", 0x2552}, {"SF520000", 0x2553}, {"SF530000", 0x256B},
    {"SF540000", 0x256A}, {"Scaron", 0x0160}, {"Sigma", 0x03A3}, {"T", 0x0054}, {"Theta", 0x0398},
    {"Thorn", 0x00DE}, {"U", 0x0055}, {"Uacute", 0x00DA}, {"Ucircumflex", 0x00DB},
    {"Udieresis", 0x00DC}, {"Ugrave", 0x00D9}, {"V", 0x0056}, {"W", 0x0057}, {"X", 0x0058},
    {"Y", 0x0059}, {"Yacute", 0x00DD}, {"Ydieresis", 0x0178}, {"Z", 0x005A}, {"a", 0x0061},
    {"aacute", 0x00E1}, {"acircumflex", 0x00E2}, {"acute", 0x00B4}, {"adieresis", 0x00E4},
    {"ae", 0x00E6}, {"afii08941", 0x20A4}, {"agrave", 0x00E0}, {"alpha", 0x03B1},
    {"ampersand", 0x0026}, {"approxequal", 0x2248}, {"aring", 0x00E5}, {"asciicircum", 0x005E},
    {"asciitilde", 0x007E}, {"asterisk", 0x002A}, {"at", 0x0040}, {"atilde", 0x00E3}, {"b", 0x0062},
    {"backslash", 0x005C}, {"bar", 0x007C}, {"blacksquare", 0x25A0}, {"block", 0x2588},
    {"braceleft", 0x007B}, {"braceright", 0x007D}, {"bracketleft", 0x005B},
    {"bracketright", 0x005D}, {"brokenbar", 0x00A6}, {"bulletoperator", 0x2219}, {"c", 0x0063},
    {"ccedilla", 0x00E7}, {"cedilla", 0x00B8}, {"cent", 0x00A2}, {"circumflex", 0x02C6},
    {"colon", 0x003A}, {"comma", 0x002C}, {"copyright", 0x00A9}, {"currency", 0x00A4},
    {"d", 0x0064}, {"degree", 0x00B0}, {"delta", 0x03B4}, {"dieresis", 0x00A8}, {"divide", 0x00F7},
    {"dkshade", 0x2593}, {"dnblock", 0x2584}, {"dollar", 0x0024}, {"e", 0x0065}, {"eacute", 0x00E9},
    {"ecircumflex", 0x00EA}, {"edieresis", 0x00EB}, {"egrave", 0x00E8}, {"eight", 0x0038},
    {"emdash", 0x2014}, {"epsilon", 0x03B5}, {"equal", 0x003D}, {"equivalence", 0x2261},
    {"eth", 0x00F0}, {"exclam", 0x0021}, {"exclamdown", 0x00A1}, {"f", 0x0066},
    {"filledbox", 0x25A0}, {"five", 0x0035}, {"florin", 0x0192}, {"four", 0x0034},
    {"fourthtonechinese", 0x02CB}, {"g", 0x0067}, {"germandbls", 0x00DF}, {"grave", 0x0060},
    {"greater", 0x003E}, {"greaterequal", 0x2265}, {"guillemotleft", 0x00AB},
    {"guillemotright", 0x00BB}, {"h", 0x0068}, {"hyphen", 0x002D}, {"i", 0x0069},
    {"iacute", 0x00ED}, {"icircumflex", 0x00EE}, {"idieresis", 0x00EF}, {"igrave", 0x00EC},
    {"ilde", 0x02DC}, {"infinity", 0x221E}, {"integralbottom", 0x2321}, {"integralbt", 0x2321},
    {"integraltop", 0x2320}, {"integraltp", 0x2320}, {"intersection", 0x2229}, {"j", 0x006A},
    {"k", 0x006B}, {"l", 0x006C}, {"less", 0x003C}, {"lessequal", 0x2264}, {"lfblock", 0x258C},
    {"lira", 0x20A4}, {"logicalnot", 0x00AC}, {"logicalnotreversed", 0x2310}, {"ltshade", 0x2591},
    {"m", 0x006D}, {"macron", 0x00AF}, {"middot", 0x00B7}, {"mu", 0x00B5}, {"mu1", 0x00B5},
    {"mugreek", 0x03BC}, {"multiply", 0x00D7}, {"n", 0x006E}, {"nbspace", 0x00A0}, {"nine", 0x0039},
    {"nonbreakingspace", 0x00A0}, {"nsuperior", 0x207F}, {"ntilde", 0x00F1}, {"numbersign", 0x0023},
    {"o", 0x006F}, {"oacute", 0x00F3}, {"ocircumflex", 0x00F4}, {"odieresis", 0x00F6},
    {"ograve", 0x00F2}, {"one", 0x0031}, {"onehalf", 0x00BD}, {"onequarter", 0x00BC},
    {"onesuperior", 0x00B9}, {"ordfeminine", 0x00AA}, {"ordmasculine", 0x00BA}, {"oslash", 0x00F8},
    {"otilde", 0x00F5}, {"overscore", 0x00AF}, {"p", 0x0070}, {"paragraph", 0x00B6},
    {"parenleft", 0x0028}, {"parenright", 0x0029}, {"percent", 0x0025}, {"period", 0x002E},
    {"periodcentered", 0x00B7}, {"peseta", 0x20A7}, {"phi", 0x03C6}, {"pi", 0x03C0},
    {"plus", 0x002B}, {"plusminus", 0x00B1}, {"q", 0x0071}, {"question", 0x003F},
    {"questiondown", 0x00BF}, {"quotedbl", 0x0022}, {"quotesingle", 0x0027}, {"r", 0x0072},
    {"radical", 0x221A}, {"registered", 0x00AE}, {"revlogicalnot", 0x2310}, {"rtblock", 0x2590},
    {"s", 0x0073}, {"scaron", 0x0161}, {"section", 0x00A7}, {"semicolon", 0x003B},
    {"seven", 0x0037}, {"sfthyphen", 0x00AD}, {"shade", 0x2592}, {"shadedark", 0x2593},
    {"shadelight", 0x2591}, {"shademedium", 0x2592}, {"sigma", 0x03C3}, {"six", 0x0036},
    {"slash", 0x002F}, {"softhyphen", 0x00AD}, {"space", 0x0020}, {"spacehackarabic", 0x0020},
    {"sterling", 0x00A3}, {"t", 0x0074}, {"tau", 0x03C4}, {"thorn", 0x00FE}, {"three", 0x0033},
    {"threequarters", 0x00BE}, {"threesuperior", 0x00B3}, {"tilde", 0x02DC}, {"two", 0x0032},
    {"twosuperior", 0x00B2}, {"u", 0x0075}, {"uacute", 0x00FA}, {"ucircumflex", 0x00FB},
    {"udieresis", 0x00FC}, {"ugrave", 0x00F9}, {"underscore", 0x005F}, {"upblock", 0x2580},
    {"v", 0x0076}, {"verticalbar", 0x007C}, {"w", 0x0077}, {"x", 0x0078}, {"y", 0x0079},
    {"yacute", 0x00FD}, {"ydieresis", 0x00FF}, {"yen", 0x00A5}, {"z", 0x007A}, {"zero", 0x0030},
};

unsigned listed(const char* name) {
  std::size_t low = 0, high = sizeof kGlyphNames / sizeof kGlyphNames[0];
  while (low < high) {
    std::size_t mid = (low + high) / 2;
    int order = std::strcmp(name, kGlyphNames[mid].name);
    if (order == 0) return kGlyphNames[mid].character;
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return 0;
}

// uniXXXX (four hexadecimal digits, upper case) or uXXXX to uXXXXXX, as
// the glyph list's rules name any character; 0 for another form.
unsigned byCodePoint(const char* name) {
  int digits;
  if (std::strncmp(name, "uni", 3) == 0) {
    name += 3;
    digits = 4;
  } else if (name[0] == 'u') {
    name += 1;
    digits = (int)std::strlen(name);
    if (digits < 4 || digits > 6) return 0;
  } else {
    return 0;
  }
  unsigned value = 0;
  int i = 0;
  for (; i < digits; i++) {
    char c = name[i];
    if (c >= '0' && c <= '9')
      value = value * 16 + (unsigned)(c - '0');
    else if (c >= 'A' && c <= 'F')
      value = value * 16 + (unsigned)(c - 'A' + 10);
    else
      return 0;
  }
  if (name[i] != '\0') return 0;
  bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return surrogate || value > 0x10FFFF ? 0 : value;
}
}  // namespace

unsigned glyphNameCharacter(const char* name) {
  unsigned c = listed(name);
  return c ? c : byCodePoint(name);
}
