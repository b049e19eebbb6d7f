#include "runtime/term.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/exit.h"
#include "runtime/line_ends.h"
#include "runtime/signals.h"
#include "runtime/wait.h"

namespace {
// The console: where output goes, and the scripted keys of a test.
struct Console {
  std::FILE* output;     // nullptr: stdout
  int outputIsTerminal;  // -1: not looked at yet
  const char* script;
  std::size_t scriptLeft;
};

// The terminal: the user's settings and the key mode made from them.
struct Terminal {
  volatile sig_atomic_t rawSet;
  bool rawTried;
  struct termios saved;
  struct termios keyMode;
};

// The exit step and the waits write out the console (termFlush); the
// handlers of Ctrl-Z and of a continue, and the cleanup restoreTerminal,
// set the terminal's modes.
Console console = {nullptr, -1, nullptr, 0};
Terminal terminal;

bool isForeground() { return tcgetpgrp(0) == getpgrp(); }

void restoreTerminal() {
  if (terminal.rawSet) {
    tcsetattr(0, TCSANOW, &terminal.saved);
    terminal.rawSet = 0;
  }
}

// Ctrl-Z: the user's settings while stopped, the key mode again after.
void onStop(int sig) {
  int savedErrno = errno;
  bool wasRaw = terminal.rawSet;
  if (wasRaw) tcsetattr(0, TCSANOW, &terminal.saved);
  signalsRaiseDefault(sig);
  // Running again (the handler is back as soon as it returns).
  signalsCatch(SIGTSTP, onStop);
  if (wasRaw && isForeground()) tcsetattr(0, TCSANOW, &terminal.keyMode);
  errno = savedErrno;
}

// Continued after a stop that could not be caught, or brought to the
// foreground after running in the background.
void onContinue(int) {
  int savedErrno = errno;
  if (terminal.rawSet && isForeground()) tcsetattr(0, TCSANOW, &terminal.keyMode);
  errno = savedErrno;
}

void setRaw() {
  terminal.rawTried = true;
  if (!isatty(0) || tcgetattr(0, &terminal.saved) != 0) return;
  terminal.keyMode = terminal.saved;
  terminal.keyMode.c_lflag &= ~(ICANON | ECHO);
  terminal.keyMode.c_lflag |= ISIG;
  terminal.keyMode.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  terminal.keyMode.c_cc[VMIN] = 1;
  terminal.keyMode.c_cc[VTIME] = 0;
  signalsAddCleanup(restoreTerminal);
  signalsCatch(SIGTSTP, onStop);
  signalsCatch(SIGCONT, onContinue);
  if (tcsetattr(0, TCSANOW, &terminal.keyMode) == 0) terminal.rawSet = 1;
}

// A signal that ends the program ends the line it cut short.
void endLine() {
  unsigned char out[2];
  bool afterCr = false;
  termWrite(out, putCrLf(out, "\n", 1, LineFeeds::kEvery, &afterCr));
}

// The waits flush the console first, and programExit writes it out.
void serveConsole() {
  exitAddStep(termFlush);
  waitSetConsole(termFlush, endLine);
}
}  // namespace

void termStart() {
  serveConsole();
  signalsStart();
}

int termReadByte() {
  if (console.script) {
    termFlush();
    if (console.scriptLeft == 0) return -1;
    console.scriptLeft--;
    return (unsigned char)*console.script++;
  }
  if (!terminal.rawTried) setRaw();  // before the prompt shows: no key meets the old mode
  unsigned char c;
  return waitRead(0, &c, 1, true) == 1 ? c : -1;  // the wait flushes the prompt
}

void termWriteByte(int c) {
  unsigned char byte = (unsigned char)c;
  termWrite(&byte, 1);
}

void termWrite(const void* bytes, std::size_t n) {
  std::FILE* out = console.output ? console.output : stdout;
  const unsigned char* p = (const unsigned char*)bytes;
  const unsigned char* end = p + n;
  if (console.outputIsTerminal < 0) console.outputIsTerminal = !console.output && isatty(1);
  while (p < end) {
    // A run goes as it is, up to a byte that a terminal would obey.
    const unsigned char* run = p;
    if (console.outputIsTerminal)
      while (p < end && *p != 0x1B && *p != 0x9B) p++;
    else
      p = end;
    std::fwrite(run, 1, (std::size_t)(p - run), out);
    if (p < end) std::fputs(*p++ == 0x1B ? "^[" : "\\x9B", out);
  }
  // A log or a pipe shows each line as it comes.
  if (std::memchr(bytes, '\n', n)) std::fflush(out);
}

void termFlush() { std::fflush(console.output ? console.output : stdout); }

void termSetOutput(std::FILE* out) {
  console.output = out;
  console.outputIsTerminal = -1;
  serveConsole();
}

void termSetScript(const char* bytes, std::size_t length) {
  console.script = bytes;
  console.scriptLeft = bytes ? length : 0;
}

bool termIsTerminal() { return isatty(0) != 0; }
