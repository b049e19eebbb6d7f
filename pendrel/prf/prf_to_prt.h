// PRF to description text (PRT), in one pass over the file's bytes.
#pragma once

#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"

// The whole PRF file is in `in`; the text goes to `out`, a text sink,
// which is emptied first. A damaged file ends the program with status 1
// after its report; keep (when given) is called first with the text
// converted up to the damage, the readable part of the file.
void convertPrfToPrt(Source* in, Sink* out, void (*keep)(Sink* text));
