// The text conversion: a PRF file to description text (PRT), from the
// Description its bytes are read into. A damaged file gives the text of
// what could be read of it, up to the damage, and the damage's report.
#pragma once

#include "pendrel/prf/description.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"

enum class TextResult {
  kWhole,
  kDamaged,  // the text of the readable part is in out; the report is shown
  kFailed,   // memory ran out (said on the console): out is no text to write
};

// The whole PRF file is in `in`; the text goes to `out`, a text sink,
// which is emptied first.
TextResult convertPrfToPrt(Source* in, Sink* out);

// The report of a damaged file (r as prfCountTables leaves it), as the
// text conversion words it; the check gives the same.
void reportPrfDamage(const Description& d, const PrfRead& r, const Source* in);
