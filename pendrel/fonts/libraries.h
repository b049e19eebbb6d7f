// FreeType and fontconfig, loaded with dlopen when a width table, a
// comparison or a preview is first made, never at the start of a run: the
// two bring libraries of their own, and the compile, the listing and the
// check need none of them. Only their headers are used at build time; a
// build without them (QUILL_FONTS off) has fontsLoad fail with a reason
// saying so.
//
// Each library is a table of the functions this program calls, filled
// once per process, as the loaded library itself is the process's. At the
// process's exit fontconfig's configuration is given back (FcFini), so
// nothing may hold fontconfig objects past then.
#pragma once

#include <cstddef>

#ifdef PENDREL_WITH_FONTS
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#define QUILL_FREETYPE_FUNCTIONS(X)                                                            \
  X(FT_Init_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Select_Charmap) X(FT_Get_Char_Index) \
  X(FT_Get_Advance)

#define QUILL_FONTCONFIG_FUNCTIONS(X)                                                          \
  X(FcInitLoadConfigAndFonts) X(FcNameParse) X(FcPatternCreate) X(FcPatternDestroy)            \
  X(FcPatternAddString) X(FcPatternAddInteger) X(FcPatternGetString) X(FcPatternGetInteger)    \
  X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) X(FcStrCmpIgnoreCase)            \
  X(FcConfigDestroy) X(FcFini)

struct FreeTypeFunctions {
#define QUILL_FONTS_MEMBER(name) decltype(&::name) name;
  QUILL_FREETYPE_FUNCTIONS(QUILL_FONTS_MEMBER)
};

struct FontconfigFunctions {
  QUILL_FONTCONFIG_FUNCTIONS(QUILL_FONTS_MEMBER)
#undef QUILL_FONTS_MEMBER
};

struct FontLibraries {
  FreeTypeFunctions ft;
  FontconfigFunctions fc;
  FT_Library freeType;  // initialised
  FcConfig* config;     // the system's configuration and fonts
};

// The loaded libraries, once fontsLoad has succeeded; else nullptr.
const FontLibraries* fontLibraries();
#endif

// Whether this program was built with fonts.
bool fontsBuilt();

// Loads and starts both libraries (once; later calls give the first
// result). False, with the reason in why, when they cannot be loaded.
bool fontsLoad(char* why, std::size_t capacity);

// The reason of a build without fonts.
constexpr char kFontsNotBuilt[] = "this pendrel was built without fonts (FreeType, fontconfig)";
