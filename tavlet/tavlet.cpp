// tavlet: marks a PRD file as swappable or not swappable. The
// dialogue runs on standard input and output; the header arithmetic is in
// swap.cpp, the name line and the key in console.cpp.
#include <cstring>

#include "runtime/exit.h"
#include "runtime/stream.h"
#include "runtime/term.h"
#include "tavlet/console.h"
#include "tavlet/swap.h"

namespace {
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;  // end of input, damaged file, failed write

Console con{termReadByte, termWriteByte};

void say(const char* text) { consolePuts(con, text); }

void sayName(const NameLine& name) { consoleWrite(con, name.text, (std::size_t)name.length); }

[[noreturn]] void failFile(const NameLine& name, const PrdResult& r) {
  if (r.fault == PrdFault::readFailed) {
    say("Can't read ");
    sayName(name);
    say(": ");
    say(std::strerror((int)r.value));
    say("\n");
    programExit(kStatusFailed);
  }
  char message[160];
  prdFaultMessage(r, message, sizeof message);
  say(message);
  programExit(prdFaultStatus(r.fault));
}

// The prompt until a name opens.
Stream* openByName(NameLine* name) {
  for (;;) {
    say("PRD file name>");
    NameRead got = readName(con, name);
    if (got == NameRead::endOfInput) {
      say("\nEnd of input: no file name read\n");
      programExit(kStatusFailed);
    }
    if (got == NameRead::refused) continue;
    // A name with a zero byte in it names no file.
    Stream* s = (int)std::strlen(name->text) == name->length
                    ? streamOpen(name->text, "r+")
                    : nullptr;
    if (s) return s;
    say("Can't open ");
    sayName(*name);
    say("\n");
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

[[noreturn]] void writeAndEnd(Stream* s, const NameLine& name, unsigned swapOffset) {
  bool written = writeSwapOffset(s, swapOffset);
  bool closed = streamClose(s);
  if (written && closed) programExit(kStatusOk);
  say("Error: writing the swap word to ");
  sayName(name);
  say(" failed\n");
  programExit(kStatusFailed);
}
}  // namespace

int main() {  // command-line arguments are ignored
  termStart();
  con.echo = termIsTerminal();  // the terminal's own echo is off from the first read
  say("Tavlet: Make a .prd file (un)swappable, version 1.1\n");

  NameLine name;
  Stream* s = openByName(&name);
  PrdResult current = readSwapOffset(s);
  if (current.fault != PrdFault::none) failFile(name, current);

  bool swappable = current.value != 0;
  sayName(name);
  say(swappable ? " is currently: swappable\n" : " is currently: not swappable\n");
  bool change = ask(swappable ? "Would you like to make it NOT swappable (y or n)>"
                              : "Would you like to make it swappable (y or n)>");
  if (!change) {
    say("no changes made\n");
    streamClose(s);
    programExit(kStatusOk);
  }
  if (swappable) writeAndEnd(s, name, 0);

  PrdResult next = computeSwapOffset(s);
  if (next.fault != PrdFault::none) failFile(name, next);
  writeAndEnd(s, name, next.value);
}
