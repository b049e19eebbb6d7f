// Description text (PRT) to PRF: reads the text with the token reader and
// builds version 4, or version 2 when the description fits it.
#pragma once

#include "pendrel/prf/sink.h"
#include "pendrel/prf/source.h"

// The whole text is in `in`; the PRF bytes go to `out`, which is emptied
// first. A description that fits version 2 is read a second time to build
// that version, with every message of the first pass shown again. Ends the
// program on bad text.
void convertPrtToPrf(Source* in, Sink* out);
