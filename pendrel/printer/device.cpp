#include "pendrel/printer/device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pendrel/settings/settings.h"
#include "runtime/signals.h"
#include "runtime/wait.h"

namespace {
constexpr int kUnits = 4;  // the unit is the low two bits of the port word
constexpr char kSocketPrefix[] = "socket://";
constexpr char kDefaultPort[] = "9100";  // the usual raw printing port
constexpr int kLookUpSliceMs = 10;  // between looks at a running lookup

struct Connection;

// One kind of connection, chosen by the form of the target: how it opens,
// takes a block, and ends the job. Each reports through the connection's
// problem text.
struct Transport {
  DeviceStatus (*open)(Connection& c, bool named);
  DeviceStatus (*write)(Connection& c, const unsigned char* bytes, std::size_t n,
                        std::size_t* taken);
  DeviceStatus (*finish)(Connection& c);
};

struct Connection {
  int fd = -1;
  const Transport* transport = nullptr;  // of the open connection
  bool forever = false;  // the standard device: no not-ready time-out on writes
  bool network = false;  // a network printer: what it says back is watched
  bool shutDown = false;  // our side of the network connection is shut down
  long giveUpAt = -1;  // the bound of the not-ready wait this try is in; -1: none
  unsigned long sent = 0;  // bytes the open connection has taken
  unsigned long jobBytes = 0;  // the size of the job being sent
  const TimeLimits* limits = nullptr;  // of the write or finish under way
  // The terminal settings found at open, put back when restore is set.
  struct termios saved = {};
  volatile sig_atomic_t restore = 0;
  char target[4096 + 16] = {};
  char variable[16] = {};
  char problem[512] = {};
};

// A host name lookup. It is kept here, with copies of what it names,
// because a lookup cut off by a break may still be working.
struct Lookup {
  struct gaicb request = {};
  char host[NI_MAXHOST] = {};
  char port[NI_MAXSERV] = {};
  struct addrinfo hints = {};
  bool running = false;
};

struct Devices {
  Connection parallel[kUnits];
  Connection serial[kUnits];
  Connection standard;
  Lookup lookup;
};
// Kept here for the cleanup restoreTerminals, which gives a serial port its
// settings back however the run ends, a signal included, and for a lookup
// that a break left running. Every member initialised: the tables are
// constant-initialised, not written at start-up, so a run that prints
// nowhere never touches them.
Devices devices;

Connection& connection(DeviceKind kind, int unit) {
  unit &= kUnits - 1;
  switch (kind) {
    case DeviceKind::Parallel: return devices.parallel[unit];
    case DeviceKind::Serial: return devices.serial[unit];
    default: return devices.standard;
  }
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

enum class Origin { Default, Named, Empty };

// The device of a connection and the environment variable that may name it.
Origin resolve(DeviceKind kind, int unit, char* target, std::size_t targetCapacity,
               char* variable, std::size_t variableCapacity) {
  unit &= kUnits - 1;
  if (kind == DeviceKind::Parallel)
    std::snprintf(variable, variableCapacity, "PENDREL_LPT%d", unit + 1);
  else if (kind == DeviceKind::Serial)
    std::snprintf(variable, variableCapacity, "PENDREL_COM%d", unit + 1);
  else
    std::snprintf(variable, variableCapacity, "PENDREL_PRN");
  const char* named = std::getenv(variable);
  if (named) {
    std::snprintf(target, targetCapacity, "%s", named);
    return *named ? Origin::Named : Origin::Empty;
  }
  if (kind == DeviceKind::Standard)
    return resolve(DeviceKind::Parallel, 0, target, targetCapacity, variable, variableCapacity);
  if (kind == DeviceKind::Serial) {
    std::snprintf(target, targetCapacity, "/dev/ttyS%d", unit);
    return Origin::Default;
  }
  std::snprintf(target, targetCapacity, "/dev/lp%d", unit);
  if (!exists(target)) {
    char usb[32];
    std::snprintf(usb, sizeof usb, "/dev/usb/lp%d", unit);
    if (exists(usb)) std::snprintf(target, targetCapacity, "%s", usb);
  }
  return Origin::Default;
}

Origin resolve(Connection& c, DeviceKind kind, int unit) {
  return resolve(kind, unit, c.target, sizeof c.target, c.variable, sizeof c.variable);
}

void setProblem(Connection& c, const char* text) {
  std::snprintf(c.problem, sizeof c.problem, "%s", text);
}

// Async-signal-safe: only the saved settings and the descriptor.
void restoreTerminal(Connection& c) {
  if (c.restore && c.fd >= 0) tcsetattr(c.fd, TCSANOW, &c.saved);
  c.restore = 0;
}

void restoreTerminals() {
  for (Connection& c : devices.parallel) restoreTerminal(c);
  for (Connection& c : devices.serial) restoreTerminal(c);
  restoreTerminal(devices.standard);
}

void closeConnection(Connection& c) {
  if (c.fd >= 0) {
    restoreTerminal(c);
    close(c.fd);
  }
  c.fd = -1;
  c.transport = nullptr;
  c.sent = 0;
  c.network = false;
  c.shutDown = false;
}

// A failure of an open descriptor: gives the status the write ends with.
using Broken = DeviceStatus (*)(Connection& c, const char* why);

DeviceStatus reopenLater(Connection& c, const char* why) {
  setProblem(c, why);
  closeConnection(c);
  return DeviceStatus::NotReady;
}

DeviceStatus readBack(Connection& c);

// The end of a wait of limitMs (0: none) that starts now, cut short where
// the not-ready wait's bound comes first; -1: no end.
long waitEnd(const Connection& c, int limitMs) {
  long end = limitMs > 0 ? waitClockMs() + limitMs : -1;
  if (c.giveUpAt >= 0 && (end < 0 || c.giveUpAt < end)) end = c.giveUpAt;
  return end;
}

// limitMs, cut short in the same way (at least a millisecond).
int boundedMs(const Connection& c, int limitMs) {
  long end = waitEnd(c, limitMs);
  long left = end - waitClockMs();
  return left < 1 ? 1 : left < limitMs ? (int)left : limitMs;
}

// Writes to a non-blocking descriptor with one call per try, as much as it
// takes; not ready after the accept limit without progress (the standard
// device: after the bound of a not-ready wait, if there is one). A network
// printer's side of the connection is watched meanwhile. An ending signal
// ends the program in every wait.
DeviceStatus writeFd(Connection& c, const unsigned char* bytes, std::size_t n, std::size_t* taken,
                     ssize_t (*once)(int fd, const unsigned char* bytes, std::size_t n),
                     Broken broken) {
  const int limitMs = c.forever ? c.limits->waitMs : c.limits->acceptMs;  // 0: none
  const short events = c.network ? POLLOUT | POLLIN | POLLRDHUP : POLLOUT;
  long deadline = waitEnd(c, limitMs);
  short seen = 0;  // what the last poll reported
  while (*taken < n) {
    if (c.network) {
      DeviceStatus peer = readBack(c);
      if (peer != DeviceStatus::Accepted) return peer;
    }
    ssize_t w = once(c.fd, bytes + *taken, n - *taken);
    if (w > 0) {
      *taken += (std::size_t)w;
      c.sent += (unsigned long)w;
      deadline = waitEnd(c, limitMs);
      seen = 0;
      if (*taken < n) waitCheckSignals();  // a short write may be a signal
      continue;
    }
    if (w == 0) return broken(c, "nothing was written");
    if (errno == EINTR) {
      waitCheckSignals();
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return broken(c, std::strerror(errno));
    if (seen & (POLLERR | POLLHUP | POLLNVAL)) return broken(c, "the device went away");
    // A busy parallel port may say it is writable and still refuse.
    if (seen & POLLOUT) waitPause(boundedMs(c, c.limits->busyMs));
    long left = deadline - waitClockMs();
    if (deadline >= 0 && left <= 0) {
      char limit[32];
      describeLimit(limitMs, limit, sizeof limit);
      std::snprintf(c.problem, sizeof c.problem, "no byte was taken for %s", limit);
      return DeviceStatus::NotReady;
    }
    int r = waitPoll(c.fd, events, deadline >= 0 ? (int)left : -1, &seen);
    if (r < 0 && errno != EINTR) return broken(c, std::strerror(errno));
    if (r <= 0) seen = 0;
  }
  return DeviceStatus::Accepted;
}

// ---- A path: a device node, a FIFO or a plain file.

// SIGPIPE is blocked around the write, and a pending one that the write
// raised is taken back before it is unblocked: a vanished reader is a
// failed write, not the end of the program.
ssize_t writeNoSignal(int fd, const unsigned char* bytes, std::size_t n) {
  sigset_t pipeSet, old, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
  ssize_t w = write(fd, bytes, n);
  int err = errno;
  if (w < 0 && err == EPIPE && !wasPending) {
    struct timespec zero = {0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return w;
}

DeviceStatus openPath(Connection& c, bool named) {
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  // A plain file named by the environment collects the jobs; a missing
  // device node is a mistyped name or a printer that is off, never a file.
  if (named && std::strncmp(c.target, "/dev/", 5) != 0) flags |= O_CREAT | O_APPEND;
  c.fd = open(c.target, flags, 0666);
  if (c.fd < 0) {
    setProblem(c, std::strerror(errno));
    return DeviceStatus::NotReady;
  }
  struct termios tio;
  if (isatty(c.fd) && tcgetattr(c.fd, &tio) == 0 && (tio.c_oflag & OPOST)) {
    c.saved = tio;
    signalsAddCleanup(restoreTerminals);
    c.restore = 1;
    tio.c_oflag &= ~OPOST;
    if (tcsetattr(c.fd, TCSANOW, &tio) != 0) return reopenLater(c, std::strerror(errno));
  }
  return DeviceStatus::Accepted;
}

// A device that goes away and comes back takes the rest of the job.
DeviceStatus writePath(Connection& c, const unsigned char* bytes, std::size_t n,
                       std::size_t* taken) {
  return writeFd(c, bytes, n, taken, writeNoSignal, reopenLater);
}

// The device has every byte once it took it; it is let go, with its
// terminal settings as they were found.
DeviceStatus finishPath(Connection& c) {
  closeConnection(c);
  return DeviceStatus::Accepted;
}

// ---- A network printer that takes raw jobs over TCP.
//
// TCP tells only that the printer's side of the connection has bytes, not
// that the printer has read them: a job is complete once every byte sent
// is acknowledged and the printer, having read to the end, closes its
// side. A printer that ends the connection before that (a FIN or a reset)
// has not printed the job, and a new connection would start it in the
// middle of the job, so the loss is final.

constexpr std::size_t kMaxHostName = 253;
constexpr std::size_t kMaxLabel = 63;

bool isLabelByte(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '_';
}

// Labels of 1 to 63 letters, digits, hyphens or underscores, not beginning
// or ending with a hyphen, joined by dots, with an optional final dot. A
// dotted IPv4 address is such a name too.
bool isHostName(const char* host, std::size_t length) {
  if (length > 0 && host[length - 1] == '.') length--;
  if (length == 0) return false;
  std::size_t label = 0;
  for (std::size_t i = 0; i <= length; i++) {
    if (i == length || host[i] == '.') {
      if (label == 0 || label > kMaxLabel || host[i - 1] == '-') return false;
      label = 0;
      continue;
    }
    if (!isLabelByte(host[i]) || (label == 0 && host[i] == '-')) return false;
    label++;
  }
  return true;
}

// An IPv6 address with an optional %zone (an interface's name or number).
bool isIpv6Address(const char* text, std::size_t length) {
  const char* percent = static_cast<const char*>(std::memchr(text, '%', length));
  std::size_t address = percent ? (std::size_t)(percent - text) : length;
  char copy[INET6_ADDRSTRLEN];
  if (address == 0 || address >= sizeof copy) return false;
  std::memcpy(copy, text, address);
  copy[address] = '\0';
  struct in6_addr parsed;
  if (inet_pton(AF_INET6, copy, &parsed) != 1) return false;
  if (!percent) return true;
  std::size_t zone = length - address - 1;
  if (zone == 0 || zone >= IF_NAMESIZE) return false;
  for (std::size_t i = address + 1; i < length; i++)
    if (!isLabelByte(text[i]) && text[i] != '.') return false;
  return true;
}

// The part after socket://: HOST, HOST:PORT or [V6ADDR]:PORT. Gives the
// reason when the value can never name a printer.
const char* parseSocket(const char* address, char* host, std::size_t hostCapacity, char* port,
                        std::size_t portCapacity) {
  const char* hostStart = address;
  std::size_t hostLength;
  const char* portText = nullptr;
  bool bracketed = address[0] == '[';
  if (bracketed) {
    const char* end = std::strchr(address, ']');
    if (!end) return "the IPv6 address has no closing ]";
    hostStart = address + 1;
    hostLength = (std::size_t)(end - hostStart);
    if (end[1] == ':')
      portText = end + 2;
    else if (end[1] != '\0')
      return "only :PORT may follow the ]";
  } else {
    const char* colon = std::strrchr(address, ':');
    hostLength = colon ? (std::size_t)(colon - address) : std::strlen(address);
    if (colon) portText = colon + 1;
  }
  if (hostLength == 0) return "no host is given";
  if (bracketed && !isIpv6Address(hostStart, hostLength))
    return "the host in brackets is no IPv6 address";
  if (!bracketed && hostLength > kMaxHostName + (hostStart[hostLength - 1] == '.'))
    return "the host name is longer than 253 characters";
  if (!bracketed && !isHostName(hostStart, hostLength))
    return "the host is neither a host name nor an IPv4 address (an IPv6 address goes in "
           "brackets)";
  if (hostLength >= hostCapacity) return "the host name is too long";
  std::snprintf(host, hostCapacity, "%.*s", (int)hostLength, hostStart);
  if (!portText) {
    std::snprintf(port, portCapacity, "%s", kDefaultPort);
    return nullptr;
  }
  long value = 0;
  const char* p = portText;
  for (; *p >= '0' && *p <= '9' && value <= 65535; p++) value = value * 10 + (*p - '0');
  if (p == portText || *p != '\0' || value < 1 || value > 65535)
    return "the port must be a number from 1 to 65535";
  std::snprintf(port, portCapacity, "%ld", value);
  return nullptr;
}

// getaddrinfo in which an ending signal ends the program: the system's
// resolver works on a thread of its own while this one waits, until
// giveUpAt (by waitClockMs; -1: none), where it is left running.
int lookUp(const char* host, const char* port, const struct addrinfo* hints,
           struct addrinfo** found, long giveUpAt) {
  Lookup& l = devices.lookup;
  if (l.running) {
    while (gai_error(&l.request) == EAI_INPROGRESS) waitPause(kLookUpSliceMs);
    if (gai_error(&l.request) == 0) freeaddrinfo(l.request.ar_result);
    l.running = false;
  }
  std::snprintf(l.host, sizeof l.host, "%s", host);
  std::snprintf(l.port, sizeof l.port, "%s", port);
  l.hints = *hints;
  std::memset(&l.request, 0, sizeof l.request);
  l.request.ar_name = l.host;
  l.request.ar_service = l.port;
  l.request.ar_request = &l.hints;
  struct gaicb* list[1] = {&l.request};
  int r = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
  if (r != 0) return r;
  l.running = true;
  while ((r = gai_error(&l.request)) == EAI_INPROGRESS) {
    long left = giveUpAt < 0 ? kLookUpSliceMs : giveUpAt - waitClockMs();
    if (left <= 0) return EAI_AGAIN;
    waitPause(left < kLookUpSliceMs ? (int)left : kLookUpSliceMs);
  }
  l.running = false;
  *found = r == 0 ? l.request.ar_result : nullptr;
  return r;
}

ssize_t sendNoSignal(int fd, const unsigned char* bytes, std::size_t n) {
  return send(fd, bytes, n, MSG_NOSIGNAL);
}

// "after X of Y bytes were sent (Z acknowledged)": Z from what the system
// still holds unacknowledged, left out where it cannot tell.
void describeCounts(const Connection& c, char* out, std::size_t capacity) {
  int queued = 0;
  if (c.fd < 0 || ioctl(c.fd, SIOCOUTQ, &queued) != 0 || queued < 0) {
    std::snprintf(out, capacity, "after %lu of %lu bytes were sent", c.sent, c.jobBytes);
    return;
  }
  // The FIN of our shutdown is the last of the sequence: while anything is
  // unacknowledged, so is it.
  unsigned long unacked = (unsigned long)queued;
  if (c.shutDown && unacked > 0) unacked--;
  unsigned long acked = unacked < c.sent ? c.sent - unacked : 0;
  std::snprintf(out, capacity, "after %lu of %lu bytes were sent (%lu acknowledged)", c.sent,
                c.jobBytes, acked);
}

// Bytes sent that the printer's side has not acknowledged, or -1 where the
// system cannot tell.
long unacknowledged(const Connection& c) {
  int queued = 0;
  if (ioctl(c.fd, SIOCOUTQ, &queued) != 0 || queued < 0) return -1;
  return c.shutDown && queued > 0 ? queued - 1 : queued;
}

DeviceStatus lose(Connection& c, const char* why) {
  char counts[128];
  describeCounts(c, counts, sizeof counts);
  char reason[256];
  std::snprintf(reason, sizeof reason, "%s", why);
  std::snprintf(c.problem, sizeof c.problem, "%s %s", reason, counts);
  closeConnection(c);
  return DeviceStatus::Lost;
}

// Once connected, every failure is final.
DeviceStatus socketBroken(Connection& c, const char* why) { return lose(c, why); }

// What the printer says back is read and dropped; the end of its side of
// the connection ends the job. Accepted while the connection stands.
DeviceStatus readBack(Connection& c) {
  for (int reads = 0; reads < 64; reads++) {  // a printer that talks on is read again later
    char answer[512];
    ssize_t got = recv(c.fd, answer, sizeof answer, MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0) return lose(c, "the printer closed the connection");
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return lose(c, std::strerror(errno));
  }
  return DeviceStatus::Accepted;
}

// Resolved afresh on every try: a printer's name may come and go with it
// (multicast DNS), and so may its address.
int connectTcp(Connection& c, const char* host, const char* port) {
  struct sockaddr_storage address;
  socklen_t length = 0;
  return deviceConnectHost(host, port, boundedMs(c, c.limits->connectMs), &address, &length,
                           c.problem, sizeof c.problem, c.giveUpAt);
}

DeviceStatus confirmTimeOut(Connection& c, int confirmMs) {
  char limit[32], counts[128];
  describeLimit(confirmMs, limit, sizeof limit);
  describeCounts(c, counts, sizeof counts);
  std::snprintf(c.problem, sizeof c.problem,
                "the printer did not confirm the end of the job within %s %s", limit, counts);
  closeConnection(c);
  return DeviceStatus::Lost;
}

DeviceStatus openSocket(Connection& c, bool) {
  char host[1024], port[8];
  const char* bad =
      parseSocket(c.target + sizeof kSocketPrefix - 1, host, sizeof host, port, sizeof port);
  if (bad) {
    setProblem(c, bad);
    return DeviceStatus::BadSetting;
  }
  c.fd = connectTcp(c, host, port);
  c.network = c.fd >= 0;
  return c.fd >= 0 ? DeviceStatus::Accepted : DeviceStatus::NotReady;
}

DeviceStatus writeSocket(Connection& c, const unsigned char* bytes, std::size_t n,
                         std::size_t* taken) {
  return writeFd(c, bytes, n, taken, sendNoSignal, socketBroken);
}

// Shuts down our side and waits for the printer to read to the end and
// close its side, as raw-socket print servers do when they have the whole
// job. Its end before every byte was acknowledged is a loss.
DeviceStatus finishSocket(Connection& c) {
  DeviceStatus peer = readBack(c);
  if (peer != DeviceStatus::Accepted) return peer;
  if (shutdown(c.fd, SHUT_WR) != 0) return lose(c, std::strerror(errno));
  c.shutDown = true;
  const int confirmMs = c.limits->confirmMs;
  long deadline = waitClockMs() + confirmMs;
  for (;;) {
    long left = deadline - waitClockMs();
    if (left <= 0) return confirmTimeOut(c, confirmMs);
    short revents = 0;
    int r = waitPoll(c.fd, POLLIN | POLLRDHUP, (int)left, &revents);
    if (r < 0 && errno != EINTR) return lose(c, std::strerror(errno));
    if (r <= 0) continue;
    char answer[512];  // what a printer says back is not wanted
    ssize_t got = recv(c.fd, answer, sizeof answer, MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0) break;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return lose(c, std::strerror(errno));
  }
  long unacked = unacknowledged(c);
  if (unacked > 0) return lose(c, "the printer closed the connection");
  closeConnection(c);
  return DeviceStatus::Accepted;
}

// ---- The kinds, by the form of the target; a path is the rest.

const Transport pathTransport = {openPath, writePath, finishPath};
const Transport socketTransport = {openSocket, writeSocket, finishSocket};

struct Scheme {
  const char* prefix;
  const Transport* transport;
};
const Scheme schemes[] = {
    {kSocketPrefix, &socketTransport},
};

const Transport* transportFor(const char* target) {
  for (const Scheme& s : schemes)
    if (std::strncmp(target, s.prefix, std::strlen(s.prefix)) == 0) return s.transport;
  return &pathTransport;
}

DeviceStatus openConnection(Connection& c, DeviceKind kind, int unit) {
  Origin origin = resolve(c, kind, unit);
  c.sent = 0;
  c.shutDown = false;
  c.forever = kind == DeviceKind::Standard;
  if (origin == Origin::Empty) {
    setProblem(c, "the value is empty");
    return DeviceStatus::BadSetting;
  }
  const Transport* t = transportFor(c.target);
  DeviceStatus status = t->open(c, origin == Origin::Named);
  if (status == DeviceStatus::Accepted) c.transport = t;
  return status;
}
}  // namespace

DeviceStatus deviceWrite(DeviceKind kind, int unit, const unsigned char* bytes, std::size_t n,
                         std::size_t* taken, const TimeLimits& limits, long giveUpAt) {
  Connection& c = connection(kind, unit);
  c.limits = &limits;
  *taken = 0;
  c.giveUpAt = giveUpAt;
  if (!c.transport) {
    DeviceStatus opened = openConnection(c, kind, unit);
    if (opened != DeviceStatus::Accepted) return opened;
  }
  return c.transport->write(c, bytes, n, taken);
}

const char* deviceSocketProblem(const char* target) {
  char host[1024], port[8];
  return parseSocket(target + sizeof kSocketPrefix - 1, host, sizeof host, port, sizeof port);
}

void deviceStartJob(DeviceKind kind, int unit, std::size_t jobBytes) {
  connection(kind, unit).jobBytes = (unsigned long)jobBytes;
}

int deviceConnectHost(const char* host, const char* port, int limitMs,
                      struct sockaddr_storage* address, socklen_t* length, char* problem,
                      std::size_t capacity, long giveUpAt) {
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  struct addrinfo* found = nullptr;
  int gai = lookUp(host, port, &hints, &found, giveUpAt);
  if (gai != 0) {
    std::snprintf(problem, capacity, "%s",
                  gai == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(gai));
    return -1;
  }
  int fd = -1;
  for (struct addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    int err = 0;
    fd = deviceConnect(a->ai_addr, a->ai_addrlen, limitMs, &err);
    if (fd < 0) {
      std::snprintf(problem, capacity, "%s", std::strerror(err));
    } else if (a->ai_addrlen <= sizeof *address) {
      std::memcpy(address, a->ai_addr, a->ai_addrlen);
      *length = a->ai_addrlen;
    }
  }
  freeaddrinfo(found);
  return fd;
}

int deviceConnect(const struct sockaddr* address, socklen_t length, int limitMs, int* error) {
  int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  int err = 0;
  if (connect(fd, address, length) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      short revents = 0;
      int r = waitPoll(fd, POLLOUT, limitMs, &revents);
      socklen_t len = sizeof err;
      if (r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      if (r == 0) err = ETIMEDOUT;
      if (r < 0) err = errno;
    }
  }
  if (err != 0) {
    close(fd);
    *error = err;
    return -1;
  }
  return fd;
}

DeviceStatus deviceFinish(DeviceKind kind, int unit, const TimeLimits& limits) {
  Connection& c = connection(kind, unit);
  c.limits = &limits;
  return c.transport ? c.transport->finish(c) : DeviceStatus::Accepted;
}

const char* deviceTarget(DeviceKind kind, int unit) {
  Connection& c = connection(kind, unit);
  if (!c.transport) resolve(c, kind, unit);
  return c.target;
}

const char* deviceVariable(DeviceKind kind, int unit) {
  Connection& c = connection(kind, unit);
  if (!c.transport) resolve(c, kind, unit);
  return c.variable;
}

const char* deviceProblem(DeviceKind kind, int unit) { return connection(kind, unit).problem; }
