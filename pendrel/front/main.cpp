// pendrel: compiles printer descriptions (text to PRF), turns PRF files
// back into text, prints a summary of a PRF file's fonts, and checks a
// description or a PRF file for mistakes.
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/front/command_line.h"
#include "pendrel/front/convert.h"
#include "pendrel/front/models.h"
#include "pendrel/front/profile.h"
#include "pendrel/prf/layout.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/listing.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/term.h"

namespace {
// The version of the PRF format this program writes.
constexpr int kPrfMajor = 4;
constexpr int kPrfMinor = 0;

[[noreturn]] void usage() {
  printUsage();
  programExit(0);
}

// --help, --version, --widths and a wrong option end the run before
// anything else: no profile, no banner, no file touched.
void actOnOptions(const CommandLine& line) {
  switch (line.action) {
    case CommandAction::help:
      printHelp();
      programExit(0);
    case CommandAction::version:
      printVersion();
      programExit(0);
    case CommandAction::unknownOption:
      consolePrintf("pendrel: unknown option %s\n", line.unknown);
      printUsage();
      programExit(1);
    case CommandAction::ambiguousOption:
      printAmbiguous(line.unknown);
      printUsage();
      programExit(1);
    case CommandAction::familyWithoutCheck:
      consolePrintf("pendrel: --family goes with the check mode only\n");
      printUsage();
      programExit(1);
    case CommandAction::widths:
      programExit(runWidths(&line.widths));
    case CommandAction::withoutWidths:
      consolePrintf("pendrel: %s goes with --widths only\n", line.widthsOption);
      printUsage();
      programExit(1);
    case CommandAction::run:
    case CommandAction::usage:
      break;
  }
}

char prtName[kNameCapacity];
char prfName[kNameCapacity];

// The PRF file of the list mode, read once for both passes, and no further
// than one byte past the largest valid file, so that an endless input ends
// too. nullptr when it cannot be opened.
const Source* readListedFile(const char* name) {
  static Bytes bytes;
  static Source file;
  Input in;
  if (!openFile(&in, name)) return nullptr;
  readInput(&in, name, &bytes, kPrfMaxBytes + 1);
  file = sourceOver(bytes.data, bytes.size);
  return &file;
}

bool exists(const char* name) {
  struct stat st;
  return stat(name, &st) == 0;
}

// The check takes the PRF file when the name says so (the part cut off
// ends in ".prf"), or when there is no description but a PRF file.
bool checksPrf(const char* cutOff) {
  std::size_t n = std::strlen(cutOff);
  if (n >= 4 && strcasecmp(cutOff + n - 4, ".prf") == 0) return true;
  return !exists(prtName) && exists(prfName);
}
}  // namespace

int main(int argc, char** argv) {
  termStart();
  CommandLine line;
  readCommandLine(argc, argv, &line);
  actOnOptions(line);
  readTimeLimits();
  char model[kModelCapacity];
  readProfile(model);
  printerType = printerTypeFromName(model);
  char versionText[16];
  std::snprintf(versionText, sizeof versionText, "(%d.%d)", kPrfMajor, kPrfMinor);
  printBanner("Pendrel", "Create printer description", "2.0", "Laser", versionText,
              printerType);

  if (line.action == CommandAction::usage) usage();

  bool cut;
  std::size_t stem = stemLength(line.name, &cut);
  if (cut) consolePrintf("File extensions are supplied automatically\n");
  if (stem + sizeof ".prt" > kNameCapacity) usage();  // no such file can exist
  std::snprintf(prtName, sizeof prtName, "%.*s.prt", (int)stem, line.name);
  std::snprintf(prfName, sizeof prfName, "%.*s.prf", (int)stem, line.name);

  switch (line.mode) {
    case 'p':
      consolePrintf("Converting the text file: %s\n", prtName);
      consolePrintf("         to the prf file: %s\n", prfName);
      runPrtToPrf(prtName, prfName, sizeof prtName, line.force);
      break;
    case 't':
      consolePrintf("Converting the prf file: %s\n", prfName);
      consolePrintf("       to the text file: %s\n", prtName);
      runPrfToPrt(prfName, prtName, sizeof prfName, line.force);
      break;
    case 'l': {
      // The capture file is the listing's: no other run empties it.
      if (portWord == 0x0001) prOpenCapture();
      consolePrintf("Printing a summary to your printer.  Make sure the printer is online.\n");
      prSetJobName(prfName);
      // A file that is not whole prints nothing: the job is never sent.
      if (!listFontSummary(readListedFile(prfName), prfName)) programExit(1);
      prFinish();
      break;
    }
    case 'c': {
      PrinterFamily family = line.familyGiven ? line.family : familyOfPrinterType(printerType);
      if (checksPrf(line.name + stem)) {
        consolePrintf("Checking the prf file: %s\n", prfName);
        programExit(runCheckPrf(prfName, sizeof prfName, family));
      }
      consolePrintf("Checking the text file: %s\n", prtName);
      programExit(runCheckPrt(prtName, sizeof prtName, family));
    }
  }
  programExit(0);
}
