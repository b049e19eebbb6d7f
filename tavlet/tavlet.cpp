// tavlet: marks a PRD file as swappable or not swappable. The
// dialogue runs on standard input and output; the header arithmetic is in
// swap.cpp, the name line and the key in console.cpp, which names are
// taken and the one write of the word in prdfile.cpp.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/exit.h"
#include "runtime/input.h"
#include "runtime/options.h"
#include "runtime/term.h"
#include "tavlet/console.h"
#include "tavlet/prdfile.h"
#include "tavlet/swap.h"

namespace {
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;  // end of input, no name, damaged file, failed write

// Output goes straight to the terminal's writer; the console that reads
// the name and the key is main's.
void sayBytes(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; i++) termWriteByte((unsigned char)bytes[i]);
}

void say(const char* text) { sayBytes(text, std::strlen(text)); }

constexpr const char* kUsage =
    "Usage: tavlet\n"
    "                 to make a PRD file swappable or not swappable,\n"
    "                 asking for its name\n"
    "or:    tavlet prdfile\n"
    "                 to do the same for prdfile (its whole name)\n";

enum OptionCode { kHelp = 256, kVersion };

constexpr OptionRow kOptions[] = {
    {"help", 0, kHelp, false, nullptr, "print this text"},
    {"version", 0, kVersion, false, nullptr, "print the version and the licence"},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];
static_assert(kOptionCount <= kMaxOptionRows, "more options than the reader takes");

// The PRD file's name, if one is given. --help, --version, a wrong option
// and a second name end the run here, before the banner.
const char* readCommandLine(int argc, char** argv) {
  OptionReader reader;
  optionsStart(&reader, argc, argv, kOptions, kOptionCount);
  const char* name = nullptr;
  int names = 0;
  for (;;) {
    const char* value;
    int code = optionsNext(&reader, &value);
    switch (code) {
      case kOptionsEnd:
        if (names <= 1) return name;
        say(kUsage);
        programExit(kStatusFailed);
      case kOptionName:
        if (names++ == 0) name = value;
        break;
      case kHelp:
        say(kUsage);
        optionsHelp(kOptions, kOptionCount, say);
        programExit(kStatusOk);
      case kVersion:
        say("tavlet " TAVLET_VERSION "\n");
        say("Free software under the MIT licence, with no warranty.\n");
        programExit(kStatusOk);
      case kOptionAmbiguous:
        optionsAmbiguity("tavlet", kOptions, kOptionCount, value, say);
        say(kUsage);
        programExit(kStatusFailed);
      default:
        say("tavlet: unknown option ");
        say(value);
        say("\n");
        say(kUsage);
        programExit(kStatusFailed);
    }
  }
}

void sayName(const NameLine& name) { sayBytes(name.text, (std::size_t)name.length); }

[[noreturn]] void failFile(const PrdResult& r) {
  char message[160];
  prdFaultMessage(r, message, sizeof message);
  say(message);
  programExit(prdFaultStatus(r.fault));
}

void sayReason(const char* reason) {
  say(" (");
  say(reason);
  say(")");
}

void cannotOpen(const char* name, std::size_t length, const char* reason) {
  say("Can't open ");
  sayBytes(name, length);
  sayReason(reason);
  say("\n");
}

// A name refused is never opened: the message, and the prompt follows.
bool openPrd(const NameLine& name, Input* file) {
  int error = 0;
  const char* reason = nullptr;
  switch (prdOpen(name.text, (std::size_t)name.length, file, &error)) {
    case PrdOpen::opened: return true;
    case PrdOpen::notPrd:
      sayName(name);
      say(" is not a .prd file\n");
      return false;
    case PrdOpen::cannotOpen: reason = std::strerror(error); break;
    case PrdOpen::replaced: reason = "another file took its place while it was opened"; break;
  }
  cannotOpen(name.text, (std::size_t)name.length, reason);
  return false;
}

// The name from the command line, as if typed at the first prompt (but
// never an empty answer).
bool openGiven(const char* given, NameLine* name, Input* file) {
  std::size_t length = std::strlen(given);
  if (length >= (std::size_t)kNameSize) {
    cannotOpen(given, length, std::strerror(ENAMETOOLONG));
    return false;
  }
  std::memcpy(name->text, given, length + 1);
  name->length = (int)length;
  return openPrd(*name, file);
}

// The prompt until a name opens for reading and writing; Enter alone ends
// the run.
void openByName(Console& con, NameLine* name, Input* file) {
  for (;;) {
    say("PRD file name>");
    NameRead got = readName(con, name);
    if (got == NameRead::endOfInput) {
      say("\nEnd of input: no file name read\n");
      programExit(kStatusFailed);
    }
    if (got == NameRead::refused) continue;
    if (name->length == 0) {
      say("No name given: nothing done.\n");
      programExit(kStatusFailed);
    }
    if (openPrd(*name, file)) return;
  }
}

// True for y, false for n; any other key repeats the question.
bool ask(Console& con, const char* question) {
  for (;;) {
    say(question);
    int key = readKey(con);
    if (key < 0) {
      say("\nEnd of input: no changes made\n");
      programExit(kStatusFailed);
    }
    termWriteByte(key);
    say("\n");
    if (key == 'y') return true;
    if (key == 'n') return false;
  }
}

// What the computations can reach of the file, read once into bytes.
PrdBytes readReach(Input* file, const NameLine& name, Bytes* bytes) {
  int error = 0;
  switch (inputReadAll(file, bytes, kPrdReachBytes, &error)) {
    case ReadAll::complete:
    case ReadAll::tooLong: return PrdBytes{bytes->data, bytes->size};
    case ReadAll::failed: break;
    case ReadAll::noMemory: error = ENOMEM; break;
  }
  say("Can't read ");
  sayName(name);
  sayReason(std::strerror(error));
  say("\n");
  programExit(kStatusFailed);
}

// A short write's reason: no error tells it.
const char* writeReason(int error) {
  return error ? std::strerror(error) : "only one of its two bytes was written";
}

// The one write of the word; a signal that came before it ends the run by
// that signal with the file as it was.
[[noreturn]] void writeAndEnd(Input* file, const NameLine& name, unsigned oldWord,
                              unsigned newWord) {
  WordWriteResult w = writeSwapWord(file->fd, oldWord, newWord);
  if (w.outcome == WordWrite::signalled) programEndBySignal(w.signal);
  int closeError = close(file->fd) == 0 ? 0 : errno;
  file->fd = -1;
  if (w.outcome == WordWrite::written) {
    if (closeError == 0) programExit(kStatusOk);
    say("Error: closing ");
    sayName(name);
    say(" failed");
    sayReason(std::strerror(closeError));
    say("; it holds the new swap word\n");
    programExit(kStatusFailed);
  }
  say("Error: writing the swap word to ");
  sayName(name);
  say(" failed");
  sayReason(writeReason(w.error));
  if (w.outcome == WordWrite::undone) {
    say("; the old word was put back\n");
  } else {
    say("; the old word could not be put back");
    sayReason(writeReason(w.undoError));
    say("\n");
  }
  programExit(kStatusFailed);
}
}  // namespace

int main(int argc, char** argv) {
  termStart();
  const char* given = readCommandLine(argc, argv);
  Console con{termReadByte, termWriteByte};
  con.echo = termIsTerminal();  // the terminal's own echo is off from the first read
  say("Tavlet: Make a .prd file (un)swappable, version " TAVLET_VERSION "\n");

  NameLine name;
  Input file;
  if (!given || !openGiven(given, &name, &file)) openByName(con, &name, &file);
  Bytes bytes;
  PrdBytes prd = readReach(&file, name, &bytes);
  PrdResult current = readSwapOffset(prd);
  if (current.fault != PrdFault::none) failFile(current);

  bool swappable = current.value != 0;
  sayName(name);
  say(swappable ? " is currently: swappable\n" : " is currently: not swappable\n");
  bool change = ask(con, swappable ? "Would you like to make it NOT swappable (y or n)>"
                                   : "Would you like to make it swappable (y or n)>");
  if (!change) {
    say("no changes made\n");
    inputClose(&file);
    programExit(kStatusOk);
  }
  if (swappable) writeAndEnd(&file, name, current.value, 0);

  PrdResult next = computeSwapOffset(prd);
  if (next.fault != PrdFault::none) failFile(next);
  writeAndEnd(&file, name, current.value, next.value);
}
