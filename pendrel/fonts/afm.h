// The metrics of an AFM (Adobe font metrics) file, which FreeType does not
// open by itself: the family and each named glyph's advance, by the
// character its name stands for (pendrel/fonts/glyph_names.h).
#pragma once

#include <cstddef>

// AFM widths count 1000 units to the em and may have decimals; advances
// are kept in thousandths of those units, so that they stay exact.
constexpr int kAfmUnitsPerEm = 1000 * 1000;

struct AfmAdvance {
  unsigned character;
  long advance;  // in 1/kAfmUnitsPerEm em
};

struct AfmMetrics {
  char family[256];      // FamilyName, else FontName
  AfmAdvance* advances;  // sorted by character, one for each
  int count;
};

// Reads the n bytes of an AFM file. False when they are not one, or
// memory is short; out then holds nothing to free.
bool afmRead(const char* text, std::size_t n, AfmMetrics* out);

void afmFree(AfmMetrics* metrics);

// The advance of the glyph for character; false when there is none.
bool afmAdvance(const AfmMetrics* metrics, unsigned character, long* advance);
