// The check of a description text: the compile reads it as it would to
// build the PRF file, and shows each part to the checks, with the places of
// its tokens and the raw text of its strings. An error the compile would
// report is reported as the compile reports it; the findings of what was
// read before it stand, and the summary line follows.
#pragma once

#include "pendrel/check/language.h"
#include "pendrel/prf/source.h"

// Checks the whole text in `in`, named in->name in the findings; prints the
// findings and the summary line and returns the status. A parse error ends
// the program (status 1) with its report, then the summary.
int checkPrt(PrinterFamily family, Source* in);
