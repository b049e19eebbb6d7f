// A font face whose advances make width tables and draw previews: opened
// from a file (by FreeType, or an AFM file read by this program), or found
// through fontconfig by a pattern or as the stand-in for a printer's
// typeface. A pattern's best match must be of the family it names (without
// regard to case), so that a missing font never passes for another.
//
// Every open loads the libraries first (pendrel/fonts/libraries.h). A
// failed open returns nullptr with the reason in why, worded for a
// message after "pendrel: ".
#pragma once

#include <cstddef>

struct Face;

// A file: TrueType, OpenType, Type 1 (.pfb, .pfa, .t1), or AFM.
Face* faceOpenFile(const char* path, char* why, std::size_t capacity);

// A fontconfig pattern: "Nimbus Sans", "Nimbus Sans:bold".
Face* faceOpenPattern(const char* pattern, char* why, std::size_t capacity);

// The face of family in the style asked for.
Face* faceOpenStandIn(const char* family, bool italic, bool bold, char* why, std::size_t capacity);

void faceClose(Face* face);

// The face's family name, as the font gives it.
const char* faceFamily(const Face* face);

int faceUnitsPerEm(const Face* face);

// The unscaled advance of the glyph for character (Unicode); false when
// the face has none.
bool faceAdvance(const Face* face, unsigned character, long* units);

// The glyph for character in the FreeType face; 0 when there is none, and
// for an AFM face, which has no outlines.
unsigned faceGlyphIndex(const Face* face, unsigned character);

// The FreeType face (FT_Face), for drawing; nullptr for an AFM face.
void* faceFreeType(const Face* face);
