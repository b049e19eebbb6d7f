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
const char* outputName;

Source readWhole(char* name, std::size_t capacity) {
  Stream* s = openForReading(name, capacity);
  if (fstat(s->fd, &inputFile) != 0) std::memset(&inputFile, 0, sizeof inputFile);
  if (!readInput(s, name, &input, kMaxInputBytes)) {
    consolePrintf("The file %s is larger than %u MiB: nothing was converted.\n", name,
                  (unsigned)(kMaxInputBytes >> 20));
    programExit(1);
  }
  streamClose(s);
  return sourceOver(input.data, input.size);
}

void writeOutput(const Sink* result) {
  if (targetWrite(&target, result->bytes.data, result->bytes.size)) return;
  if (errno == ENOSPC || errno == EDQUOT)
    consolePrintf("Error writing the file %s: the disk may be full\n", outputName);
  else
    consolePrintf("Error writing the file %s: %s\n", outputName, std::strerror(errno));
  programExit(1);
}
}  // namespace

void runPrtToPrf(char* prtName, char* prfName, std::size_t capacity) {
  Source in = readWhole(prtName, capacity);
  chooseOutput(prfName, capacity, prtName, &inputFile, &target);
  outputName = prfName;
  output.text = false;
  convertPrtToPrf(&in, &output);
  writeOutput(&output);
}

void runPrfToPrt(char* prfName, char* prtName, std::size_t capacity) {
  Source in = readWhole(prfName, capacity);
  chooseOutput(prtName, capacity, prfName, &inputFile, &target);
  outputName = prtName;
  output.text = true;
  convertPrfToPrt(&in, &output, writeOutput);
  writeOutput(&output);
}
