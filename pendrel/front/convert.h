// The modes as a run does them: the input is opened (asking for another
// name until one opens) and read whole, the output is chosen (asking
// before an existing file is overwritten), the conversion runs in memory,
// and only its complete result is written. A run that fails leaves the
// output as it was (or absent). The check reads its input the same way and writes
// nothing; the list mode reads its file once for both its passes. Each
// returns the run's exit status.
#pragma once

#include <cstddef>

#include "pendrel/check/language.h"
#include "pendrel/console/console.h"
#include "pendrel/printer/channel.h"

// Both names are the caller's buffers of capacity bytes; the dialogues may
// replace them with names the user types. With force, an existing output
// is overwritten without the question. A file that another run is writing
// is waited for up to waitMs (PENDREL_WAIT; 0: no bound).
int runPrtToPrf(Keys* keys, char* prtName, char* prfName, std::size_t capacity, bool force,
                int waitMs);
int runPrfToPrt(Keys* keys, char* prfName, char* prtName, std::size_t capacity, bool force,
                int waitMs);

// The check of a description, or of a PRF file, named by the caller's
// buffer as above, read as the conversions read it; prints the findings
// and the summary.
int runCheckPrt(Keys* keys, char* prtName, std::size_t capacity, PrinterFamily family,
                int waitMs);
int runCheckPrf(Keys* keys, char* prfName, std::size_t capacity, PrinterFamily family,
                int waitMs);

// The summary of the PRF file on the printer; quiet leaves out the
// commentary on the console. *openError is the errno of a PRF file that
// could not be opened, else 0. The file is waited for as the printer's
// wait is bounded.
int runList(Printer* printer, const char* prfName, bool quiet, int* openError);
