/*
 * Checks the request's options, opens the font, and writes its width table to standard output,
 * sending everything else it says to standard error. runWidths settles each option before it opens
 * the face, so a refusal over an option has no face to release. The widths are computed for all
 * 256 codes, and count then limits what is reported missing and what is printed.
 */
#include "pendrel/fonts/widths_mode.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pendrel/fonts/face.h"
#include "pendrel/fonts/libraries.h"
#include "pendrel/fonts/width_table.h"
#include "pendrel/prf/width_text.h"
#include "runtime/term.h"

namespace {
// The separate declaration carries the format attribute, which lets the compiler check the
// arguments against the format string.
int refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

int refuse(const char* format, ...) {
  std::fputs("pendrel: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  // The failing status is returned so that a caller can print and leave in one statement.
  return 1;
}

bool readCount(const char* text, int* count) {
  if (std::strcmp(text, "128") == 0) *count = 128;
  else if (std::strcmp(text, "256") == 0) *count = 256;
  else return false;
  return true;
}

// The codes below count that got 0 for want of a character, named on one
// line of standard error.
void nameMissing(const Face* face, SymbolSet set, const bool* present, int count) {
  // The first pass only counts, because the message needs the number and its plural before the
  // codes; control codes are left out of both passes.
  int missing = 0;
  for (int code = 0; code < count; code++)
    missing += !present[code] && !symbolSetIsControl(set, code);
  if (missing == 0) return;
  std::fprintf(stderr, "pendrel: %s has no character for %d code%s:", faceFamily(face), missing,
               missing == 1 ? "" : "s");
  for (int code = 0; code < count; code++)
    if (!present[code] && !symbolSetIsControl(set, code)) std::fprintf(stderr, " %02X", code);
  std::fprintf(stderr, " (%s 0)\n", missing == 1 ? "its width is" : "their widths are");
}

// A file when one of that name exists, or when the name can only be meant
// as one (a path, or a font file's extension): a mistyped file name is
// then said to be missing rather than sought as a family.
bool isFile(const char* name) {
  struct stat st;
  if (stat(name, &st) == 0) return true;
  if (name[0] == '/' || std::strncmp(name, "./", 2) == 0 || std::strncmp(name, "../", 3) == 0)
    return true;
  const char* dot = std::strrchr(name, '.');
  static const char* const kExtensions[] = {".ttf", ".ttc", ".otf", ".otc", ".pfb",
                                            ".pfa", ".t1",  ".afm"};
  for (const char* e : kExtensions)
    if (dot && strcasecmp(dot, e) == 0) return true;
  return false;
}
}  // namespace

bool readPoints(const char* text, int* hundredths) {
  int whole = 0, digits = 0;
  const char* p = text;
  // Once whole reaches four digits it stops growing, so a long run of digits cannot overflow:
  // 99999999999 stays at 9999 and fails the range check.
  for (; *p >= '0' && *p <= '9'; p++, digits++)
    if (whole < 1000) whole = whole * 10 + (*p - '0');  // beyond that, too large anyway
  if (digits == 0) return false;
  int fraction = 0;
  if (*p == '.') {
    p++;
    int decimals = 0;
    // Up to three decimals are read so that a third one is noticed and refused: 9.755 ends with
    // decimals at 3.
    for (; *p >= '0' && *p <= '9' && decimals < 3; p++, decimals++)
      fraction = fraction * 10 + (*p - '0');
    if (decimals == 0 || decimals > 2) return false;
    // One decimal counts tenths: 8.5 gives fraction 5, then 50, and a value of 850.
    if (decimals == 1) fraction *= 10;
  }
  if (*p != '\0') return false;
  int value = whole * 100 + fraction;
  if (value < 100 || value > 99900) return false;
  *hundredths = value;
  return true;
}

int runWidths(const WidthsRequest* request) {
  if (!fontsBuilt()) return refuse("%s", kFontsNotBuilt);
  if (request->words > 0) return refuse("--widths takes no name or mode word");
  int size;
  if (!request->size || !readPoints(request->size, &size))
    return refuse("--size takes points from 1 to 999, with at most two decimals");
  SymbolSet set = SymbolSet::kRoman8;
  if (request->symbolSet && !symbolSetFromId(request->symbolSet, &set))
    return refuse("unknown symbol set '%s' (8U, 0N, 10U or 0U)", request->symbolSet);
  // The default depends on the set, so the set must be settled first; --count then overrides it.
  int count = symbolSetDefaultCount(set);
  if (request->count && !readCount(request->count, &count))
    return refuse("--count takes 128 or 256");

  char why[1024];
  Face* face = isFile(request->font) ? faceOpenFile(request->font, why, sizeof why)
                                     : faceOpenPattern(request->font, why, sizeof why);
  if (!face) return refuse("%s", why);
  int widths[kWidthCodes];
  bool present[kWidthCodes];
  faceWidths(face, set, size, widths, present);
  // This needs the face for its family name, so it must run before faceClose.
  nameMissing(face, set, present, count);
  faceClose(face);

  char text[kWidthTableTextMax];
  termWrite(text, formatWidthTable(widths, count, text));
  // The flush comes before the stream's error test, so that a write that fails late can still turn
  // into a refusal.
  termFlush();
  if (std::ferror(stdout))
    return refuse("the table could not be written (%s)", std::strerror(errno));
  return 0;
}
