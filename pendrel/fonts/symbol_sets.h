// The symbol sets a width table is made for: which characters (Unicode)
// the codes 0-255 of a PCL symbol set stand for. Roman-8 (8U, the printers'
// default) as the C library's iconv has HP-ROMAN8, ISO 8859-1 (0N), PC-8
// (10U: code page 437's graphic characters for 128-255) and ASCII (0U).
#pragma once

enum class SymbolSet { kRoman8, kLatin1, kPc8, kAscii };

// From a PCL symbol set id, "8U", "0N", "10U" or "0U" (the letter in
// either case); false for any other.
bool symbolSetFromId(const char* id, SymbolSet* set);

// The id, "8U" and so on.
const char* symbolSetId(SymbolSet set);

// From the value and letter of a PCL ESC ( ID command (ESC ( 8 U: 8, 'U');
// false for a set other than the four.
bool symbolSetFromPcl(int value, int letter, SymbolSet* set);

// The entries a table of the set has by default: 128 for ASCII, else 256.
int symbolSetDefaultCount(SymbolSet set);

// Codes that are controls in the set: 0-31 and 127 in every set, and
// 128-159 in Roman-8 and ISO 8859-1. They stand for no character.
bool symbolSetIsControl(SymbolSet set, int code);

// The characters code stands for, best first: 0, 1 or 2 of them; the
// second is the one a font may hold instead (Roman-8 0xA9: U+02CB, then
// U+0060; a no-break space, then a space). None for the controls, nor for
// the codes a set leaves undefined (0xFF in Roman-8, 128-255 in ASCII).
int symbolSetCharacters(SymbolSet set, int code, unsigned out[2]);
