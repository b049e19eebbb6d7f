// The command line of pendrel: options, read before anything else, then
// the name and the mode word; and the texts that describe it.
#pragma once

#include <cstddef>

#include "pendrel/check/language.h"
#include "pendrel/fonts/paper.h"
#include "pendrel/fonts/widths_mode.h"

enum class CommandAction {
  run,            // a name and a mode
  usage,          // no name, too many words or an unknown mode letter
  help,           // --help
  version,        // --version
  unknownOption,  // any other argument that begins with '-'
  ambiguousOption,  // the start of more than one long name
  familyWithoutCheck,  // --family on a command line that is not a check
  widths,         // --widths: a font's width table, and nothing else
  withoutWidths,  // --size, --symbol-set or --count without --widths
  refused,        // options that do not go together, or a wrong value: refusal says which
};

// What -o FILE makes of the list mode's summary, by FILE's ending (in any
// case): a PDF, PNG pages, or else the job's bytes.
enum class OutputKind { kJob, kPdf, kPng };

// The preview's options, with -o FILE.pdf or FILE.png.
struct PreviewOptions {
  bool paperGiven;  // --paper; else the system's
  Paper paper;
  int dpi;          // --resolution, or the default
  bool showWidths;  // --show-widths
};

struct CommandLine {
  CommandAction action;
  const char* name;     // with run
  int mode;             // with run: a letter of kModeLetters
  bool force;           // overwrite an existing output without asking
  bool quiet;           // -q: no banner, no notes on the profile, no progress lines
  const char* unknown;  // with unknownOption and ambiguousOption: the option as written
  char unknownText[256];  // where unknown is kept when it is not an argument as it stands
  bool familyGiven;     // --family: the check's printer family, not the profile's
  PrinterFamily family;
  WidthsRequest widths;      // with widths
  const char* widthsOption;  // with withoutWidths: the first such option
  bool compareWidths;        // --compare-widths: the check compares the width tables too
  const char* output;        // -o FILE; nullptr: the mode's own file, or the printer
  OutputKind outputKind;     // of output, for the list mode
  PreviewOptions preview;
  char refusal[160];         // with refused: the message, after "pendrel: "
  bool refusalUsage;         // with refused: the usage text follows the message
};

// The mode letters: a mode word counts by its first letter, in either case.
constexpr const char kModeLetters[] = "ptlc";

// FILE's kind, by its ending.
OutputKind outputKindOf(const char* file);

// Reads argv; the first --help, --version or unknown option decides.
void readCommandLine(int argc, char** argv, CommandLine* out);

void printUsage();
// "pendrel: option '--f' is ambiguous: " and the long names it could be.
void printAmbiguous(const char* option);
void printHelp();     // the usage text, then a line per option
void printVersion();  // the version, then the licence

// The stem of a name as the user gives it: up to the first dot of its last
// path component, so that dots in directory names are kept. *cut is set
// when there was such a dot.
std::size_t stemLength(const char* name, bool* cut);

// The command line that compiles the description of a stem (its first
// length bytes), for the user to type or paste: "pendrel NAME", NAME in
// single quotes unless it is all letters, digits and "._/+-" (and not
// empty), after "--" when it begins with "-". Into out, cut to capacity.
void compileCommand(const char* stem, std::size_t length, char* out, std::size_t capacity);
