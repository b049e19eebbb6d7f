#include "pendrel/front/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pendrel/check/prf_check.h"
#include "pendrel/check/prt_check.h"
#include "pendrel/fonts/compare.h"
#include "pendrel/fonts/libraries.h"
#include "pendrel/fonts/preview.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
#include "pendrel/printer/listing.h"
#include "runtime/input.h"
#include "runtime/replace.h"

namespace {
// Far above any description (the largest valid text is about 220 KB even
// with long comments); what is longer is not one.
constexpr std::size_t kMaxInputBytes = 16u << 20;

// One conversion's files: the input read whole, the result built in
// memory, and where it is to go.
struct Conversion {
  Bytes input;
  struct stat inputFile;
  Source in;
  Sink output;
  FileTarget target;
  const char* outputName;

  ~Conversion() {
    bytesFree(&input);
    bytesFree(&output.bytes);
  }
};

// Opens and reads the input whole, no further than limit bytes, with
// tooLong telling whether there were more; false when it could not be had
// (said on the console). A file that another run is writing is waited for
// up to waitMs.
bool readWhole(Keys* keys, Conversion* c, char* name, std::size_t capacity, std::size_t limit,
               int waitMs, bool* tooLong) {
  Input file;
  if (!openForReading(keys, &file, name, capacity)) return false;
  c->inputFile = file.info;
  LockWait lock = consoleLockWait(name, waitMs);
  InputRead got = readInput(&file, name, &c->input, limit, &lock);
  if (got == InputRead::kFailed) return false;
  *tooLong = got == InputRead::kTooLong;
  c->in = sourceOver(c->input.data, c->input.size);
  return true;
}

// The input of a conversion, which must not be longer than any
// description.
bool readConverted(Keys* keys, Conversion* c, char* name, std::size_t capacity, int waitMs) {
  bool tooLong;
  if (!readWhole(keys, c, name, capacity, kMaxInputBytes, waitMs, &tooLong)) return false;
  if (!tooLong) return true;
  consolePrintf("The file %s is larger than %u MiB: nothing was converted.\n", name,
                (unsigned)(kMaxInputBytes >> 20));
  return false;
}

// A write of the file name that failed, with errno's reason.
void sayNotWritten(const char* name) {
  if (errno == EWOULDBLOCK)
    consolePrintf("Error writing the file %s: another run is still writing it\n", name);
  else if (errno == ENOSPC || errno == EDQUOT)
    consolePrintf("Error writing the file %s: the disk may be full\n", name);
  else
    consolePrintf("Error writing the file %s: %s\n", name, std::strerror(errno));
}

// What a write left to say of the file name besides its error: the old
// contents that could not go back, or the new ones that are there though
// closing failed. False when there was either.
bool sayAfterWrite(const char* name, const FileTarget& target) {
  if (target.undoError != 0)
    consolePrintf("The old contents of the file %s could not be written back: %s\n", name,
                  std::strerror(target.undoError));
  if (target.closeError != 0)
    consolePrintf("Error closing the file %s: %s; it holds the new contents\n", name,
                  std::strerror(target.closeError));
  return target.undoError == 0 && target.closeError == 0;
}

bool writeWhole(FileTarget* target, const char* name, const Bytes& bytes) {
  if (targetWrite(target, bytes.data, bytes.size)) return sayAfterWrite(name, *target);
  sayNotWritten(name);
  sayAfterWrite(name, *target);
  return false;
}

bool writeOutput(Conversion* c) { return writeWhole(&c->target, c->outputName, c->output.bytes); }

// Reads the input and settles where the result goes.
bool prepare(Keys* keys, Conversion* c, char* inName, char* outName, std::size_t capacity,
             bool text, bool force, int waitMs) {
  if (!readConverted(keys, c, inName, capacity, waitMs) ||
      !chooseOutput(keys, outName, capacity, inName, &c->inputFile, &c->target, !force))
    return false;
  c->target.lock = consoleLockWait(outName, waitMs);
  c->outputName = outName;
  c->output.text = text;
  return true;
}

// The comparison of a width table with the system's font that shares its
// typeface's metrics, for the check.
bool compareWithFonts(void*, PrinterFamily family, const CheckFont* f, const char* name,
                      char* text, std::size_t capacity) {
  SelectedFace face;
  readSelectString(family, f->selectString + 1, f->selectString[0], &face);
  TableToCompare table{name, family, face, f->height, f->widths, f->widthEntries};
  return compareWidthTable(&table, text, capacity) != Comparison::kAgrees;
}

constexpr WidthComparison kWithFonts = {compareWithFonts, nullptr};

// The comparison the check makes, or none; false when it cannot be had
// (said).
bool widthComparison(bool compareWidths, const WidthComparison** comparison) {
  *comparison = nullptr;
  if (!compareWidths) return true;
  char why[512];
  if (!fontsLoad(why, sizeof why)) {
    consolePrintf("pendrel: %s\n", why);
    return false;
  }
  *comparison = &kWithFonts;
  return true;
}

// The PRF file of the list mode, read once for both passes, and no
// further than one byte past the largest valid file, so that an endless
// input ends too; false when a read failed (said). *openError is the
// errno of a file that could not be opened, else 0.
bool readListed(Conversion* c, ListedFile* listed, const char* prfName, int waitMs,
                int* openError) {
  Input file;
  *openError = 0;
  if (!openFile(&file, prfName)) {
    *openError = errno;
    listNotOpened(listed, prfName, *openError);
    return true;
  }
  c->inputFile = file.info;
  LockWait lock = consoleLockWait(prfName, waitMs);
  if (readInput(&file, prfName, &c->input, kPrfMaxBytes + 1, &lock) == InputRead::kFailed)
    return false;
  listRead(listed, c->input.data, c->input.size, prfName);
  return true;
}
}  // namespace

int runPrtToPrf(Keys* keys, char* prtName, char* prfName, std::size_t capacity, bool force,
                int waitMs) {
  Conversion c;
  if (!prepare(keys, &c, prtName, prfName, capacity, false, force, waitMs)) return 1;
  c.in.name = prtName;  // as opened: a parse error names its place in it
  if (!convertPrtToPrf(&c.in, &c.output, &c.input)) return 1;
  return writeOutput(&c) ? 0 : 1;
}

int runPrfToPrt(Keys* keys, char* prfName, char* prtName, std::size_t capacity, bool force,
                int waitMs) {
  Conversion c;
  if (!prepare(keys, &c, prfName, prtName, capacity, true, force, waitMs)) return 1;
  TextResult converted = convertPrfToPrt(&c.in, prfName, &c.output);
  // A damaged file gives no text: the text file stays as it was.
  if (converted == TextResult::kFailed || converted == TextResult::kDamaged) return 1;
  return writeOutput(&c) ? 0 : 1;
}

int runCheckPrt(Keys* keys, char* prtName, std::size_t capacity, PrinterFamily family,
                int waitMs, bool compareWidths) {
  const WidthComparison* comparison;
  if (!widthComparison(compareWidths, &comparison)) return 1;
  Conversion c;
  if (!readConverted(keys, &c, prtName, capacity, waitMs)) return 1;
  c.in.name = prtName;
  return checkPrt(family, &c.in, comparison);
}

int runCheckPrf(Keys* keys, char* prfName, std::size_t capacity, PrinterFamily family,
                int waitMs, bool compareWidths) {
  const WidthComparison* comparison;
  if (!widthComparison(compareWidths, &comparison)) return 1;
  Conversion c;
  // As the text mode reads it: what it refuses is no file to check.
  if (!readConverted(keys, &c, prfName, capacity, waitMs)) return 1;
  return checkPrf(prfName, family, &c.in, comparison);
}

int runList(Printer* printer, const char* prfName, bool quiet, int* openError) {
  Conversion c;
  ListedFile listed;
  if (!readListed(&c, &listed, prfName, printer->limits.waitMs, openError)) return 1;
  // A file that is not whole prints nothing: the job is never sent.
  if (!listFontSummary(printer, listed, quiet) || !prFinish(printer)) return 1;
  return 0;
}

namespace {
// What a summary drawn into a file holds while it is made: the preview,
// for --show-widths each font's select string and table, and the PNG
// pages' targets and names.
struct Drawn {
  PreviewOutput out = {};
  TickFont* ticks = nullptr;
  std::int16_t (*tables)[kWidthEntries] = nullptr;
  FileTarget* pages = nullptr;
  char (*names)[kNameCapacity] = nullptr;

  ~Drawn() {
    freePreview(&out);
    std::free(ticks);
    std::free(tables);
    std::free(pages);
    std::free(names);
  }
};

// The fonts of the description whose tables --show-widths marks: in file
// order, the proportional ones with the table the listing takes for them.
bool tickFonts(const Description& d, Drawn* drawn) {
  int n = d.fontCount;
  drawn->ticks = (TickFont*)std::calloc((std::size_t)n + 1, sizeof(TickFont));
  drawn->tables = (std::int16_t(*)[kWidthEntries])std::calloc((std::size_t)n + 1,
                                                               sizeof *drawn->tables);
  if (!drawn->ticks || !drawn->tables) return false;
  for (int i = 0; i < n; i++) {
    const DescFont& f = d.fonts[i];
    drawn->ticks[i].select = f.select + 1;
    drawn->ticks[i].selectLength = f.select[0];
    if (f.pitch > 0) continue;
    for (int c = 0; c < kWidthEntries; c++)
      drawn->tables[i][c] = (std::int16_t)listWidth(d, -f.pitch, c);
    drawn->ticks[i].widths = drawn->tables[i];
  }
  return true;
}

// The PNG pages, each into its file; their names and count said after.
bool writePages(Keys* keys, char* file, std::size_t capacity, const char* prfName,
                const struct stat* input, const SummaryFile& how, Drawn* drawn) {
  int pages = drawn->out.pages;
  drawn->pages = (FileTarget*)std::calloc((std::size_t)pages, sizeof(FileTarget));
  drawn->names = (char(*)[kNameCapacity])std::calloc((std::size_t)pages, kNameCapacity);
  if (!drawn->pages || !drawn->names) {
    consolePrintf("pendrel: out of memory for the preview\n");
    return false;
  }
  if (!chooseOutputs(keys, file, capacity, prfName, input, pages, drawn->pages, !how.force))
    return false;
  for (int i = 0; i < pages; i++) {
    pageFileName(file, i + 1, drawn->names[i], kNameCapacity);
    drawn->pages[i].lock = consoleLockWait(drawn->names[i], how.waitMs);
  }
  int failed;
  bool written = targetsWrite(drawn->pages, drawn->out.pngs, pages, &failed);
  if (!written) sayNotWritten(drawn->names[failed]);
  for (int i = 0; i < pages; i++) written = sayAfterWrite(drawn->names[i], drawn->pages[i]) && written;
  if (!written) return false;
  if (how.quiet) return true;
  if (pages == 1)
    consolePrintf("%s: 1 page\n", drawn->names[0]);
  else
    consolePrintf("%s to %s: %d pages\n", drawn->names[0], drawn->names[pages - 1], pages);
  return true;
}
}  // namespace

int runListInto(Keys* keys, Printer* printer, const char* prfName, char* file,
                std::size_t capacity, const SummaryFile& how, int* openError) {
  Conversion c;
  ListedFile listed;
  if (!readListed(&c, &listed, prfName, how.waitMs, openError) ||
      !listFontSummary(printer, listed, how.quiet))
    return 1;
  prTakeJob(printer, &c.output.bytes);
  const Bytes& job = c.output.bytes;
  bool ask = !how.force;
  if (how.kind == OutputKind::kJob) {
    if (!chooseOutput(keys, file, capacity, prfName, &c.inputFile, &c.target, ask)) return 1;
    c.target.lock = consoleLockWait(file, how.waitMs);
    if (!writeWhole(&c.target, file, job)) return 1;
    if (!how.quiet) consolePrintf("The summary is in %s.\n", file);
    return 0;
  }

  Drawn drawn;
  PreviewJob preview = {};
  preview.bytes = job.data;
  preview.size = job.size;
  preview.family = how.family;
  preview.paper = how.preview.paperGiven ? how.preview.paper : systemPaper();
  preview.format = how.kind == OutputKind::kPdf ? PreviewFormat::kPdf : PreviewFormat::kPng;
  preview.dpi = how.preview.dpi;
  preview.prfName = prfName;
  if (!previewDate(std::getenv("SOURCE_DATE_EPOCH"), &preview.date)) preview.date = -1;
  if (how.preview.showWidths) {
    const Description& d = *listFonts(listed);
    if (!tickFonts(d, &drawn)) {
      consolePrintf("pendrel: out of memory for the preview\n");
      return 1;
    }
    preview.widthFonts = drawn.ticks;
    preview.widthFontCount = d.fontCount;
  }
  char why[512];
  if (!makePreview(&preview, &drawn.out, why, sizeof why)) {
    consolePrintf("pendrel: %s\n", why);
    return 1;
  }
  consoleWrite(drawn.out.notes.data, drawn.out.notes.size);
  if (drawn.out.notShown[0]) consolePrintf("%s\n", drawn.out.notShown);
  if (how.kind == OutputKind::kPng)
    return writePages(keys, file, capacity, prfName, &c.inputFile, how, &drawn) ? 0 : 1;
  if (!chooseOutput(keys, file, capacity, prfName, &c.inputFile, &c.target, ask)) return 1;
  c.target.lock = consoleLockWait(file, how.waitMs);
  if (!writeWhole(&c.target, file, drawn.out.pdf)) return 1;
  int pages = drawn.out.pages;
  if (!how.quiet) consolePrintf("%s: %d page%s\n", file, pages, pages == 1 ? "" : "s");
  return 0;
}
