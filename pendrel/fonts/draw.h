// Drawing a job's pages with cairo: one PDF of vector text with its fonts
// embedded, or one PNG picture of a page. cairo is loaded with dlopen when
// a preview is first drawn, never at the start of a run; only its headers
// are used at build time, and a build without them (QUILL_PREVIEW off) has
// drawLoad fail with the reason.
//
// The glyphs are placed where the page interpreter put them, in the faces
// the caller opened for the job's fonts (FreeType faces, by font number);
// cairo lays out nothing itself. Results go to memory; writing files is
// the caller's.
#pragma once

#include <cstddef>

#include "pendrel/fonts/page.h"
#include "runtime/bytes.h"

// Whether this program was built with the preview.
bool previewBuilt();

// The reason of a build without the preview, after "pendrel: ".
constexpr char kPreviewNotBuilt[] =
    "this pendrel was built without the preview (cairo); -o FILE.pdf and FILE.png are not "
    "available";

// Loads cairo (once; later calls give the first result). False, with the
// reason in why, when it cannot be loaded.
bool drawLoad(char* why, std::size_t capacity);

// The faces of the job's fonts: faces[i] is the FT_Face of font i (or
// nullptr: its glyphs are not drawn). Drawing takes them over: cairo keeps
// a face for as long as it likes, so each owner is released (once, however
// many fonts share it) when cairo lets its face go, or at once when the
// drawing fails to start.
struct DrawFaces {
  void* const* faces;
  void* const* owners;
  int count;
  void (*release)(void* owner);
};

// The document's information.
struct PdfInfo {
  const char* title;
  const char* creator;
  long long date;  // seconds since 1970 (UTC), or -1 for none
};

// The whole job (one page at least) as one PDF into *out (freed first),
// one page per page. The same pages, faces and information give the same
// bytes.
bool drawPdf(const JobPages* job, const DrawFaces* faces, const PdfInfo* info, Bytes* out,
             char* why, std::size_t capacity);

constexpr int kMinDpi = 36;
constexpr int kMaxDpi = 1200;

// Every page as a PNG picture of the paper at dpi (kMinDpi-kMaxDpi), page
// i into out[i] (room for jobPageCount, each freed first): 8-bit
// grayscale, white, the marks black and antialiased.
bool drawPng(const JobPages* job, const DrawFaces* faces, int dpi, Bytes* out, char* why,
             std::size_t capacity);

// The PDF date of the time: "D:YYYYMMDDHHmmSSZ", with room for 18 bytes.
void pdfDate(long long seconds, char out[18]);

// Makes the document information dictionary of a PDF hold the date the
// form PDF readers take ("D:..."), or no date when date is -1, whatever
// form the library wrote: in place, with blanks where the text is
// shorter, so that no offset of the file moves.
void fixPdfDate(Bytes* pdf, long long date);
