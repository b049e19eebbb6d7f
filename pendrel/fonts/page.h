// The page interpreter: a print job's bytes read as a printer of the
// family reads them, through the printer-language parser, into pages of
// marks (glyphs with their font and place, rules, ticks) that a drawing
// back end puts on paper. What the printer would do and the interpreter
// does not (raster graphics, patterns, colour, macros, soft fonts and the
// rest) is skipped and counted by kind.
//
// Places are in centipoints (1/7200 inch) on the paper, from its top left
// corner, y downwards: a dot of 1/300 inch is 24 of them, and the printer's
// own rounding to whole dots is kept exactly.
//
// Fonts come from the caller: for each font the job selects, the
// interpreter asks for each character's glyph and, for a proportional
// font, its advance, so that it needs no font library of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pendrel/check/language.h"
#include "pendrel/fonts/paper.h"
#include "pendrel/fonts/symbol_sets.h"
#include "runtime/bytes.h"

constexpr int kCentipointsPerDot = 24;
constexpr int kCentipointsPerInch = 7200;

// A font as the job selected it, by the attributes the printer chooses a
// face by.
struct FontChoice {
  int typeface;       // PCL typeface number, the Canon CSI n y, or kNoTypeface
  bool proportional;  // else every character advances by the pitch
  int pitchCp;        // a fixed-pitch font's advance
  int heightCp;       // the size: PCL points, Canon dots, in centipoints
  bool italic;
  bool bold;
  SymbolSet symbolSet;  // Canon: ASCII with the Latin-1 upper half
};

bool sameFontChoice(const FontChoice& a, const FontChoice& b);

// The caller's fonts: for the font the job numbers `font` (its index in
// JobPages::fonts), the glyph of a character and its advance in ems of the
// font's height. False when the face has no glyph for it.
struct PageFonts {
  bool (*glyph)(void* context, int font, const FontChoice* choice, unsigned character,
                unsigned* glyphIndex, double* ems);
  void* context;
};

// A description's font whose widths a preview shows: its select string
// and, for a proportional font, its width table (256 entries, in dots).
struct TickFont {
  const unsigned char* select;
  int selectLength;
  const std::int16_t* widths;  // nullptr for a fixed-pitch font
};

// What an orientation turns the text to: 0 portrait, 1 landscape (text up
// the paper), 2 reverse portrait, 3 reverse landscape.
struct PageGlyph {
  int font;
  unsigned character;  // Unicode
  unsigned glyphIndex;
  int x, y;  // the origin on the baseline
  int orientation;
};

// A filled rectangle: an underline or a tick.
struct PageBox {
  int x, y, width, height;
  bool tick;
};

struct JobPage {
  int widthCp, heightCp;  // the paper
  Bytes glyphs;           // PageGlyph
  Bytes boxes;            // PageBox
};

// The kinds of what is skipped, in the order the preview names them.
enum SkipKind {
  kSkipRaster,
  kSkipPatterns,  // rectangles and patterns
  kSkipColour,
  kSkipMacros,
  kSkipSoftFonts,
  kSkipOther,
  kSkipKinds
};

struct JobPages {
  Bytes pages;  // JobPage
  Bytes fonts;  // FontChoice, each the job selected and printed in
  int skipped[kSkipKinds];
};

inline int jobPageCount(const JobPages* job) { return (int)(job->pages.size / sizeof(JobPage)); }
inline const JobPage* jobPage(const JobPages* job, int i) {
  return (const JobPage*)job->pages.data + i;
}
inline int jobFontCount(const JobPages* job) { return (int)(job->fonts.size / sizeof(FontChoice)); }
inline const FontChoice* jobFont(const JobPages* job, int i) {
  return (const FontChoice*)job->fonts.data + i;
}
inline int pageGlyphCount(const JobPage* page) {
  return (int)(page->glyphs.size / sizeof(PageGlyph));
}
inline const PageGlyph* pageGlyph(const JobPage* page, int i) {
  return (const PageGlyph*)page->glyphs.data + i;
}
inline int pageBoxCount(const JobPage* page) { return (int)(page->boxes.size / sizeof(PageBox)); }
inline const PageBox* pageBox(const JobPage* page, int i) {
  return (const PageBox*)page->boxes.data + i;
}

// How a job is read.
struct PageSetUp {
  PrinterFamily family;
  Paper paper;
  PageFonts fonts;
  // With --show-widths: the description's fonts, in file order; else
  // none.
  const TickFont* tickFonts;
  int tickFontCount;
};

// The paper's size in centipoints.
void paperSizeCp(Paper paper, int* widthCp, int* heightCp);

// Reads the n bytes of a job into *out (which starts empty). Every form
// feed ends a page; marks after the last one make a last page. False when
// memory ran short (out then holds what was read so far).
bool readJob(const PageSetUp* setUp, const unsigned char* job, std::size_t n, JobPages* out);

void freeJobPages(JobPages* job);
