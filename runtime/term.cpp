#include "runtime/term.h"

#include <poll.h>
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
// Room for the line being shown: a prompt and what was typed after it.
constexpr std::size_t kLineBytes = 1024;
// Room for what is said before it goes out.
constexpr std::size_t kHeldBytes = 64 * 1024;

// The console: where output goes, the line it shows now (as written out,
// for showing it again), and the scripted keys of a test.
struct Console {
  std::FILE* output;  // nullptr: stdout
  const char* script;
  std::size_t scriptLeft;
  char line[kLineBytes];
  std::size_t lineLength;
};

// What is said and not yet written out, and the descriptor of the output
// for a crash to write it to (-1: none, as for a stream in memory).
struct Held {
  unsigned char bytes[kHeldBytes];
  std::size_t length;
  int fd;
};

// The terminal: the user's settings and the key mode made from them, and
// whether the program was continued (fg) while it waited for a key.
struct Terminal {
  volatile sig_atomic_t rawSet;
  bool rawTried;
  struct termios saved;
  struct termios keyMode;
  volatile sig_atomic_t waitingForKey;
  volatile sig_atomic_t continued;
};

// The exit step and the waits write out the console and what it holds
// (termFlush), a crash what it holds (writeHeldAtCrash); the handlers of
// Ctrl-Z and of a continue, and the cleanup restoreTerminal, set the
// terminal's modes.
Console console = {nullptr, nullptr, 0, {}, 0};
Held held;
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
  if (isForeground()) {
    if (terminal.rawSet) tcsetattr(0, TCSANOW, &terminal.keyMode);
    if (terminal.waitingForKey) terminal.continued = 1;
  }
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
  // Continuing is taken inside the waits only, so that a key wait that it
  // came before cannot miss it.
  if (signalsWaitMask()) {
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_BLOCK, &cont, nullptr);
  }
  if (tcsetattr(0, TCSANOW, &terminal.keyMode) == 0) terminal.rawSet = 1;
}

// A signal that ends the program ends the line it cut short.
void endLine() {
  unsigned char out[2];
  bool afterCr = false;
  termWrite(out, putCrLf(out, "\n", 1, LineFeeds::kEvery, &afterCr));
}

// What is said goes out in one write before each wait and at the end (or
// when the room is full), not a write a line.
void hold(const void* bytes, std::size_t n) {
  if (n > kHeldBytes - held.length) {
    termFlush();
    if (n > kHeldBytes) {
      std::fwrite(bytes, 1, n, console.output ? console.output : stdout);
      return;
    }
  }
  std::memcpy(held.bytes + held.length, bytes, n);
  held.length += n;
}

// What a shown line holds: a line end starts a new one, a backspace takes
// back the last byte, other control bytes show nothing.
void keepShown(const unsigned char* bytes, std::size_t n) {
  std::size_t i = n;
  while (i > 0 && bytes[i - 1] != '\n' && bytes[i - 1] != '\r') i--;
  if (i > 0) console.lineLength = 0;
  for (; i < n; i++) {
    unsigned char c = bytes[i];
    if (c == '\b')
      console.lineLength -= console.lineLength > 0;
    else if ((c >= 0x20 || c == '\t') && console.lineLength < kLineBytes)
      console.line[console.lineLength++] = (char)c;
  }
}

// After fg the shell's lines stand below the prompt: it is shown again on
// a line of its own, with what was typed after it, as a full-screen
// program redraws its screen.
void showLineAgain() {
  char line[kLineBytes];
  std::size_t n = console.lineLength;
  std::memcpy(line, console.line, n);
  endLine();
  termWrite(line, n);
}

// The next key from the terminal, in waits that an ending signal ends,
// before and after a stop.
int waitForKey() {
  terminal.continued = 0;
  terminal.waitingForKey = 1;
  for (;;) {
    short events = 0;
    int ready = waitPoll(0, POLLIN, -1, &events);  // the wait flushes the prompt
    if (terminal.continued) {
      terminal.continued = 0;
      showLineAgain();
    }
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
  }
  terminal.waitingForKey = 0;
  unsigned char c;
  return waitRead(0, &c, 1, true) == 1 ? c : -1;
}

// A crash writes out what is held, by the one call a signal handler may
// make; on any other end the exit step has written it already.
void writeHeldAtCrash() {
  std::size_t n = held.length, done = 0;
  held.length = 0;
  while (held.fd >= 0 && done < n) {
    ssize_t w = write(held.fd, held.bytes + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += (std::size_t)w;
  }
}

// The waits flush the console first, programExit writes it out, and a
// crash what it holds.
void serveConsole() {
  exitAddStep(termFlush);
  waitSetConsole(termFlush, endLine);
  held.fd = fileno(console.output ? console.output : stdout);
  signalsAddCleanup(writeHeldAtCrash);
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
  return waitForKey();
}

void termWriteByte(int c) {
  unsigned char byte = (unsigned char)c;
  termWrite(&byte, 1);
}

void termWrite(const void* bytes, std::size_t n) {
  hold(bytes, n);
  keepShown((const unsigned char*)bytes, n);
}

void termWriteLinesPlain(const void* bytes, std::size_t n) {
  const unsigned char* p = (const unsigned char*)bytes;
  unsigned char out[2 * 1024];
  while (n > 0) {
    std::size_t chunk = n < sizeof out / 2 ? n : sizeof out / 2;
    bool afterCr = false;
    termWrite(out, putCrLf(out, p, chunk, LineFeeds::kEvery, &afterCr));
    p += chunk;
    n -= chunk;
  }
}

void termWriteLines(const void* bytes, std::size_t n) {
  if (2 * n > kHeldBytes) return termWriteLinesPlain(bytes, n);
  if (2 * n > kHeldBytes - held.length) termFlush();
  bool afterCr = false;
  unsigned char* at = held.bytes + held.length;
  std::size_t written = putCrLf(at, bytes, n, LineFeeds::kEvery, &afterCr);
  held.length += written;
  keepShown(at, written);
}

void termFlush() {
  std::FILE* out = console.output ? console.output : stdout;
  if (held.length) std::fwrite(held.bytes, 1, held.length, out);
  held.length = 0;
  std::fflush(out);
}

void termSetOutput(std::FILE* out) {
  termFlush();
  console.output = out;
  serveConsole();
}

void termSetScript(const char* bytes, std::size_t length) {
  console.script = bytes;
  console.scriptLeft = bytes ? length : 0;
}

bool termIsTerminal() { return isatty(0) != 0; }
