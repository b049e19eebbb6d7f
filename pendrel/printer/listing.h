// The printed font summary of a PRF file. The file is read once into a
// ListedFile; the list mode then shows its commentary on the console and
// prints the summary. A file that is missing, too new or damaged is said
// in both (after the commentary as far as it goes, in the first), and
// prints nothing: it is judged whole before the first byte of the summary
// goes to the printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pendrel/prf/description.h"
#include "pendrel/prf/prf_reader.h"
#include "pendrel/printer/channel.h"

// Why the listing takes no fonts from a file.
enum class ListProblem {
  kNone,
  kMissing,         // it could not be opened (openError tells why)
  kEndedEarly,      // it ends too early, or goes on past the largest valid file
  kTooNew,          // a version of 5 or more
  kTooManyFonts,
  kTableNumber,     // a font uses a width table the file does not have
  kTooManyEntries,  // the colour/attribute count byte is above 15, or 0x1A
};

struct ListedFile {
  const char* name;  // on the page and in the messages
  std::size_t size;  // its bytes as given
  std::size_t sizeRead;  // of them, those looked at
  bool tooLong;      // it goes on past the largest valid file
  int openError;     // of kMissing: the errno of the open
  Description d;
  PrfRead read;
  ListProblem problem;
  int problemFont;  // of kTableNumber: the font
  // The first pass says the problem after the colour/attribute count's
  // line end, else after the commentary's.
  bool problemAfterCount;
};

// Reads a file of size bytes, of which at most the largest valid file's
// are looked at. f points into bytes.
void listRead(ListedFile* f, const unsigned char* bytes, std::size_t size, const char* name);

// A file that could not be opened, for the reason error (an errno).
void listNotOpened(ListedFile* f, const char* name, int error);

// The fonts and entries of a whole file, for the printer to select; nullptr
// for a file with a problem.
const Description* listFonts(const ListedFile& f);

// The first pass: the commentary on the console, or what of it there is
// (nothing with quiet), and the problem. True when the file is whole.
bool listShowCommentary(const ListedFile& f, bool quiet);

// The second pass: the summary on the printer, or the problem again on the
// console. True when the file is whole.
bool listPrintSummary(Printer* p, const ListedFile& f);

// The list mode: the commentary (unless quiet), the printer's reset and
// font 0, then the summary. False when the file was not whole, or the job
// lost bytes (each said on the console): the job then holds no summary and
// is not to be sent.
bool listFontSummary(Printer* p, const ListedFile& f, bool quiet);

// The width table entry i a font of the file finds by its table's number:
// the table of the last font numbered so (0 where none is).
int listWidth(const Description& d, int table, int i);

// The columns among the n (at most 64) at text where a line may break, at a
// blank or after a mark: bit i for text[i] a blank, -, ., / or _. Sixteen
// at a time with SSE2 where there are that many: a line of a name with no
// blank in reach is searched back over 39 columns at each break (figures
// in bench/README.md); the plain form, a byte at a time, is what the tests
// hold it to.
std::uint64_t listBreakingColumns(const char* text, int n);
std::uint64_t listBreakingColumnsPlain(const char* text, int n);

// For the tests: the lines of the summary a label of text makes, each
// ended by a line feed but the last, the blanks at the offsets in ties (up
// to two) keeping their words together; laid out as the summary lays it
// out, or with columnAtATime a column at a time, the plain form.
std::string listLabelLayout(const std::string& text, const std::size_t* ties, int tieCount,
                            bool columnAtATime);
