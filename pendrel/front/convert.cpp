#include "pendrel/front/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
#include "runtime/exit.h"
#include "runtime/replace.h"
#include "runtime/stream.h"

namespace {
// Far above any description (the largest valid text is about 220 KB even
// with long comments); what is longer is not one.
constexpr std::size_t kMaxInputBytes = 16u << 20;

Bytes input;
struct stat inputFile;
Sink output;
FileTarget target;
const char* inputName;
const char* outputName;

Source readWhole(char* name, std::size_t capacity) {
  Stream* s = openForReading(name, capacity);
  if (s->infoKnown)
    inputFile = s->info;
  else
    std::memset(&inputFile, 0, sizeof inputFile);
  if (!readInput(s, name, &input, kMaxInputBytes, true)) {
    consolePrintf("The file %s is larger than %u MiB: nothing was converted.\n", name,
                  (unsigned)(kMaxInputBytes >> 20));
    programExit(1);
  }
  streamClose(s);
  inputName = name;
  return sourceOver(input.data, input.size);
}

// A file that is replaced gets the result while it is made, into its
// temporary file; one written in place gets it in one go at the end.
void startOutput() {
  int fd = target.inPlace ? -1 : targetOpen(&target);
  // Without a temporary file now, the write at the end tries again and
  // reports why it cannot.
  if (fd >= 0) sinkDrainTo(&output, fd);
}

bool finishOutput(Sink* result) {
  if (result->fd < 0) return targetWrite(&target, result->bytes.data, result->bytes.size);
  bool flushed = sinkFlush(result);
  int fd = result->fd;
  result->fd = -1;
  if (flushed) return targetCommit(&target, fd);
  errno = result->error;
  return false;  // the temporary file goes at the end of the program
}

void writeOutput(Sink* result) {
  checkUnchanged(&input, inputName);
  if (finishOutput(result)) return;
  if (errno == ENOSPC || errno == EDQUOT)
    consolePrintf("Error writing the file %s: the disk may be full\n", outputName);
  else
    consolePrintf("Error writing the file %s: %s\n", outputName, std::strerror(errno));
  programExit(1);
}

// Reads the input, settles where the result goes and gets the output
// ready for it.
Source prepare(char* inName, char* outName, std::size_t capacity, bool text) {
  Source in = readWhole(inName, capacity);
  chooseOutput(outName, capacity, inName, &inputFile, &target);
  outputName = outName;
  output.text = text;
  startOutput();
  return in;
}
}  // namespace

void runPrtToPrf(char* prtName, char* prfName, std::size_t capacity) {
  Source in = prepare(prtName, prfName, capacity, false);
  convertPrtToPrf(&in, &output);
  writeOutput(&output);
}

void runPrfToPrt(char* prfName, char* prtName, std::size_t capacity) {
  Source in = prepare(prfName, prtName, capacity, true);
  bool whole = convertPrfToPrt(&in, &output);
  writeOutput(&output);  // a damaged file still gives the text of its readable part
  if (!whole) programExit(1);
}
