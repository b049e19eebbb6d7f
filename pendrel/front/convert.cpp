#include "pendrel/front/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pendrel/check/prf_check.h"
#include "pendrel/check/prt_check.h"
#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
#include "runtime/exit.h"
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
  Sink output;
  FileTarget target;
  const char* outputName;
};
Conversion conversion;

Source readWhole(char* name, std::size_t capacity) {
  Input file;
  openForReading(&file, name, capacity);
  conversion.inputFile = file.info;
  if (!readInput(&file, name, &conversion.input, kMaxInputBytes)) {
    consolePrintf("The file %s is larger than %u MiB: nothing was converted.\n", name,
                  (unsigned)(kMaxInputBytes >> 20));
    programExit(1);
  }
  return sourceOver(conversion.input.data, conversion.input.size);
}

void writeOutput(Sink* result) {
  if (targetWrite(&conversion.target, result->bytes.data, result->bytes.size)) return;
  if (errno == ENOSPC || errno == EDQUOT)
    consolePrintf("Error writing the file %s: the disk may be full\n", conversion.outputName);
  else
    consolePrintf("Error writing the file %s: %s\n", conversion.outputName, std::strerror(errno));
  if (conversion.target.undoError != 0)
    consolePrintf("The old contents of the file %s could not be written back: %s\n",
                  conversion.outputName, std::strerror(conversion.target.undoError));
  programExit(1);
}

// Reads the input and settles where the result goes.
Source prepare(char* inName, char* outName, std::size_t capacity, bool text, bool force) {
  Source in = readWhole(inName, capacity);
  chooseOutput(outName, capacity, inName, &conversion.inputFile, &conversion.target, !force);
  conversion.outputName = outName;
  conversion.output.text = text;
  return in;
}
}  // namespace

void runPrtToPrf(char* prtName, char* prfName, std::size_t capacity, bool force) {
  Source in = prepare(prtName, prfName, capacity, false, force);
  in.name = prtName;  // as opened: a parse error names its place in it
  convertPrtToPrf(&in, &conversion.output);
  writeOutput(&conversion.output);
}

void runPrfToPrt(char* prfName, char* prtName, std::size_t capacity, bool force) {
  Source in = prepare(prfName, prtName, capacity, true, force);
  bool whole = convertPrfToPrt(&in, &conversion.output);
  writeOutput(&conversion.output);  // a damaged file still gives the text of its readable part
  if (!whole) programExit(1);
}

int runCheckPrt(char* prtName, std::size_t capacity, PrinterFamily family) {
  Source in = readWhole(prtName, capacity);
  in.name = prtName;
  return checkPrt(family, &in);
}

int runCheckPrf(char* prfName, std::size_t capacity, PrinterFamily family) {
  Input file;
  openForReading(&file, prfName, capacity);
  // A valid file is never longer: what lies beyond is not read.
  readInput(&file, prfName, &conversion.input, kPrfMaxBytes + 1);
  Source in = sourceOver(conversion.input.data, conversion.input.size);
  return checkPrf(prfName, family, &in);
}
