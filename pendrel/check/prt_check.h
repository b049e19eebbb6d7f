// The check of a description text: the text is read as the compile reads
// it, into a Description, and each part goes to the checks with the places
// of its tokens and the raw text of its strings. An error the compile
// would report is reported as the compile reports it, after the findings
// of what was read before it, and the summary line follows.
#pragma once

#include "pendrel/check/check.h"
#include "pendrel/check/language.h"
#include "pendrel/prf/source.h"

// Checks the whole text in `in`, named in->name in the findings; prints the
// findings, a parse error's report and the summary line, and returns the
// status.
int checkPrt(PrinterFamily family, Source* in, const WidthComparison* widths);
