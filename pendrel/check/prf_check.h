// The check of a PRF file: its fonts and entries, read in file order, go
// through the checks one by one. A file that cannot be read to its end
// gets the report the text conversion gives for it, counted as an error,
// after the findings of what was read before the damage.
#pragma once

#include "pendrel/check/check.h"
#include "pendrel/check/language.h"
#include "pendrel/prf/source.h"

// Checks the whole file in `in`, named fileName in the findings; prints the
// findings and the summary line and returns the status.
int checkPrf(const char* fileName, PrinterFamily family, Source* in,
             const WidthComparison* widths);
