#include "runtime/term.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "runtime/exit.h"

namespace {
volatile sig_atomic_t breakPending = 0;
volatile sig_atomic_t waiting = 0;  // inside a read or pause that checks it
std::FILE* output = nullptr;  // nullptr: stdout
const char* script = nullptr;
std::size_t scriptLeft = 0;
bool rawSet = false;
bool rawTried = false;
struct termios saved;

void restoreTerminal() {
  if (rawSet) {
    tcsetattr(0, TCSANOW, &saved);
    rawSet = false;
  }
}

// The break is acted on at the next console read or write, wait, or
// interrupted file transfer, where programExit can close everything. A
// second break before that ends the program at once.
void onBreak(int) {
  if (!breakPending || waiting) {
    breakPending = 1;
    return;
  }
  if (rawSet) tcsetattr(0, TCSANOW, &saved);
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
}

void setRaw() {
  rawTried = true;
  if (!isatty(0) || tcgetattr(0, &saved) != 0) return;
  struct termios raw = saved;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_lflag |= ISIG;
  raw.c_iflag &= ~(ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) == 0) {
    rawSet = true;
    exitAddCleanup(restoreTerminal);
  }
}
}  // namespace

void termStart() {
  struct sigaction sa = {};
  sa.sa_handler = onBreak;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigaction(SIGINT, &sa, nullptr);
  // A write past the file-size limit fails with EFBIG and is reported as
  // the write error it is, instead of ending the program unannounced.
  signal(SIGXFSZ, SIG_IGN);
}

void termCheckBreak() {
  if (breakPending) {
    breakPending = 0;
    termWriteByte('\r');
    termWriteByte('\n');
    programExit(130);
  }
}

int termReadByte() {
  termFlush();
  if (script) {
    if (scriptLeft == 0) return -1;
    scriptLeft--;
    return (unsigned char)*script++;
  }
  if (!rawTried) setRaw();
  unsigned char c;
  for (;;) {
    waiting = 1;
    termCheckBreak();
    ssize_t n = read(0, &c, 1);
    waiting = 0;
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;  // the loop's check acts on Ctrl-C
    return -1;
  }
}

void termWriteByte(int c) {
  if (breakPending) termCheckBreak();
  std::putc(c & 0xFF, output ? output : stdout);
}

void termFlush() { std::fflush(output ? output : stdout); }

void termSetOutput(std::FILE* out) { output = out; }

void termSetScript(const char* bytes, std::size_t length) {
  script = bytes;
  scriptLeft = bytes ? length : 0;
}

namespace {
// poll() in which Ctrl-C ends the program.
int breakablePoll(struct pollfd* fds, nfds_t count, int ms) {
  termFlush();
  waiting = 1;
  termCheckBreak();
  int r = poll(fds, count, ms);
  termCheckBreak();
  waiting = 0;
  return r;
}
}  // namespace

void termPause(int ms) { breakablePoll(nullptr, 0, ms); }

int termPollFd(int fd, short events, int ms, short* revents) {
  struct pollfd p = {fd, events, 0};
  int r = breakablePoll(&p, 1, ms);
  *revents = p.revents;
  return r;
}

bool termIsTerminal() { return isatty(0) != 0; }
