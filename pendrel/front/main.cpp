// pendrel: compiles printer descriptions (text to PRF), turns PRF files
// back into text, prints a summary of a PRF file's fonts, and checks a
// description or a PRF file for mistakes. The one place that ends the
// program: every mode returns its status here.
#include <strings.h>
#include <sys/stat.h>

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

// The printer language of the run: --family's, else the profile's.
PrinterFamily family(const CommandLine& line, const Settings& settings) {
  if (line.familyGiven) return line.family;
  return settings.printer.canonFontAndMoves ? PrinterFamily::kCanon : PrinterFamily::kHp;
}

int run(int argc, char** argv) {
  CommandLine line;
  readCommandLine(argc, argv, &line);
  int ended = actOnOptions(line);
  if (ended >= 0) return ended;
  Settings settings;
  settings.limits = kDefaultTimeLimits;
  // A run that writes into a file sends nothing to a printer.
  if (!line.output && !readTimeLimits(&settings.limits)) return 1;
  Profile profile;
  if (!readProfile(&profile)) return 1;
  std::uint16_t type = printerTypeFromName(profile.model);
  settings.port = portOfWord(profile.portWord);
  settings.printer = printerKindOfType(type);
  printBanner(type, settings.port);

  if (line.action == CommandAction::usage) {
    printUsage();
    return 0;
  }
  bool cut;
  std::size_t stem = stemLength(line.name, &cut);
  if (cut) consolePrintf("File extensions are supplied automatically\n");
  if (stem + sizeof ".prt" > kNameCapacity) {  // no such file can exist
    printUsage();
    return 0;
  }
  // The names the modes open; a dialogue may put another in their place.
  char prtName[kNameCapacity];
  char prfName[kNameCapacity];
  std::snprintf(prtName, sizeof prtName, "%.*s.prt", (int)stem, line.name);
  std::snprintf(prfName, sizeof prfName, "%.*s.prf", (int)stem, line.name);
  // -o: the output of the mode, in place of its own file or the printer.
  char outName[kNameCapacity];
  if (line.output) std::snprintf(outName, sizeof outName, "%s", line.output);
  Keys keys;

  switch (line.mode) {
    case 'p': {
      char* out = line.output ? outName : prfName;
      consolePrintf("Converting the text file: %s\n", prtName);
      consolePrintf("         to the prf file: %s\n", out);
      return runPrtToPrf(&keys, prtName, out, sizeof prtName, line.force);
    }
    case 't': {
      char* out = line.output ? outName : prtName;
      consolePrintf("Converting the prf file: %s\n", prfName);
      consolePrintf("       to the text file: %s\n", out);
      return runPrfToPrt(&keys, prfName, out, sizeof prfName, line.force);
    }
    case 'l': {
      Printer printer;
      if (line.output) {
        // Into a file: the profile's printer and the capture file are
        // left alone, only its model counts.
        settings.port = Port{PortKind::kStandard, 0};
        prStart(&printer, settings);
        SummaryFile how{line.outputKind, family(line, settings), line.preview, line.force};
        if (how.kind == OutputKind::kJob)
          consolePrintf("Printing a summary into %s\n", outName);
        else
          consolePrintf("Drawing the summary into %s\n", outName);
        int status = runListInto(&keys, &printer, prfName, outName, sizeof outName, how);
        bytesFree(&printer.job);
        return status;
      }
      prStart(&printer, settings);
      // The capture file is the listing's: no other run empties it.
      if (settings.port.kind == PortKind::kCapture && !prOpenCapture(&printer)) return 1;
      consolePrintf("Printing a summary to your printer.  Make sure the printer is online.\n");
      prSetJobName(&printer, prfName);
      int status = runList(&printer, prfName);
      bytesFree(&printer.job);
      return status;
    }
    case 'c': {
      PrinterFamily checked = family(line, settings);
      if (checksPrf(line.name + stem, prtName, prfName)) {
        consolePrintf("Checking the prf file: %s\n", prfName);
        return runCheckPrf(&keys, prfName, sizeof prfName, checked, line.compareWidths);
      }
      consolePrintf("Checking the text file: %s\n", prtName);
      return runCheckPrt(&keys, prtName, sizeof prtName, checked, line.compareWidths);
    }
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  termStart();
  programExit(run(argc, argv));
}
