// tavlet: marks a PRD file as swappable or not swappable. The
// dialogue runs on standard input and output; the header arithmetic is in
// swap.cpp, the name line and the key in console.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/exit.h"
#include "runtime/input.h"
#include "runtime/options.h"
#include "runtime/term.h"
#include "tavlet/console.h"
#include "tavlet/swap.h"

namespace {
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;  // end of input, damaged file, failed write

Console con{termReadByte, termWriteByte};

void say(const char* text) { consolePuts(con, text); }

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
        say("tavlet 1.1\n");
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

void sayName(const NameLine& name) { consoleWrite(con, name.text, (std::size_t)name.length); }

[[noreturn]] void failFile(const PrdResult& r) {
  char message[160];
  prdFaultMessage(r, message, sizeof message);
  say(message);
  programExit(prdFaultStatus(r.fault));
}

// A FIFO or a socket has no positions to write at: it is no PRD file.
bool openPrd(const NameLine& name, Input* file) {
  // A name with a zero byte in it names no file.
  if ((int)std::strlen(name.text) != name.length || !inputOpen(file, name.text, true))
    return false;
  if (!S_ISFIFO(file->info.st_mode) && !S_ISSOCK(file->info.st_mode)) return true;
  inputClose(file);
  return false;
}

void cannotOpen(const NameLine& name) {
  say("Can't open ");
  sayName(name);
  say("\n");
}

// The name from the command line, as if typed at the first prompt.
bool openGiven(const char* given, NameLine* name, Input* file) {
  std::size_t length = std::strlen(given);
  if (length >= (std::size_t)kNameSize) {
    say("Can't open ");
    say(given);
    say("\n");
    return false;
  }
  std::memcpy(name->text, given, length + 1);
  name->length = (int)length;
  if (openPrd(*name, file)) return true;
  cannotOpen(*name);
  return false;
}

// The prompt until a name opens for reading and writing.
void openByName(NameLine* name, Input* file) {
  for (;;) {
    say("PRD file name>");
    NameRead got = readName(con, name);
    if (got == NameRead::endOfInput) {
      say("\nEnd of input: no file name read\n");
      programExit(kStatusFailed);
    }
    if (got == NameRead::refused) continue;
    if (openPrd(*name, file)) return;
    cannotOpen(*name);
  }
}

// True for y, false for n; any other key repeats the question.
bool ask(const char* question) {
  for (;;) {
    say(question);
    int key = readKey(con);
    if (key < 0) {
      say("\nEnd of input: no changes made\n");
      programExit(kStatusFailed);
    }
    con.writeByte(key);
    say("\n");
    if (key == 'y') return true;
    if (key == 'n') return false;
  }
}

// What the computations can reach of the file, read once.
PrdBytes readReach(Input* file, const NameLine& name) {
  static Bytes bytes;
  int error = 0;
  switch (inputReadAll(file, &bytes, kPrdReachBytes, &error)) {
    case ReadAll::complete:
    case ReadAll::tooLong: return PrdBytes{bytes.data, bytes.size};
    case ReadAll::failed: break;
    case ReadAll::noMemory: error = ENOMEM; break;
  }
  say("Can't read ");
  sayName(name);
  say(": ");
  say(std::strerror(error));
  say("\n");
  programExit(kStatusFailed);
}

[[noreturn]] void writeAndEnd(Input* file, const NameLine& name, unsigned swapOffset) {
  bool written = writeSwapOffset(file->fd, swapOffset);
  bool closed = close(file->fd) == 0;
  file->fd = -1;
  if (written && closed) programExit(kStatusOk);
  say("Error: writing the swap word to ");
  sayName(name);
  say(" failed\n");
  programExit(kStatusFailed);
}
}  // namespace

int main(int argc, char** argv) {
  termStart();
  const char* given = readCommandLine(argc, argv);
  con.echo = termIsTerminal();  // the terminal's own echo is off from the first read
  say("Tavlet: Make a .prd file (un)swappable, version 1.1\n");

  NameLine name;
  Input file;
  if (!given || !openGiven(given, &name, &file)) openByName(&name, &file);
  PrdBytes prd = readReach(&file, name);
  PrdResult current = readSwapOffset(prd);
  if (current.fault != PrdFault::none) failFile(current);

  bool swappable = current.value != 0;
  sayName(name);
  say(swappable ? " is currently: swappable\n" : " is currently: not swappable\n");
  bool change = ask(swappable ? "Would you like to make it NOT swappable (y or n)>"
                              : "Would you like to make it swappable (y or n)>");
  if (!change) {
    say("no changes made\n");
    inputClose(&file);
    programExit(kStatusOk);
  }
  if (swappable) writeAndEnd(&file, name, 0);

  PrdResult next = computeSwapOffset(prd);
  if (next.fault != PrdFault::none) failFile(next);
  writeAndEnd(&file, name, next.value);
}
