// Glyph names, as Type 1 fonts and AFM files call their glyphs, and the
// characters (Unicode) they stand for.
#pragma once

// The character of name: a name of the Adobe Glyph List whose character
// one of the symbol sets can give, or uniXXXX, or uXXXX to uXXXXXX; 0 for
// any other.
unsigned glyphNameCharacter(const char* name);
