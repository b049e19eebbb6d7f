// The comparison of a description's width table with the font that shares
// its typeface's metrics: what the select string asks for (typeface,
// style, weight, symbol set), the stand-in's widths at the font's height
// exactly, and the finding's text when they differ by more than a dot, or
// when no font on the system can tell.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/check/language.h"
#include "pendrel/fonts/face.h"
#include "pendrel/fonts/symbol_sets.h"
#include "pendrel/fonts/typefaces.h"

// What a select string asks for of a face. HP: ESC ( s # T the typeface,
// # S not 0 italic, # B of 3 or more bold (the last of a field counts), and
// ESC ( ID the symbol set (8U when none). Canon: CSI n y the typeface, SGR
// 3 italic and 1 bold (0, 22 and 23 undo them), ESC ( B ASCII with ESC - A
// the ISO 8859-1 upper half.
struct SelectedFace {
  int typeface;  // kNoTypeface when the string names none
  bool italic;
  bool bold;
  bool symbolSetKnown;  // false: a set other than the four
  SymbolSet symbolSet;
};

// Reads the n bytes of a select string in family's language.
void readSelectString(PrinterFamily family, const unsigned char* bytes, int n, SelectedFace* out);

struct TableToCompare {
  const char* name;  // the font's name, as findings show it
  PrinterFamily family;
  SelectedFace face;
  int height;                  // in dots
  const std::int16_t* widths;  // the entries the description gives
  int given;                   // 128 or 256
};

enum class Comparison {
  kAgrees,       // every entry compared is within a dot of the font's
  kDiffers,      // text: "width table of NAME differs from ..."
  kNotCompared,  // text: why not ("no font on this system shares ...")
};

// Room enough for any finding's text.
constexpr std::size_t kComparisonTextMax = 512;

// Compares the table with its typeface's stand-in, found through
// fontconfig (the libraries must be loaded: fontsLoad).
Comparison compareWidthTable(const TableToCompare* table, char* text, std::size_t capacity);

// The same against a stand-in face already open: nullptr when it is not on
// the system.
Comparison compareWithFace(const TableToCompare* table, const StandIn& standIn, const Face* face,
                           char* text, std::size_t capacity);
