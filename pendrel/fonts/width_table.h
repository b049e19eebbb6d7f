// Width tables from a face: the width in dots of 1/300 inch of each code
// of a symbol set at a size (their text is formatWidthTable's, in
// pendrel/prf/width_text.h).
#pragma once

#include <cstddef>

#include "pendrel/fonts/face.h"
#include "pendrel/fonts/symbol_sets.h"

constexpr int kWidthCodes = 256;

// The width in dots of an advance of a face with unitsPerEm units at a
// size of sizeHundredths/100 points, rounded half up and exact:
// floor((2 advance P 300 + 72 100 upem) / (2 72 100 upem)), P the size.
int widthInDots(long advance, int unitsPerEm, int sizeHundredths);

// The widths of codes 0-255 of set in face: 0, with present false, for a
// code that stands for no character or whose character the face lacks.
void faceWidths(const Face* face, SymbolSet set, int sizeHundredths, int widths[kWidthCodes],
                bool present[kWidthCodes]);
