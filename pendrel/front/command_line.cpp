/*
 * Turns the arguments into one CommandLine holding a single action, and prints the texts that
 * describe the command. readCommandLine works in two stages: a loop over the option reader records
 * values and words, stopping early at help, version or an option it cannot accept, and the checks
 * after the loop weigh what was recorded against the mode. The name is filled in only when every
 * check has passed. The option table serves the reader, the help and the ambiguity message alike,
 * while stemLength and compileCommand work on names alone.
 */
#include "pendrel/front/command_line.h"

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/fonts/draw.h"
#include "pendrel/fonts/preview.h"
#include "runtime/options.h"
#include "runtime/term.h"

namespace {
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
    "or:    pendrel prfname check\n",
    "                 to check prfname.prt (or prfname.prf) for mistakes\n",
};

// An option with a letter uses that letter as its code. The rest count up from 256, above any byte
// value, so the two kinds cannot collide.
enum OptionCode {
  kForce = 'f',
  kOutput = 'o',
  kQuiet = 'q',
  kHelp = 256,
  kVersion,
  kFamily,
  kWidths,
  kSize,
  kSymbolSet,
  kCount,
  kCompareWidths,
  kPaper,
  kResolution,
  kShowWidths,
};

// Each row ties a long name, and a letter if there is one, to the code that readCommandLine
// switches on. A new row appears in the help by itself, but it also needs a case in that switch,
// or it is reported as unknown.
constexpr OptionRow kOptions[] = {
    {"compare-widths", 0, kCompareWidths, false, nullptr,
     "check the width tables against the system's fonts too"},
    {"count", 0, kCount, true, "N", "the width table's entries: 128 or 256 (128 for 0U)"},
    {"family", 0, kFamily, true, "FAMILY",
     "check for hp or canon printers, whatever the profile says"},
    {"force", 'f', kForce, false, nullptr, "overwrite an existing output file without asking"},
    {"help", 0, kHelp, false, nullptr, "print this text"},
    {"output", 'o', kOutput, true, "FILE",
     "write into FILE; list: FILE.pdf, FILE.png pages or the job"},
    {"paper", 0, kPaper, true, "PAPER", "the preview's paper: letter or a4 (the system's)"},
    {"quiet", 'q', kQuiet, false, nullptr, "leave out the banner and the progress lines"},
    {"resolution", 0, kResolution, true, "DPI", "the PNG pages' dots per inch: 36 to 1200 (150)"},
    {"show-widths", 0, kShowWidths, false, nullptr,
     "mark where the width tables put each sample's characters"},
    {"size", 0, kSize, true, "POINTS", "the width table's size in points"},
    {"symbol-set", 0, kSymbolSet, true, "ID",
     "the width table's symbol set: 8U (the default), 0N, 10U or 0U"},
    {"version", 0, kVersion, false, nullptr, "print the version and the licence"},
    {"widths", 0, kWidths, true, "FONT",
     "print the width table of a font file or fontconfig pattern"},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];
static_assert(kOptionCount <= kMaxOptionRows, "more options than the reader takes");

constexpr int kMaxWords = 2;  // the name and the mode word

// The option of a value as written: the argument that holds it after its
// "=", or, when the value came as the next argument, the two of them (in
// both, of capacity bytes).
const char* optionWithValue(int argc, char** argv, const char* value, char* both,
                            std::size_t capacity) {
  // The value is found by address, not by its text, so another argument with the same spelling is
  // not mistaken for it. With --family=lj it starts just after the first equals sign and that
  // argument is returned whole; with --family lj it is an argument itself, and the two are joined.
  for (int i = 1; i < argc; i++) {
    const char* equals = std::strchr(argv[i], '=');
    if (equals && equals + 1 == value) return argv[i];
    if (value == argv[i] && i > 1) {
      std::snprintf(both, capacity, "%s %s", argv[i - 1], argv[i]);
      return both;
    }
  }
  return value;
}

// An option of the --widths mode: the first one given is named when there
// is no --widths.
const char* widthsOption(CommandLine* out, const char* option, const char* value) {
  if (!out->widthsOption) out->widthsOption = option;
  return value;
}

// A resolution of kMinDpi to kMaxDpi, in decimal digits.
bool readDpi(const char* value, int* dpi) {
  int n = 0;
  for (const char* c = value; *c; c++) {
    // The bound is tested before each multiplication, so n stays small however long the text is:
    // with a limit of 1200, 99999 reaches 9999 and is refused at the fifth digit.
    if (*c < '0' || *c > '9' || n > kMaxDpi) return false;
    n = 10 * n + (*c - '0');
  }
  if (!*value || n < kMinDpi || n > kMaxDpi) return false;
  *dpi = n;
  return true;
}

bool endsWith(const char* text, const char* end) {
  // The length comparison comes first, because text + n - m would point before the string if the
  // ending were longer than the text.
  std::size_t n = std::strlen(text), m = std::strlen(end);
  return n >= m && strcasecmp(text + n - m, end) == 0;
}

void refuse(CommandLine* out, bool usage, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void refuse(CommandLine* out, bool usage, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // A message too long for the buffer is cut and still terminated. The action is replaced here
  // too, so callers have nothing more to set.
  std::vsnprintf(out->refusal, sizeof out->refusal, format, ap);
  va_end(ap);
  out->action = CommandAction::refused;
  out->refusalUsage = usage;
}

// The options of a mode that has a name, against the mode: false after a
// refusal.
bool optionsFitTheMode(CommandLine* out, const char* paper, const char* dpi,
                       const char* previewOption) {
  if (out->compareWidths && out->mode != 'c') {
    refuse(out, true, "--compare-widths goes with the check mode only");
    return false;
  }
  if (out->output) {
    if (out->mode == 'c') {
      refuse(out, false, "the check mode writes nothing; -o is not for it");
      return false;
    }
    if (std::strcmp(out->output, "-") == 0) {
      refuse(out, false, "-o needs a file name; standard output is the console");
      return false;
    }
    if (out->output[0] == '\0') {
      refuse(out, false, "-o needs a file name");
      return false;
    }
    if (std::strlen(out->output) >= kNameCapacity) {
      // Only the first 20 bytes of the name are quoted, which leaves room in the refusal buffer
      // for the reason.
      refuse(out, false, "-o %.20s...: %s", out->output, std::strerror(ENAMETOOLONG));
      return false;
    }
  }
  // This relies on outputKind, which readCommandLine sets before the call. List with -o out.pdf is
  // drawn; with -o out.bin it is the job, and without -o there is no file to draw.
  bool drawn = out->mode == 'l' && out->output && out->outputKind != OutputKind::kJob;
  if (drawn && !previewBuilt()) {
    refuse(out, false, "%s", kPreviewNotBuilt);
    return false;
  }
  if (previewOption && !drawn) {
    refuse(out, false, "%s goes with list -o FILE.pdf or -o FILE.png only", previewOption);
    return false;
  }
  // --paper and --resolution also set previewOption, so past the test above either value belongs
  // to a drawn preview. In another mode a wrong value is therefore refused for the mode, not for
  // itself.
  if (paper && !paperFromName(paper, &out->preview.paper)) {
    refuse(out, false, "--paper takes letter or a4");
    return false;
  }
  out->preview.paperGiven = paper != nullptr;
  // Without --resolution, dpi is null and the default set by readCommandLine stays.
  if (dpi && !readDpi(dpi, &out->preview.dpi)) {
    refuse(out, false, "%s", kDpiRange);
    return false;
  }
  return true;
}

bool readFamily(const char* value, PrinterFamily* family) {
  if (std::strcmp(value, "hp") == 0) {
    *family = PrinterFamily::kHp;
    return true;
  }
  if (std::strcmp(value, "canon") == 0) {
    *family = PrinterFamily::kCanon;
    return true;
  }
  return false;
}
}  // namespace

OutputKind outputKindOf(const char* file) {
  if (endsWith(file, ".pdf")) return OutputKind::kPdf;
  if (endsWith(file, ".png")) return OutputKind::kPng;
  return OutputKind::kJob;
}

void readCommandLine(int argc, char** argv, CommandLine* out) {
  *out = CommandLine{};
  out->action = CommandAction::run;
  out->mode = 'p';
  out->preview.dpi = kDefaultDpi;
  const char* words[kMaxWords];
  int wordCount = 0;
  const char* paper = nullptr;
  const char* dpi = nullptr;
  const char* previewOption = nullptr;  // the first of them given
  OptionReader reader;
  optionsStart(&reader, argc, argv, kOptions, kOptionCount);
  for (;;) {
    const char* value;
    int code = optionsNext(&reader, &value);
    if (code == kOptionsEnd) break;
    switch (code) {
      case kOptionName:
        // Words beyond the second are counted but not stored, so the array is not overrun and the
        // count can still refuse the line later.
        if (wordCount < kMaxWords) words[wordCount] = value;
        wordCount++;
        break;
      case kForce: out->force = true; break;
      case kQuiet: out->quiet = true; break;
      case kFamily:
        if (!readFamily(value, &out->family)) {
          // A wrong family is reported as an unknown option, with the option and its value shown
          // together.
          out->action = CommandAction::unknownOption;
          out->unknown =
              optionWithValue(argc, argv, value, out->unknownText, sizeof out->unknownText);
          return;
        }
        out->familyGiven = true;
        break;
      case kWidths: out->widths.font = value; break;
      case kSize: out->widths.size = widthsOption(out, "--size", value); break;
      case kSymbolSet: out->widths.symbolSet = widthsOption(out, "--symbol-set", value); break;
      case kCount: out->widths.count = widthsOption(out, "--count", value); break;
      case kCompareWidths: out->compareWidths = true; break;
      case kOutput: out->output = value; break;
      case kPaper:
        paper = value;
        // A repeated option keeps its last value, but previewOption keeps the first name given,
        // for the refusal message.
        if (!previewOption) previewOption = "--paper";
        break;
      case kResolution:
        dpi = value;
        if (!previewOption) previewOption = "--resolution";
        break;
      case kShowWidths:
        out->preview.showWidths = true;
        if (!previewOption) previewOption = "--show-widths";
        break;
      // Returning here leaves the rest of the line unread: an unknown option after --help goes
      // unnoticed, while one before it has already decided the action.
      case kHelp: out->action = CommandAction::help; return;
      case kVersion: out->action = CommandAction::version; return;
      case kOptionAmbiguous:
        out->action = CommandAction::ambiguousOption;
        out->unknown = value;
        return;
      default:
        out->action = CommandAction::unknownOption;
        out->unknown = value;
        // The reader's text of an unknown letter lasts only as long as it.
        if (value == reader.unknownShort) {
          std::snprintf(out->unknownText, sizeof out->unknownText, "%s", value);
          out->unknown = out->unknownText;
        }
        return;
    }
  }
  // --widths is a mode of its own, whatever else the line holds; it is no
  // check, for --family.
  if (out->output) out->outputKind = outputKindOf(out->output);
  if (out->widths.font) {
    // With --family beside --widths the family complaint comes first, and the combinations below
    // are not looked at.
    out->action = out->familyGiven ? CommandAction::familyWithoutCheck : CommandAction::widths;
    out->widths.words = wordCount;
    if (out->action != CommandAction::widths) return;
    if (out->compareWidths)
      refuse(out, true, "--compare-widths goes with the check mode only");
    else if (out->output)
      refuse(out, false, "--widths prints on standard output; -o is not for it");
    else if (previewOption)
      refuse(out, false, "%s goes with list -o FILE.pdf or -o FILE.png only", previewOption);
    return;
  }
  if (!out->widths.font && out->widthsOption) {
    out->action = CommandAction::withoutWidths;
    return;
  }
  // With one word the mode stays 'p'. With two, only the first letter of the second counts, so
  // "List" and "l" both give 'l'.
  if (wordCount == 2) {
    int mode = (unsigned char)words[1][0];
    if (mode >= 'A' && mode <= 'Z') mode += 'a' - 'A';
    out->mode = mode;
  }
  // An empty mode word would find the terminator of the letters.
  if (wordCount < 1 || wordCount > kMaxWords || out->mode == 0 ||
      indexOfChar(out->mode, kModeLetters) < 0) {
    // --family is reported ahead of the plain usage text. Without it, --compare-widths turns the
    // usage action into a refusal that names the option.
    out->action = out->familyGiven ? CommandAction::familyWithoutCheck : CommandAction::usage;
    if (!out->familyGiven && out->compareWidths)
      refuse(out, true, "--compare-widths goes with the check mode only");
    return;
  }
  if (out->familyGiven && out->mode != 'c') {
    out->action = CommandAction::familyWithoutCheck;
    return;
  }
  if (!optionsFitTheMode(out, paper, dpi, previewOption)) return;
  out->name = words[0];
}

void printUsage() {
  for (const char* line : kUsage) consolePrintf("%s", line);
}

namespace {
void sayOnConsole(const char* text) { consolePrintf("%s", text); }

// --help and --version are read by people at a shell and by scripts: their
// lines end in a plain line feed.
void sayLine(const char* text) { termWrite(text, std::strlen(text)); }
}  // namespace

void printAmbiguous(const char* option) {
  optionsAmbiguity("pendrel", kOptions, kOptionCount, option, sayOnConsole);
}

void printHelp() {
  for (const char* line : kUsage) sayLine(line);
  optionsHelp(kOptions, kOptionCount, sayLine);
}

void printVersion() {
  // The version is joined to the text by literal concatenation, so the macro must expand to a
  // string literal.
  sayLine("pendrel " PENDREL_VERSION "\n");
  sayLine("Free software under the MIT licence, with no warranty.\n");
}

std::size_t stemLength(const char* name, bool* cut) {
  const char* last = std::strrchr(name, '/');
  // The search for a dot starts after the last slash: a.d/page.prt gives 8, the length of
  // a.d/page, and a.d/page gives the same length with cut false.
  last = last ? last + 1 : name;
  const char* dot = std::strchr(last, '.');
  *cut = dot != nullptr;
  return dot ? (std::size_t)(dot - name) : std::strlen(name);
}

namespace {
// The bytes a shell word may hold without quotes, here.
bool plainInShell(char c) {
  // strchr also finds the terminator of the string it searches, so a zero byte has to be ruled out
  // separately.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("._/+-", c));
}
}  // namespace

void compileCommand(const char* stem, std::size_t length, char* out, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t at = 0;
  auto put = [&](const char* text) {
    // The loop stops one byte short of the capacity, which keeps room for the terminator written
    // at the end.
    for (; *text && at + 1 < capacity; text++) out[at++] = *text;
  };
  bool plain = length > 0;
  // The stem need not end at a terminator, so it is walked by length. An empty one is not plain
  // and comes out as a pair of quotes.
  for (std::size_t i = 0; i < length; i++) plain = plain && plainInShell(stem[i]);
  put("pendrel ");
  if (length > 0 && stem[0] == '-') put("-- ");  // or it would be an option
  if (!plain) put("'");
  for (std::size_t i = 0; i < length; i++) {
    const char one[2] = {stem[i], '\0'};
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    put(stem[i] == '\'' ? "'\\''" : one);
  }
  if (!plain) put("'");
  out[at] = '\0';
}
