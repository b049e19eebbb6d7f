// pendrel: compiles printer descriptions (text to PRF), turns PRF files
// back into text, prints a summary of a PRF file's fonts, and checks a
// description or a PRF file for mistakes. The one place that ends the
// program: every mode returns its status here.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/fonts/widths_mode.h"
#include "pendrel/front/command_line.h"
#include "pendrel/front/convert.h"
#include "pendrel/front/models.h"
#include "pendrel/front/profile.h"
#include "pendrel/printer/channel.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/term.h"

namespace {
// --help, --version, --widths and a wrong option end the run before
// anything else: no profile, no banner, no file touched. -1 when the run
// goes on.
int actOnOptions(const CommandLine& line) {
  switch (line.action) {
    case CommandAction::help:
      printHelp();
      return 0;
    case CommandAction::version:
      printVersion();
      return 0;
    case CommandAction::unknownOption:
      consolePrintf("pendrel: unknown option %s\n", line.unknown);
      printUsage();
      return 1;
    case CommandAction::ambiguousOption:
      printAmbiguous(line.unknown);
      printUsage();
      return 1;
    case CommandAction::familyWithoutCheck:
      consolePrintf("pendrel: --family goes with the check mode only\n");
      printUsage();
      return 1;
    case CommandAction::widths:
      return runWidths(&line.widths);
    case CommandAction::withoutWidths:
      consolePrintf("pendrel: %s goes with --widths only\n", line.widthsOption);
      printUsage();
      return 1;
    case CommandAction::refused:
      consolePrintf("pendrel: %s\n", line.refusal);
      if (line.refusalUsage) printUsage();
      return 1;
    case CommandAction::run:
    case CommandAction::usage:
      break;
  }
  return -1;
}

bool exists(const char* name) {
  struct stat st;
  return stat(name, &st) == 0;
}

// The check takes the PRF file when the name says so (the part cut off
// ends in ".prf"), or when there is no description but a PRF file.
bool checksPrf(const char* cutOff, const char* prtName, const char* prfName) {
  std::size_t n = std::strlen(cutOff);
  if (n >= 4 && strcasecmp(cutOff + n - 4, ".prf") == 0) return true;
  return !exists(prtName) && exists(prfName);
}

// Whether the run sends a summary to the profile's printer (a device, a
// CUPS queue or the capture file): the runs that do, and they alone, read
// the printer settings of the environment, so that a setting for printing
// never stops a run that prints nothing. With -o the summary goes into a
// file.
bool printsOnPrinter(const CommandLine& line) { return line.mode == 'l' && !line.output; }

// The printer language of the run: --family's, else the profile's.
PrinterFamily familyOf(const CommandLine& line, const Settings& settings) {
  if (line.familyGiven) return line.family;
  return settings.printer.canonFontAndMoves ? PrinterFamily::kCanon : PrinterFamily::kHp;
}

// After a listing that found no PRF file: how to make it, where its
// description is there.
void sayHowToMake(const char* prtName, const char* stem, std::size_t length) {
  if (!existsAsFile(prtName)) return;
  char command[4 * kNameCapacity + 16];
  compileCommand(stem, length, command, sizeof command);
  consolePrintf("Make it from %s with: %s\n", prtName, command);
}

// The list mode with -o: the summary into that file, the profile's
// printer and the capture file left alone (only its model counts).
int listIntoFile(Keys* keys, const CommandLine& line, Settings settings, const char* prtName,
                 const char* prfName, std::size_t stem) {
  char file[kNameCapacity];
  std::snprintf(file, sizeof file, "%s", line.output);
  settings.port = Port{PortKind::kStandard, 0};
  Printer printer;
  prStart(&printer, settings);
  SummaryFile how{line.outputKind, familyOf(line, settings), line.preview, line.force,
                  line.quiet, settings.limits.waitMs};
  if (!line.quiet)
    consolePrintf(how.kind == OutputKind::kJob ? "Printing a summary into %s\n"
                                               : "Drawing the summary into %s\n",
                  file);
  int openError;
  int status = runListInto(keys, &printer, prfName, file, sizeof file, how, &openError);
  bytesFree(&printer.job);
  if (status != 0 && openError == ENOENT) sayHowToMake(prtName, line.name, stem);
  return status;
}

int listMode(const CommandLine& line, const Settings& settings, const char* prtName,
             const char* prfName, std::size_t stem) {
  Printer printer;
  prStart(&printer, settings);
  bool capture = settings.port.kind == PortKind::kCapture;
  // The capture file is the listing's: no other run empties it.
  if (capture && !prOpenCapture(&printer)) return 1;
  if (!line.quiet)
    consolePrintf("Printing a summary to your printer.  Make sure the printer is online.\n");
  prSetJobName(&printer, prfName);
  int openError;
  int status = runList(&printer, prfName, line.quiet, &openError);
  bytesFree(&printer.job);
  if (status == 0 && capture && !line.quiet)
    consolePrintf("The summary is in the capture file %s.\n", kPrCaptureName);
  if (status != 0 && openError == ENOENT) sayHowToMake(prtName, line.name, stem);
  return status;
}

int run(int argc, char** argv) {
  CommandLine line;
  readCommandLine(argc, argv, &line);
  int ended = actOnOptions(line);
  if (ended >= 0) return ended;
  const bool quiet = line.quiet;
  Profile profile;
  if (!readProfile(&profile, quiet)) return 1;
  std::uint16_t type = printerTypeFromName(profile.model, quiet);
  Settings settings;
  settings.port = portOfWord(profile.portWord);
  settings.printer = printerKindOfType(type);
  settings.limits = kDefaultTimeLimits;
  if (!quiet) printBanner(type, settings.port);

  // A wrong command line is a failure, so that a script's typo shows.
  if (line.action == CommandAction::usage) {
    printUsage();
    return 1;
  }
  bool cut;
  std::size_t stem = stemLength(line.name, &cut);
  if (cut && !quiet) consolePrintf("File extensions are supplied automatically\n");
  if (stem + sizeof ".prt" > kNameCapacity) {  // no such file can exist
    printUsage();
    return 1;
  }
  if (printsOnPrinter(line)) {
    if (!readTimeLimits(&settings.limits)) return 1;
  } else {
    settings.limits.waitMs = fileWaitMs();
  }
  // The names the modes open; a dialogue may put another in their place.
  char prtName[kNameCapacity];
  char prfName[kNameCapacity];
  std::snprintf(prtName, sizeof prtName, "%.*s.prt", (int)stem, line.name);
  std::snprintf(prfName, sizeof prfName, "%.*s.prf", (int)stem, line.name);
  // -o: the conversions' output in place of their own file.
  char outName[kNameCapacity];
  if (line.output) std::snprintf(outName, sizeof outName, "%s", line.output);
  Keys keys;

  switch (line.mode) {
    case 'p': {
      char* out = line.output ? outName : prfName;
      if (!quiet) {
        consolePrintf("Converting the text file: %s\n", prtName);
        consolePrintf("         to the prf file: %s\n", out);
      }
      return runPrtToPrf(&keys, prtName, out, sizeof prtName, line.force, settings.limits.waitMs);
    }
    case 't': {
      char* out = line.output ? outName : prtName;
      if (!quiet) {
        consolePrintf("Converting the prf file: %s\n", prfName);
        consolePrintf("       to the text file: %s\n", out);
      }
      return runPrfToPrt(&keys, prfName, out, sizeof prfName, line.force, settings.limits.waitMs);
    }
    case 'l':
      if (line.output) return listIntoFile(&keys, line, settings, prtName, prfName, stem);
      return listMode(line, settings, prtName, prfName, stem);
    case 'c': {
      PrinterFamily family = familyOf(line, settings);
      int waitMs = settings.limits.waitMs;
      if (checksPrf(line.name + stem, prtName, prfName)) {
        if (!quiet) consolePrintf("Checking the prf file: %s\n", prfName);
        return runCheckPrf(&keys, prfName, sizeof prfName, family, waitMs, line.compareWidths);
      }
      if (!quiet) consolePrintf("Checking the text file: %s\n", prtName);
      return runCheckPrt(&keys, prtName, sizeof prtName, family, waitMs, line.compareWidths);
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  termStart();
  programExit(run(argc, argv));
}
