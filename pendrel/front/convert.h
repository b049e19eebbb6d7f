// The modes as a run does them: the input is opened (asking for another
// name until one opens) and read whole, the output is chosen (asking
// before an existing file is overwritten), the conversion runs in memory,
// and only its complete result is written. A run that fails leaves the
// output as it was (or absent). The check reads its input the same way and
// writes nothing; the list mode reads its file once for both its passes,
// and with -o writes the summary as the conversions write their results. Each
// returns the run's exit status.
#pragma once

#include <cstddef>

#include "pendrel/check/language.h"
#include "pendrel/console/console.h"
#include "pendrel/front/command_line.h"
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
// and the summary. With compareWidths each width table is compared with
// the system's font that shares its typeface's metrics (the font
// libraries are loaded first; a system without them is refused).
int runCheckPrt(Keys* keys, char* prtName, std::size_t capacity, PrinterFamily family,
                int waitMs, bool compareWidths);
int runCheckPrf(Keys* keys, char* prfName, std::size_t capacity, PrinterFamily family,
                int waitMs, bool compareWidths);

// The summary of the PRF file on the printer; quiet leaves out the
// commentary on the console. *openError is the errno of a PRF file that
// could not be opened, else 0. The file is waited for as the printer's
// wait is bounded.
int runList(Printer* printer, const char* prfName, bool quiet, int* openError);

// The summary into a file instead (-o FILE): the job's bytes, or drawn as
// a PDF or PNG pages. file is the caller's buffer of capacity bytes, which
// a dialogue may replace. Nothing is written unless the whole summary is
// there; a PDF or PNG pages are named on the console with their count,
// the job's bytes at the end, unless quiet. The PRF file, and an output
// written in place, are waited for up to waitMs; *openError as runList's.
struct SummaryFile {
  OutputKind kind;
  PrinterFamily family;  // the language the job's bytes are read in
  PreviewOptions preview;
  bool force;
  bool quiet;
  int waitMs;
};
int runListInto(Keys* keys, Printer* printer, const char* prfName, char* file,
                std::size_t capacity, const SummaryFile& how, int* openError);
