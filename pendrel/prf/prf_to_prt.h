// PRF to description text (PRT), in one pass over the file's bytes.
#pragma once

#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"

// The whole PRF file is in `in`; the text goes to `out`, a text sink,
// which is emptied first. Returns false for a damaged file, after its
// report on the console: `out` then holds the text converted up to the
// damage, the readable part of the file.
bool convertPrfToPrt(Source* in, Sink* out);
