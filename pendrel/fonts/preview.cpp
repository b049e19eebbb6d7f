#include "pendrel/fonts/preview.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/fonts/draw.h"
#include "pendrel/fonts/face.h"
#include "pendrel/fonts/libraries.h"
#include "pendrel/fonts/typefaces.h"

namespace {
// A stand-in face, opened once for all the fonts that show in it.
struct OpenFace {
  const char* family;
  bool italic, bold;
  Face* face;  // nullptr: none to be had
};

// What the glyph callback keeps: the faces opened, each job font's, and
// the typefaces noted.
struct Fonts {
  PrinterFamily family;
  Bytes open;     // OpenFace
  // Entry i belongs to job font i; nullptr when no face could be opened for it.
  Bytes byFont;   // Face*, by job font number
  Bytes noted;    // int: typefaces named in a note
  Bytes* notes;
  bool noFont;
  bool short_;  // memory ran out
};

// Appends the item's raw bytes, so T must be trivially copyable. Reserving room can move the data:
// fetch pointers into the array again after a push.
template <typename T>
bool push(Fonts* f, Bytes* to, const T& item) {
  if (!bytesReserve(to, sizeof item)) {
    f->short_ = true;
    return false;
  }
  std::memcpy(to->data + to->size, &item, sizeof item);
  to->size += sizeof item;
  return true;
}

// A failed opening is remembered too, as a nullptr face, so it is not tried again for the next
// font. The family pointer is kept, not the text, so it must outlive Fonts.
Face* openFace(Fonts* f, const char* family, bool italic, bool bold) {
  OpenFace* open = (OpenFace*)f->open.data;
  int n = (int)(f->open.size / sizeof *open);
  for (int i = 0; i < n; i++)
    if (std::strcmp(open[i].family, family) == 0 && open[i].italic == italic &&
        open[i].bold == bold)
      return open[i].face;
  char why[256];
  OpenFace made = {family, italic, bold, faceOpenStandIn(family, italic, bold, why, sizeof why)};
  if (!push(f, &f->open, made)) {
    // No entry holds this face, so nothing else would close it.
    faceClose(made.face);
    return nullptr;
  }
  return made.face;
}

// Recording the typeface before writing the line keeps it to one note, however many sizes or
// styles of it the job selects.
void note(Fonts* f, int typeface, const char* family) {
  const int* noted = (const int*)f->noted.data;
  for (std::size_t i = 0; i < f->noted.size / sizeof *noted; i++)
    if (noted[i] == typeface) return;
  if (!push(f, &f->noted, typeface)) return;
  char line[128];
  int n = std::snprintf(line, sizeof line, "typeface %d has no stand-in of its own: shown in %s\n",
                        typeface, family);
  if (!bytesReserve(f->notes, (std::size_t)n)) {
    f->short_ = true;
    return;
  }
  std::memcpy(f->notes->data + f->notes->size, line, (std::size_t)n);
  f->notes->size += (std::size_t)n;
}

// The face of a job font: its typeface's stand-in, else the stand-in of a
// typeface the table does not name.
Face* faceForFont(Fonts* f, const FontChoice* choice) {
  bool fixed = !choice->proportional;
  StandIn in = standInFor(f->family, choice->typeface, fixed);
  Face* face = openFace(f, in.family, choice->italic, choice->bold);
  if (!face) {
    in = standInFor(f->family, kNoTypeface, fixed);
    face = openFace(f, in.family, choice->italic, choice->bold);
  }
  if (!face) {
    f->noFont = true;
    return nullptr;
  }
  if (!in.ownRow && choice->typeface != kNoTypeface) note(f, choice->typeface, in.family);
  return face;
}

bool glyphOf(void* context, int font, const FontChoice* choice, unsigned character,
             unsigned* glyph, double* ems) {
  Fonts* f = (Fonts*)context;
  Face** byFont = (Face**)f->byFont.data;
  int known = (int)(f->byFont.size / sizeof(Face*));
  // A new font has to arrive as the next number: its face is appended and then read back at
  // byFont[font].
  if (font >= known) {
    Face* face = faceForFont(f, choice);
    if (!push(f, &f->byFont, face)) return false;
    byFont = (Face**)f->byFont.data;
  }
  Face* face = byFont[font];
  if (!face) return false;
  long units;
  *glyph = faceGlyphIndex(face, character);
  // Index 0 counts as no glyph. The advance is scaled to ems: 1024 units in a face of 2048 to the
  // em give 0.5.
  if (*glyph == 0 || !faceAdvance(face, character, &units)) return false;
  *ems = (double)units / faceUnitsPerEm(face);
  return true;
}

void releaseFace(void* owner) { faceClose((Face*)owner); }

// Goes by the opened faces, not by job font, since two job fonts can share one face and it would
// be closed twice.
void closeFaces(Fonts* f) {
  OpenFace* open = (OpenFace*)f->open.data;
  for (std::size_t i = 0; i < f->open.size / sizeof *open; i++) faceClose(open[i].face);
}

// Frees the arrays only; closeFaces reads one of them and so has to run before.
void freeFonts(Fonts* f) {
  bytesFree(&f->open);
  bytesFree(&f->byFont);
  bytesFree(&f->noted);
}

bool refuse(char* why, std::size_t capacity, const char* reason) {
  std::snprintf(why, capacity, "%s", reason);
  return false;
}

constexpr std::size_t kTitleMax = 4200;  // a file name's room and the words

const char* const kKindNames[kSkipKinds] = {
    "raster graphics", "rectangles and patterns", "colour", "macros", "soft fonts", "other",
};
}  // namespace

// Counts of 2 raster and 1 colour give "not shown: 2 raster graphics commands, 1 colour command";
// all zeros give an empty string.
void notShownLine(const int skipped[kSkipKinds], char* out, std::size_t capacity) {
  std::size_t at = 0;
  out[0] = '\0';
  for (int k = 0; k < kSkipKinds; k++) {
    if (skipped[k] == 0) continue;
    int n = std::snprintf(out + at, capacity - at, "%s%d %s command%s",
                          at == 0 ? "not shown: " : ", ", skipped[k], kKindNames[k],
                          skipped[k] == 1 ? "" : "s");
    // The text is cut at the buffer's end but still terminated; later kinds are dropped.
    if (n < 0 || (std::size_t)n >= capacity - at) return;
    at += (std::size_t)n;
  }
}

bool previewDate(const char* value, long long* seconds) {
  // strtoll would take leading blanks and a sign; asking for a digit first rules them out, and the
  // empty string too.
  if (!value || *value < '0' || *value > '9') return false;
  errno = 0;
  char* end;
  long long v = std::strtoll(value, &end, 10);
  // Trailing text such as the x of "12x" and values out of range are both refused, with *seconds
  // left as it was.
  if (*end != '\0' || errno != 0) return false;
  *seconds = v;
  return true;
}

bool makePreview(const PreviewJob* job, PreviewOutput* out, char* why, std::size_t capacity) {
  *out = PreviewOutput();
  if (!previewBuilt()) return refuse(why, capacity, kPreviewNotBuilt);
  if (job->format == PreviewFormat::kPng && (job->dpi < kMinDpi || job->dpi > kMaxDpi))
    return refuse(why, capacity, kDpiRange);
  if (!drawLoad(why, capacity) || !fontsLoad(why, capacity)) return false;

  Fonts fonts = {};
  fonts.family = job->family;
  fonts.notes = &out->notes;
  PageSetUp setUp;
  setUp.family = job->family;
  setUp.paper = job->paper;
  setUp.fonts = PageFonts{glyphOf, &fonts};
  setUp.tickFonts = job->widthFonts;
  setUp.tickFontCount = job->widthFonts ? job->widthFontCount : 0;
  JobPages pages;
  bool read = readJob(&setUp, job->bytes, job->size, &pages);
  const char* problem = nullptr;
  if (read && jobPageCount(&pages) == 0) {
    // Nothing printed: the paper, blank, as one page.
    JobPage blank = {};
    paperSizeCp(job->paper, &blank.widthCp, &blank.heightCp);
    read = bytesReserve(&pages.pages, sizeof blank);
    if (read) {
      std::memcpy(pages.pages.data, &blank, sizeof blank);
      pages.pages.size = sizeof blank;
    }
  }
  if (!read || fonts.short_) problem = "out of memory for the preview";
  // Comes second so that a missing font is the reason given when both went wrong.
  if (fonts.noFont) problem = kNoPreviewFont;
  out->pages = jobPageCount(&pages);
  if (!problem && out->pages > 0 && job->format == PreviewFormat::kPng) {
    // Zeroed, so that freePreview can go over every page even if drawing stopped early.
    out->pngs = (Bytes*)std::calloc((std::size_t)out->pages, sizeof(Bytes));
    if (!out->pngs) problem = "out of memory for the preview";
  }
  if (problem) {
    closeFaces(&fonts);
    freeFonts(&fonts);
    freeJobPages(&pages);
    freePreview(out);
    return refuse(why, capacity, problem);
  }

  // Drawing takes the faces over.
  int count = (int)(fonts.byFont.size / sizeof(Face*));
  Face** byFont = (Face**)fonts.byFont.data;
  // One block for two arrays: with 3 fonts it has 8 slots, ft from 0 and owners from 4. The 2
  // extra slots keep the size above zero when the job has no fonts, so a null result means memory
  // ran out.
  void** ft = (void**)std::calloc(2 * (std::size_t)count + 2, sizeof(void*));
  void** owners = ft ? ft + count + 1 : nullptr;
  for (int i = 0; ft && i < count; i++) {
    ft[i] = byFont[i] ? faceFreeType(byFont[i]) : nullptr;
    owners[i] = byFont[i];
  }
  DrawFaces faces = {ft, owners, ft ? count : 0, releaseFace};
  bool drawn;
  if (!ft) {
    closeFaces(&fonts);
    drawn = refuse(why, capacity, "out of memory for the preview");
  } else if (job->format == PreviewFormat::kPdf) {
    char title[kTitleMax];
    std::snprintf(title, sizeof title, "Font summary of %s", job->prfName);
    PdfInfo info = {title, "pendrel 2.0", job->date};
    drawn = drawPdf(&pages, &faces, &info, &out->pdf, why, capacity);
  } else {
    drawn = drawPng(&pages, &faces, job->dpi, out->pngs, why, capacity);
  }
  // Faces no font of the job took stay with the preview.
  OpenFace* open = (OpenFace*)fonts.open.data;
  // Skipped without ft, as closeFaces has then closed them all. Only pointers are compared here,
  // since drawing may already have released the taken faces.
  for (std::size_t i = 0; ft && i < fonts.open.size / sizeof *open; i++) {
    bool taken = false;
    for (int j = 0; j < count && !taken; j++) taken = byFont[j] == open[i].face;
    if (!taken) faceClose(open[i].face);
  }
  // Reads the counts in pages, so it has to come before freeJobPages.
  notShownLine(pages.skipped, out->notShown, sizeof out->notShown);
  std::free(ft);
  freeFonts(&fonts);
  freeJobPages(&pages);
  if (!drawn) freePreview(out);
  return drawn;
}

// The PNG loop needs out->pages, so the reset comes last.
void freePreview(PreviewOutput* out) {
  bytesFree(&out->pdf);
  for (int i = 0; out->pngs && i < out->pages; i++) bytesFree(&out->pngs[i]);
  std::free(out->pngs);
  bytesFree(&out->notes);
  *out = PreviewOutput();
}
