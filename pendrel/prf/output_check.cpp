/*
 * Turns a failed write or close into a console message and exit status 1, so callers continue only
 * when the stream reported no failure.
 */
#include "pendrel/prf/output_check.h"

#include "pendrel/console/console.h"
#include "runtime/exit.h"
#include "runtime/stream.h"

namespace {
[[noreturn]] void reportWriteError(const char* name) {
  consolePrintf("Error writing the file %s: the disk may be full\n", name);
  programExit(1);
}
}  // namespace

void checkOutput(Stream* out, const char* name) {
  if (streamFailed(out)) reportWriteError(name);
}

void closeOutput(Stream* out, const char* name) {
  if (!streamClose(out)) reportWriteError(name);
}
