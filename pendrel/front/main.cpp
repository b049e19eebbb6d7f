// pendrel: compiles printer descriptions (text to PRF), turns PRF files
// back into text, and prints a summary of a PRF file's fonts.
#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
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

constexpr const char* kUsage[] = {
    "Usage: pendrel prfname\n",
    "                 to make a prf file called prfname.prf\n",
    "                 from a text file called prfname.prt\n",
    "or:    pendrel prfname t\n",
    "                 to make a text file called prfname.prt\n",
    "                 from a prf file called prfname.prf\n",
    "or:    pendrel prfname list\n",
    "                 to make a listing on your printer\n",
    "                 summarizing the fonts in prfname.prf\n",
};

[[noreturn]] void usage() {
  for (const char* line : kUsage) consolePrintf("%s", line);
  programExit(0);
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
}  // namespace

int main(int argc, char** argv) {
  termStart();
  readTimeLimits();
  char model[kModelCapacity];
  readProfile(model);
  printerType = printerTypeFromName(model);
  char versionText[16];
  std::snprintf(versionText, sizeof versionText, "(%d.%d)", kPrfMajor, kPrfMinor);
  printBanner("Pendrel", "Create printer description", "2.0", "Laser", versionText,
              printerType);

  int mode = 'p';
  if (argc == 3) {
    mode = (unsigned char)argv[2][0];
    if (mode >= 'A' && mode <= 'Z') mode += 'a' - 'A';
  }
  // An empty mode word would find the terminator of "ptl".
  if ((argc != 2 && argc != 3) || mode == 0 || indexOfChar(mode, "ptl") < 0) usage();

  const char* name = argv[1];
  int dot = indexOfChar('.', name);
  if (dot >= 0) consolePrintf("File extensions are supplied automatically\n");
  std::size_t stemLength = dot >= 0 ? (std::size_t)dot : std::strlen(name);
  if (stemLength + sizeof ".prt" > kNameCapacity) usage();  // no such file can exist
  std::snprintf(prtName, sizeof prtName, "%.*s.prt", (int)stemLength, name);
  std::snprintf(prfName, sizeof prfName, "%.*s.prf", (int)stemLength, name);

  switch (mode) {
    case 'p':
      consolePrintf("Converting the text file: %s\n", prtName);
      consolePrintf("         to the prf file: %s\n", prfName);
      runPrtToPrf(prtName, prfName, sizeof prtName);
      break;
    case 't':
      consolePrintf("Converting the prf file: %s\n", prfName);
      consolePrintf("       to the text file: %s\n", prtName);
      runPrfToPrt(prfName, prtName, sizeof prfName);
      break;
    case 'l': {
      consolePrintf("Printing a summary to your printer.  Make sure the printer is online.\n");
      prSetJobName(prfName);
      // A file that is not whole prints nothing: the job is never sent.
      if (!listFontSummary(readListedFile(prfName), prfName)) programExit(1);
      prFinish();
      break;
    }
  }
  programExit(0);
}
