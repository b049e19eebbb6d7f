/*
 * Draws the pages of a print job with cairo, as one PDF or as a grayscale PNG for each page, into
 * byte buffers of the caller. cairo is opened at run time through drawLoad, and a build without
 * the preview has versions that only report so. Both drawing functions load cairo, turn the fonts
 * into cairo faces with openFaces, send the pages through drawMarks and showRun, and then let the
 * faces go. They take over the font owners on being called and release them on failure as well. A
 * PDF's date is settled last, in its finished bytes.
 */
#include "pendrel/fonts/draw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// Each owner once.
void releaseAll(const DrawFaces* faces) {
  // Fonts may share an owner, so one is released only where it first occurs; a null owner has
  // nothing to release.
  for (int i = 0; i < faces->count; i++) {
    void* owner = faces->owners[i];
    if (!owner) continue;
    bool seen = false;
    for (int j = 0; j < i && !seen; j++) seen = faces->owners[j] == owner;
    if (!seen) faces->release(owner);
  }
}

// The text between "/CreationDate (" and ")" in the PDF, or false.
bool findDate(const Bytes* pdf, std::size_t* start, std::size_t* end) {
  // start is set to the slash and end to one past the closing parenthesis, so end - start covers
  // the whole entry: 33 bytes for a value of 17.
  static const char kKey[] = "/CreationDate (";
  const std::size_t n = sizeof kKey - 1;
  const unsigned char* d = pdf->data;
  for (std::size_t i = 0; i + n <= pdf->size; i++) {
    if (std::memcmp(d + i, kKey, n) != 0) continue;
    std::size_t j = i + n;
    while (j < pdf->size && d[j] != ')') j++;
    if (j >= pdf->size) return false;
    *start = i;
    *end = j + 1;
    return true;
  }
  return false;
}
}  // namespace

// The result takes 17 characters and the NUL, exactly the 18 of out: 0 gives D:19700101000000Z.
void pdfDate(long long seconds, char out[18]) {
  std::time_t t = (std::time_t)seconds;
  std::tm utc;
  gmtime_r(&t, &utc);
  std::strftime(out, 18, "D:%Y%m%d%H%M%SZ", &utc);
}

// Rewrites the entry in place and never changes the length of the file, because a PDF finds its
// objects by byte offset. With a negative date n stays 0 and the entry is overwritten by spaces
// alone.
void fixPdfDate(Bytes* pdf, long long date) {
  std::size_t start, end;
  if (!findDate(pdf, &start, &end)) return;
  char entry[40];
  int n = 0;
  if (date >= 0) {
    char value[18];
    pdfDate(date, value);
    // 15 is the length of the key and 16 adds the closing parenthesis, so the subtraction below is
    // the length of the value. One that already starts with D: is kept as it is.
    const unsigned char* written = pdf->data + start + 15;
    if (end - start - 16 >= 2 && std::memcmp(written, "D:", 2) == 0) return;
    n = std::snprintf(entry, sizeof entry, "/CreationDate (%s)", value);
    if ((std::size_t)n > end - start) return;  // no room: left as the library wrote it
  }
  std::memcpy(pdf->data + start, entry, (std::size_t)n);
  std::memset(pdf->data + start + n, ' ', end - start - (std::size_t)n);
}

#ifndef PENDREL_WITH_PREVIEW

bool previewBuilt() { return false; }

bool drawLoad(char* why, std::size_t capacity) {
  std::snprintf(why, capacity, "%s", kPreviewNotBuilt);
  return false;
}

bool drawPdf(const JobPages*, const DrawFaces* faces, const PdfInfo*, Bytes*, char* why,
             std::size_t capacity) {
  releaseAll(faces);
  return drawLoad(why, capacity);
}

bool drawPng(const JobPages*, const DrawFaces* faces, int, Bytes*, char* why,
             std::size_t capacity) {
  releaseAll(faces);
  return drawLoad(why, capacity);
}

#else

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>

#include <cmath>

namespace {
// The nearest whole number, halves away from zero, as lround gives it, for
// a page's size: lround alone would have every run of pendrel load the
// maths library.
long nearestWhole(double x) {
  long whole = (long)x;
  double fraction = x - (double)whole;
  return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}
}  // namespace

// The one list of cairo functions in use. It is expanded once into the pointer members of
// CairoFunctions and once into the lookups of loadCairo, so a function added here gets both.
#define QUILL_CAIRO_FUNCTIONS(X)                                                               \
  X(cairo_create) X(cairo_destroy) X(cairo_status) X(cairo_scale) X(cairo_set_operator)         \
  X(cairo_set_source_rgb) X(cairo_paint) X(cairo_rectangle) X(cairo_fill)                       \
  X(cairo_set_font_face) X(cairo_set_font_matrix) X(cairo_set_font_options)                     \
  X(cairo_show_glyphs) X(cairo_show_text_glyphs) X(cairo_show_page)                             \
  X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_status)                      \
  X(cairo_surface_has_show_text_glyphs) X(cairo_image_surface_create)                           \
  X(cairo_surface_write_to_png_stream) X(cairo_pdf_surface_create_for_stream)                   \
  X(cairo_pdf_surface_set_size) X(cairo_pdf_surface_set_metadata)                               \
  X(cairo_ft_font_face_create_for_ft_face) X(cairo_font_face_destroy)                           \
  X(cairo_font_options_create) X(cairo_font_options_destroy)                                    \
  X(cairo_font_options_set_antialias) X(cairo_font_options_set_hint_style)                      \
  X(cairo_font_options_set_hint_metrics) X(cairo_matrix_init_scale) X(cairo_matrix_rotate)      \
  X(cairo_status_to_string) X(cairo_font_face_set_user_data) X(cairo_font_face_status)

namespace {
struct CairoFunctions {
#define QUILL_CAIRO_MEMBER(name) decltype(&::name) name;
  QUILL_CAIRO_FUNCTIONS(QUILL_CAIRO_MEMBER)
#undef QUILL_CAIRO_MEMBER
};

// cairo's functions, loaded at most once for the run, as dlopen loads the
// library once for the process.
struct Cairo : CairoFunctions {
  bool tried, loaded;
  char problem[512];
};
Cairo cairo;

bool loadCairo() {
  const char* file = "libcairo.so.2";
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::snprintf(cairo.problem, sizeof cairo.problem, "%s could not be loaded (%s)", file,
                  dlerror());
    return false;
  }
// The return leaves loadCairo itself at the first name not found. Pointers after it stay null, so
// nothing may be called through cairo until drawLoad has returned true.
#define QUILL_CAIRO_LOAD(name)                                                       \
  cairo.name = reinterpret_cast<decltype(cairo.name)>(dlsym(handle, #name));         \
  if (!cairo.name) {                                                                 \
    std::snprintf(cairo.problem, sizeof cairo.problem, "%s has no %s", file, #name); \
    return false;                                                                    \
  }
  QUILL_CAIRO_FUNCTIONS(QUILL_CAIRO_LOAD)
#undef QUILL_CAIRO_LOAD
  return true;
}

constexpr double kPointsPerCp = 72.0 / kCentipointsPerInch;
constexpr double kQuarterTurn = 1.57079632679489661923;

double pt(int cp) { return cp * kPointsPerCp; }

// The room for the piece is reserved before the copy; a failure is returned to cairo, which
// reports it through the surface's status or the PNG writer's result.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  Bytes* out = (Bytes*)closure;
  if (!bytesReserve(out, length)) return CAIRO_STATUS_NO_MEMORY;
  std::memcpy(out->data + out->size, data, length);
  out->size += length;
  return CAIRO_STATUS_SUCCESS;
}

// The cairo faces of the job's fonts, one per FreeType face.
struct Faces {
  const DrawFaces* source;
  // Fonts that share a face repeat one pointer but hold a single reference between them, and null
  // means that the font cannot be drawn.
  cairo_font_face_t** made;  // by font number
  cairo_font_options_t* options;
};

const cairo_user_data_key_t kOwnerKey = {};

// cairo lets go of a face: the owner that holds its FreeType face goes.
struct Release {
  void (*release)(void* owner);
  void* owner;
};

// Runs when the last reference to the cairo face goes, which can be later than closeFaces if cairo
// still holds one.
void releaseOwner(void* data) {
  Release* r = (Release*)data;
  r->release(r->owner);
  std::free(r);
}

// Hands each FreeType face to cairo, with its owner to release.
bool openFaces(Faces* f, const DrawFaces* source) {
  f->source = source;
  // One more than the count, since calloc of nothing may return null, which would pass for a lack
  // of memory.
  f->made = (cairo_font_face_t**)std::calloc((std::size_t)source->count + 1, sizeof *f->made);
  f->options = cairo.cairo_font_options_create();
  // The program places every glyph: no hinting moves one.
  cairo.cairo_font_options_set_antialias(f->options, CAIRO_ANTIALIAS_GRAY);
  cairo.cairo_font_options_set_hint_style(f->options, CAIRO_HINT_STYLE_NONE);
  cairo.cairo_font_options_set_hint_metrics(f->options, CAIRO_HINT_METRICS_OFF);
  // Once whole is false no more cairo faces are made, but the loop goes on to release the owners
  // that remain.
  bool whole = f->made != nullptr;
  for (int i = 0; i < source->count; i++) {
    void* ft = source->faces[i];
    void* owner = source->owners[i];
    bool seen = false;
    for (int j = 0; j < i && !seen; j++) {
      if (source->owners[j] == owner && source->faces[j] == ft) {
        if (whole) f->made[i] = f->made[j];
        seen = true;
      }
    }
    if (seen || !owner) continue;
    cairo_font_face_t* face = nullptr;
    Release* r = whole && ft ? (Release*)std::malloc(sizeof *r) : nullptr;
    if (r) face = cairo.cairo_ft_font_face_create_for_ft_face((FT_Face)ft, FT_LOAD_NO_HINTING);
    if (face && cairo.cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS) {
      r->release = source->release;
      r->owner = owner;
      // From a successful call on, cairo owns r and releases the owner through it. Until then both
      // are still this function's, which is why the path below frees them by hand.
      if (cairo.cairo_font_face_set_user_data(face, &kOwnerKey, r, releaseOwner) ==
          CAIRO_STATUS_SUCCESS) {
        f->made[i] = face;
        continue;
      }
    }
    // The cairo face goes before the owner, as it still points to the FreeType face that the owner
    // holds.
    if (face) cairo.cairo_font_face_destroy(face);
    std::free(r);
    source->release(owner);
    // An owner without a face is no failure: the font is left undrawn.
    if (ft) whole = false;
  }
  return whole;
}

// Repeats of a pointer are cleared before it is destroyed, so the one reference behind them is
// dropped once. It also takes a Faces that openFaces could not complete.
void closeFaces(Faces* f) {
  if (f->made) {
    for (int i = 0; i < f->source->count; i++) {
      if (!f->made[i]) continue;
      for (int j = i + 1; j < f->source->count; j++)
        if (f->made[j] == f->made[i]) f->made[j] = nullptr;
      cairo.cairo_font_face_destroy(f->made[i]);
    }
    std::free(f->made);
  }
  cairo.cairo_font_options_destroy(f->options);
}

// Up to this many glyphs of one font and direction go to cairo at once.
constexpr int kRun = 256;

// Draws n glyphs, from 1 to kRun, which must share the font and the orientation of the first. The
// arrays below are sized by kRun, so drawMarks cuts longer runs.
void showRun(cairo_t* cr, const Faces& faces, const JobPages* job, const PageGlyph* run, int n,
             bool withText) {
  const PageGlyph& first = run[0];
  if (first.font >= faces.source->count || !faces.made[first.font]) return;
  const FontChoice& font = *jobFont(job, first.font);
  cairo_matrix_t m;
  double size = pt(font.heightCp);
  cairo.cairo_matrix_init_scale(&m, size, size);
  // cairo's y axis points down and its positive angles turn clockwise on the page, so the minus
  // sign makes orientation 1 a quarter turn anticlockwise.
  cairo.cairo_matrix_rotate(&m, -kQuarterTurn * first.orientation);
  cairo.cairo_set_font_face(cr, faces.made[first.font]);
  cairo.cairo_set_font_matrix(cr, &m);
  cairo.cairo_set_font_options(cr, faces.options);

  cairo_glyph_t glyphs[kRun];
  cairo_text_cluster_t clusters[kRun];
  char utf8[kRun * 4];
  int bytes = 0;
  for (int i = 0; i < n; i++) {
    glyphs[i].index = run[i].glyphIndex;
    glyphs[i].x = pt(run[i].x);
    glyphs[i].y = pt(run[i].y);
    unsigned c = run[i].character;
    int k = 0;
    // UTF-8 by hand, at most three bytes a character, which fits the four reserved. 0xE9 becomes
    // C3 A9: 0xC0 | 3, then 0x80 | 0x29.
    if (c < 0x80) {
      utf8[bytes + k++] = (char)c;
    } else if (c < 0x800) {
      utf8[bytes + k++] = (char)(0xC0 | c >> 6);
      utf8[bytes + k++] = (char)(0x80 | (c & 0x3F));
    } else {
      utf8[bytes + k++] = (char)(0xE0 | c >> 12);
      utf8[bytes + k++] = (char)(0x80 | (c >> 6 & 0x3F));
      utf8[bytes + k++] = (char)(0x80 | (c & 0x3F));
    }
    // One cluster for each glyph ties it to its own bytes, so a reader can select and search the
    // text of the PDF.
    clusters[i].num_bytes = k;
    clusters[i].num_glyphs = 1;
    bytes += k;
  }
  if (withText)
    cairo.cairo_show_text_glyphs(cr, utf8, bytes, glyphs, n, clusters, n,
                                 (cairo_text_cluster_flags_t)0);
  else
    cairo.cairo_show_glyphs(cr, glyphs, n);
}

// The marks of a page, in points; a tick is at least minTick wide.
void drawMarks(cairo_t* cr, const Faces& faces, const JobPages* job, const JobPage* page,
               double minTick, bool withText) {
  cairo.cairo_set_source_rgb(cr, 0, 0, 0);
  int n = pageGlyphCount(page);
  for (int i = 0; i < n;) {
    const PageGlyph* run = pageGlyph(page, i);
    int k = 1;
    // run is indexed past its first glyph, so this relies on pageGlyph pointing into an array that
    // holds the page's glyphs in order.
    while (i + k < n && k < kRun && run[k].font == run[0].font &&
           run[k].orientation == run[0].orientation)
      k++;
    showRun(cr, faces, job, run, k, withText);
    i += k;
  }
  for (int i = 0; i < pageBoxCount(page); i++) {
    const PageBox& b = *pageBox(page, i);
    double x = pt(b.x), y = pt(b.y), w = pt(b.width), h = pt(b.height);
    // A thin tick grows on both sides and keeps its centre: at 144 dpi minTick is 0.5, and a tick
    // 0.2 wide moves left by 0.15. A minTick of 0, as for PDF, changes nothing.
    if (b.tick && w < minTick && h > w) {
      x -= (minTick - w) / 2;
      w = minTick;
    } else if (b.tick && h < minTick && w > h) {
      y -= (minTick - h) / 2;
      h = minTick;
    }
    cairo.cairo_rectangle(cr, x, y, w, h);
  }
  cairo.cairo_fill(cr);
}

bool failed(cairo_status_t status, char* why, std::size_t capacity) {
  if (status == CAIRO_STATUS_SUCCESS) return false;
  std::snprintf(why, capacity, "the preview could not be drawn (%s)",
                cairo.cairo_status_to_string(status));
  return true;
}
}  // namespace

bool previewBuilt() { return true; }

// tried is set whatever the outcome, so a failed load is not attempted again and later calls
// repeat the same problem text.
bool drawLoad(char* why, std::size_t capacity) {
  if (!cairo.tried) {
    cairo.tried = true;
    cairo.loaded = loadCairo();
  }
  if (!cairo.loaded) std::snprintf(why, capacity, "%s", cairo.problem);
  return cairo.loaded;
}

bool drawPdf(const JobPages* job, const DrawFaces* faces, const PdfInfo* info, Bytes* out,
             char* why, std::size_t capacity) {
  bytesFree(out);
  if (!drawLoad(why, capacity)) {
    releaseAll(faces);
    return false;
  }
  // The preview always has a page (a job that prints nothing has a blank
  // one); each page's size is set before it is drawn.
  int pages = jobPageCount(job);
  double w = pt(jobPage(job, 0)->widthCp), h = pt(jobPage(job, 0)->heightCp);
  cairo_surface_t* surface = cairo.cairo_pdf_surface_create_for_stream(appendBytes, out, w, h);
  cairo.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, info->title);
  cairo.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, info->creator);
  // No date of cairo's own: the date is the caller's, set below.
  cairo.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
  if (info->date >= 0) {
    char iso[32];
    std::time_t t = (std::time_t)info->date;
    std::tm utc;
    gmtime_r(&t, &utc);
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
    cairo.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, iso);
  }
  cairo_t* cr = cairo.cairo_create(surface);
  Faces f = {};
  bool made = openFaces(&f, faces);
  bool withText = cairo.cairo_surface_has_show_text_glyphs(surface);
  for (int i = 0; made && i < pages; i++) {
    const JobPage* page = jobPage(job, i);
    cairo.cairo_pdf_surface_set_size(surface, pt(page->widthCp), pt(page->heightCp));
    drawMarks(cr, f, job, page, 0, withText);
    cairo.cairo_show_page(cr);
  }
  cairo_status_t status = cairo.cairo_status(cr);
  cairo.cairo_destroy(cr);
  closeFaces(&f);
  // Finishing writes what cairo has held back, such as the fonts and the closing tables, through
  // appendBytes. A lack of memory there shows only in the surface's status, so that is asked for
  // afterwards.
  cairo.cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo.cairo_surface_status(surface);
  if (!made) status = CAIRO_STATUS_NO_MEMORY;
  cairo.cairo_surface_destroy(surface);
  if (failed(status, why, capacity)) {
    bytesFree(out);
    return false;
  }
  fixPdfDate(out, info->date);
  return true;
}

// out must have a buffer for each page of the job; the pictures land there in page order. On
// failure all of them are emptied, the finished ones too.
bool drawPng(const JobPages* job, const DrawFaces* faces, int dpi, Bytes* out, char* why,
             std::size_t capacity) {
  int pages = jobPageCount(job);
  for (int i = 0; i < pages; i++) bytesFree(&out[i]);
  if (!drawLoad(why, capacity)) {
    releaseAll(faces);
    return false;
  }
  Faces f = {};
  cairo_status_t status = openFaces(&f, faces) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_NO_MEMORY;
  double scale = dpi / 72.0;
  // One page at a time: a picture of the paper is large.
  for (int i = 0; i < pages && status == CAIRO_STATUS_SUCCESS; i++) {
    const JobPage* page = jobPage(job, i);
    int width = (int)nearestWhole(pt(page->widthCp) * scale);
    int height = (int)nearestWhole(pt(page->heightCp) * scale);
    // The page is black on white: one byte a pixel, which cairo writes as
    // a grayscale PNG, its value the byte. So the paper is painted full
    // (white) and the ink clears it by its coverage (black, antialiased):
    // a third of the pixels' bytes of colour for the PNG encoder to
    // compress, which is most of the time a page takes.
    cairo_surface_t* surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo.cairo_create(surface);
    // A new context paints in opaque black, which sets the alpha bytes to 255. The operator is
    // changed only after this, or the paint would leave the picture empty.
    cairo.cairo_paint(cr);
    cairo.cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo.cairo_scale(cr, scale, scale);
    // One pixel is 1 / scale points, so a thin tick is widened to a full pixel.
    drawMarks(cr, f, job, page, 1 / scale, false);
    status = cairo.cairo_status(cr);
    cairo.cairo_destroy(cr);
    // Each step runs only if the one before went well, so the first error is the one reported.
    if (status == CAIRO_STATUS_SUCCESS) status = cairo.cairo_surface_status(surface);
    if (status == CAIRO_STATUS_SUCCESS)
      status = cairo.cairo_surface_write_to_png_stream(surface, appendBytes, &out[i]);
    cairo.cairo_surface_destroy(surface);
  }
  closeFaces(&f);
  if (failed(status, why, capacity)) {
    for (int i = 0; i < pages; i++) bytesFree(&out[i]);
    return false;
  }
  return true;
}

#endif
