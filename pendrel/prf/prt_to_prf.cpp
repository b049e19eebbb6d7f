#include "pendrel/prf/prt_to_prf.h"

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prf_writer.h"
#include "pendrel/prf/prt_parse.h"

namespace {
void noRoom() { consolePrintf("No more room in memory for the output\n"); }

// The warnings as the compile shows them. It used to read a description
// that fits version 2 a second time, to write it, and the warnings of the
// font section came again then; users' logs hold them so.
void showWarnings(const Description& d, const PrtResult& r) {
  for (int i = 0; i < r.warningsInFonts; i++) printEscapeWarning(r.warnings[i]);
  if (r.fontsRead && prfVersionFor(d) == 2)
    for (int i = 0; i < r.warningsInFonts; i++) printEscapeWarning(r.warnings[i]);
  for (int i = r.warningsInFonts; i < r.warningCount; i++) printEscapeWarning(r.warnings[i]);
}
}  // namespace

bool convertPrtToPrf(Source* in, Sink* out) {
  sinkReset(out);
  // Room for the largest valid result before anything is read.
  if (!sinkExpect(out, kPrfMaxBytes)) {
    noRoom();
    return false;
  }
  Description d;
  PrtResult r;
  bool read = parsePrt(in, &d, &r);
  showWarnings(d, r);
  if (!read) {
    reportParseError(r.error, in);
    return false;
  }
  if (r.unread) reportTextWarning(in, r.unreadAt, kUnreadTextWarning);
  if (writePrf(d, prfVersionFor(d), out)) return true;
  noRoom();
  return false;
}
