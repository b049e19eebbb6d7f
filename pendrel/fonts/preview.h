// The preview of a print job: its bytes read as the printer reads them
// (pendrel/fonts/page.h), each font the job selects shown in the stand-in
// the fonts module chooses for it, drawn as one PDF or as PNG pages
// (pendrel/fonts/draw.h). Everything goes to memory: the PDF or pictures,
// and the console lines the preview owes, for the caller to write and
// show.
#pragma once

#include <cstddef>

#include "pendrel/check/language.h"
#include "pendrel/fonts/page.h"
#include "pendrel/fonts/paper.h"
#include "runtime/bytes.h"

enum class PreviewFormat { kPdf, kPng };

constexpr int kDefaultDpi = 150;

struct PreviewJob {
  const unsigned char* bytes;  // what the printer would receive
  std::size_t size;
  PrinterFamily family;
  Paper paper;
  PreviewFormat format;
  int dpi;  // PNG: kMinDpi to kMaxDpi
  // --show-widths: the description's fonts in file order, their select
  // strings and width tables; none without it.
  const TickFont* widthFonts;
  int widthFontCount;
  const char* prfName;  // the PDF's title is "Font summary of " and this
  long long date;       // the PDF's creation date (seconds, UTC), or -1 for none
};

struct PreviewOutput {
  Bytes pdf;
  Bytes* pngs;  // one per page
  int pages;    // a job that prints nothing is one blank page
  // "typeface 52 has no stand-in of its own: shown in Nimbus Sans", once
  // for each such typeface the job prints in, in the order of first use;
  // each line ends in a line feed.
  Bytes notes;
  // "not shown: 2 raster graphics commands, 1 colour command" (no line
  // feed), or empty when nothing was skipped.
  char notShown[256];
};

// The refusal of a resolution out of range (kMinDpi to kMaxDpi).
constexpr char kDpiRange[] = "--resolution takes 36 to 1200 dots per inch";

// The message when no face is found for a font.
constexpr char kNoPreviewFont[] = "no font for the preview; install fonts-urw-base35";

// Draws the job into *out (which starts empty). False with the reason in
// why, worded for "pendrel: " before it: a build or a system without
// cairo, FreeType or fontconfig, a resolution out of range, no font for
// a stand-in, a drawing that failed; out is then empty.
bool makePreview(const PreviewJob* job, PreviewOutput* out, char* why, std::size_t capacity);

void freePreview(PreviewOutput* out);

// SOURCE_DATE_EPOCH's value as a date: decimal seconds. False for an
// unset (nullptr), empty or malformed value.
bool previewDate(const char* value, long long* seconds);

// The "not shown" line of skipped counts by kind, into out (capacity
// bytes); empty when all are 0.
void notShownLine(const int skipped[kSkipKinds], char* out, std::size_t capacity);
