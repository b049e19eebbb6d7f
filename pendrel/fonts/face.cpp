#include "pendrel/fonts/face.h"

#include <cstdio>
#include <cstdlib>

#include "pendrel/fonts/libraries.h"

#ifndef PENDREL_WITH_FONTS

struct Face {};

namespace {
Face* notBuilt(char* why, std::size_t capacity) {
  std::snprintf(why, capacity, "%s", kFontsNotBuilt);
  return nullptr;
}
}  // namespace

Face* faceOpenFile(const char*, char* why, std::size_t capacity) { return notBuilt(why, capacity); }
Face* faceOpenPattern(const char*, char* why, std::size_t capacity) {
  return notBuilt(why, capacity);
}
Face* faceOpenStandIn(const char*, bool, bool, char* why, std::size_t capacity) {
  return notBuilt(why, capacity);
}
// No open in this build returns a face, so these exist for callers to link against and never look
// at their argument.
void faceClose(Face*) {}
const char* faceFamily(const Face*) { return ""; }
int faceUnitsPerEm(const Face*) { return 0; }
bool faceAdvance(const Face*, unsigned, long*) { return false; }
unsigned faceGlyphIndex(const Face*, unsigned) { return 0; }
void* faceFreeType(const Face*) { return nullptr; }

#else

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pendrel/fonts/afm.h"
#include "runtime/input.h"

struct Face {
  FT_Face ft;       // nullptr for an AFM face
  AfmMetrics afm;
  int unitsPerEm;
  char family[256];
};

namespace {
// No AFM file comes near this.
constexpr std::size_t kAfmMaxBytes = 16 << 20;

// The zeroed memory matters: ft starts as nullptr, and openAfm leaves it so, which is what marks
// an AFM face.
Face* newFace(char* why, std::size_t capacity) {
  Face* face = (Face*)std::calloc(1, sizeof(Face));
  if (!face) std::snprintf(why, capacity, "out of memory");
  return face;
}

void notAFont(const char* path, char* why, std::size_t capacity) {
  std::snprintf(why, capacity, "'%s' is not a font file", path);
}

// A face FreeType opens and can scale; false for anything else (a bitmap
// font has no advances in font units).
bool openFreeType(const FontLibraries* lib, const char* path, int index, Face* face) {
  FT_Face ft;
  if (lib->ft.FT_New_Face(lib->freeType, path, index, &ft) != 0) return false;
  // An em of 0 units would give the advances no scale. The face is closed here because the caller
  // never gets to see it.
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
    lib->ft.FT_Done_Face(ft);
    return false;
  }
  lib->ft.FT_Select_Charmap(ft, FT_ENCODING_UNICODE);  // without one, no character has a glyph
  // Nothing is written to face before the checks pass, so after a failure faceOpenFile can hand
  // the same face to openAfm.
  face->ft = ft;
  face->unitsPerEm = ft->units_per_EM;
  std::snprintf(face->family, sizeof face->family, "%s", ft->family_name ? ft->family_name : "");
  return true;
}

// 0 when the file is an AFM file read into face, else the errno of a
// failed read, or -1 for a file that is no AFM file.
int openAfm(const char* path, Face* face) {
  Input in;
  if (!inputOpen(&in, path)) return errno;
  Bytes bytes;
  int error = 0;
  ReadAll got = inputReadAll(&in, &bytes, kAfmMaxBytes, &error);
  inputClose(&in);
  // Stays -1 when the read ends in a way not named below, or when afmRead refuses the bytes;
  // faceOpenFile then says it is not a font file.
  int result = -1;
  if (got == ReadAll::failed)
    result = error;
  else if (got == ReadAll::noMemory)
    result = ENOMEM;
  else if (got == ReadAll::complete && afmRead((const char*)bytes.data, bytes.size, &face->afm))
    result = 0;
  // The metrics outlive the text they were read from, so nothing in face->afm may point into
  // bytes.
  bytesFree(&bytes);
  if (result == 0) {
    face->unitsPerEm = kAfmUnitsPerEm;
    std::snprintf(face->family, sizeof face->family, "%s", face->afm.family);
  }
  return result;
}

// The match of pattern (which the call destroys) when it is of family, or
// nullptr with the reason.
Face* openMatch(const FontLibraries* lib, FcPattern* pattern, const char* family, char* why,
                std::size_t capacity) {
  const FontconfigFunctions& fc = lib->fc;
  fc.FcConfigSubstitute(lib->config, pattern, FcMatchPattern);
  fc.FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = fc.FcFontMatch(lib->config, pattern, &result);
  // Destroyed before the match is looked at, so that each return below has released it. For the
  // same reason family must not point into pattern.
  fc.FcPatternDestroy(pattern);
  if (!match) {
    std::snprintf(why, capacity, "no font of the family '%s' (there are no fonts)", family);
    return nullptr;
  }
  FcChar8* matched = nullptr;
  bool same = false;
  // A font can carry several family names, and one equal to family is enough. The loop stops with
  // matched at that name, which is the spelling copied into the face further down.
  for (int i = 0; !same && fc.FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch;
       i++)
    same = fc.FcStrCmpIgnoreCase(matched, (const FcChar8*)family) == 0;
  FcChar8* file = nullptr;
  int index = 0;
  Face* face = nullptr;
  if (!same) {
    FcChar8* nearest = nullptr;
    // Read again from the first name, since the loop has left matched at the last one it tried.
    fc.FcPatternGetString(match, FC_FAMILY, 0, &nearest);
    std::snprintf(why, capacity, "no font of the family '%s' (the nearest is '%s')", family,
                  nearest ? (const char*)nearest : "");
  } else if (fc.FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    std::snprintf(why, capacity, "no font of the family '%s' has a file", family);
  } else if ((face = newFace(why, capacity)) != nullptr) {
    // One file can hold several faces, as a TrueType collection does; index stays 0 when the match
    // gives none.
    fc.FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (!openFreeType(lib, (const char*)file, index, face)) {
      notAFont((const char*)file, why, capacity);
      std::free(face);
      face = nullptr;
    } else if (matched) {
      // The family as the font spells it, for messages.
      std::snprintf(face->family, sizeof face->family, "%s", (const char*)matched);
    }
  }
  // The strings file and matched belong to the match, so it goes only after their last use.
  fc.FcPatternDestroy(match);
  return face;
}
}  // namespace

Face* faceOpenFile(const char* path, char* why, std::size_t capacity) {
  if (!fontsLoad(why, capacity)) return nullptr;
  const FontLibraries* lib = fontLibraries();
  // Asked before FreeType, whose failure is reduced to false and could not tell a missing file
  // from one of the wrong kind.
  struct stat st;
  if (stat(path, &st) != 0) {
    std::snprintf(why, capacity, "can't read '%s' (%s)", path, std::strerror(errno));
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    notAFont(path, why, capacity);
    return nullptr;
  }
  Face* face = newFace(why, capacity);
  if (!face) return nullptr;
  if (openFreeType(lib, path, 0, face)) return face;
  int error = openAfm(path, face);
  if (error == 0) return face;
  // A positive error is an errno from reading; -1 means the bytes were read but are no font.
  if (error > 0)
    std::snprintf(why, capacity, "can't read '%s' (%s)", path, std::strerror(error));
  else
    notAFont(path, why, capacity);
  std::free(face);
  return nullptr;
}

Face* faceOpenPattern(const char* pattern, char* why, std::size_t capacity) {
  if (!fontsLoad(why, capacity)) return nullptr;
  const FontLibraries* lib = fontLibraries();
  FcPattern* parsed = lib->fc.FcNameParse((const FcChar8*)pattern);
  if (!parsed) {
    std::snprintf(why, capacity, "'%s' is neither a font file nor a font pattern", pattern);
    return nullptr;
  }
  // The family as asked for, before fontconfig adds its own.
  char family[256] = "";
  FcChar8* asked = nullptr;
  if (lib->fc.FcPatternGetString(parsed, FC_FAMILY, 0, &asked) != FcResultMatch) {
    lib->fc.FcPatternDestroy(parsed);
    std::snprintf(why, capacity, "'%s' names no font family", pattern);
    return nullptr;
  }
  // Copied because asked points into parsed, which openMatch destroys before it compares names and
  // words its messages.
  std::snprintf(family, sizeof family, "%s", (const char*)asked);
  return openMatch(lib, parsed, family, why, capacity);
}

// Slant and weight are only wishes to fontconfig: openMatch checks the family and not the style,
// so a family without an italic can still give a face.
Face* faceOpenStandIn(const char* family, bool italic, bool bold, char* why,
                      std::size_t capacity) {
  if (!fontsLoad(why, capacity)) return nullptr;
  const FontLibraries* lib = fontLibraries();
  const FontconfigFunctions& fc = lib->fc;
  FcPattern* pattern = fc.FcPatternCreate();
  if (!pattern) {
    std::snprintf(why, capacity, "out of memory");
    return nullptr;
  }
  fc.FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
  fc.FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  return openMatch(lib, pattern, family, why, capacity);
}

// Ends the life of the pointer faceFreeType gave as well. An AFM face has no FreeType part to
// close.
void faceClose(Face* face) {
  if (!face) return;
  if (face->ft) fontLibraries()->ft.FT_Done_Face(face->ft);
  afmFree(&face->afm);
  std::free(face);
}

const char* faceFamily(const Face* face) { return face->family; }

int faceUnitsPerEm(const Face* face) { return face->unitsPerEm; }

bool faceAdvance(const Face* face, unsigned character, long* units) {
  if (!face->ft) return afmAdvance(&face->afm, character, units);
  const FreeTypeFunctions& ft = fontLibraries()->ft;
  FT_UInt glyph = ft.FT_Get_Char_Index(face->ft, character);
  FT_Fixed advance;
  // Glyph 0 is the font's missing-glyph shape; its advance must not pass for the character's.
  // FT_LOAD_NO_SCALE gives the advance in font units, to be read against faceUnitsPerEm.
  if (glyph == 0 || ft.FT_Get_Advance(face->ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
    return false;
  *units = (long)advance;
  return true;
}

unsigned faceGlyphIndex(const Face* face, unsigned character) {
  return face->ft ? fontLibraries()->ft.FT_Get_Char_Index(face->ft, character) : 0;
}

void* faceFreeType(const Face* face) { return face->ft; }

#endif
