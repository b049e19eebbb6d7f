#include "pendrel/front/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pendrel/check/prf_check.h"
#include "pendrel/check/prt_check.h"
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

bool writeOutput(Conversion* c) {
  Sink* result = &c->output;
  if (targetWrite(&c->target, result->bytes.data, result->bytes.size)) {
    if (c->target.closeError == 0) return true;
    consolePrintf("Error closing the file %s: %s; it holds the new contents\n", c->outputName,
                  std::strerror(c->target.closeError));
    return false;
  }
  if (errno == EWOULDBLOCK)
    consolePrintf("Error writing the file %s: another run is still writing it\n", c->outputName);
  else if (errno == ENOSPC || errno == EDQUOT)
    consolePrintf("Error writing the file %s: the disk may be full\n", c->outputName);
  else
    consolePrintf("Error writing the file %s: %s\n", c->outputName, std::strerror(errno));
  if (c->target.undoError != 0)
    consolePrintf("The old contents of the file %s could not be written back: %s\n",
                  c->outputName, std::strerror(c->target.undoError));
  return false;
}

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
}  // namespace

int runPrtToPrf(Keys* keys, char* prtName, char* prfName, std::size_t capacity, bool force,
                int waitMs) {
  Conversion c;
  if (!prepare(keys, &c, prtName, prfName, capacity, false, force, waitMs)) return 1;
  c.in.name = prtName;  // as opened: a parse error names its place in it
  if (!convertPrtToPrf(&c.in, &c.output)) return 1;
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
                int waitMs) {
  Conversion c;
  if (!readConverted(keys, &c, prtName, capacity, waitMs)) return 1;
  c.in.name = prtName;
  return checkPrt(family, &c.in);
}

int runCheckPrf(Keys* keys, char* prfName, std::size_t capacity, PrinterFamily family,
                int waitMs) {
  Conversion c;
  // As the text mode reads it: what it refuses is no file to check.
  if (!readConverted(keys, &c, prfName, capacity, waitMs)) return 1;
  return checkPrf(prfName, family, &c.in);
}

int runList(Printer* printer, const char* prfName, bool quiet, int* openError) {
  Conversion c;
  ListedFile listed;
  // Read once for both passes, and no further than one byte past the
  // largest valid file, so that an endless input ends too.
  Input file;
  *openError = 0;
  if (!openFile(&file, prfName)) {
    *openError = errno;
    listNotOpened(&listed, prfName, *openError);
  } else {
    LockWait lock = consoleLockWait(prfName, printer->limits.waitMs);
    if (readInput(&file, prfName, &c.input, kPrfMaxBytes + 1, &lock) == InputRead::kFailed)
      return 1;
    listRead(&listed, c.input.data, c.input.size, prfName);
  }
  // A file that is not whole prints nothing: the job is never sent.
  if (!listFontSummary(printer, listed, quiet) || !prFinish(printer)) return 1;
  return 0;
}
