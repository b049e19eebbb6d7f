/*
 * Sends single bytes to printers through device files, plain files or TCP sockets. Each kind and
 * unit has a static Connection holding the descriptor, the resolved target and the latest problem
 * text. deviceSend opens the connection when its fd is -1, then polls and writes until the byte is
 * taken, the deadline passes or an error closes the descriptor. The problem text is not cleared by
 * a later success, so it has meaning only after a failed send.
 */
#include "runtime/device.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/term.h"

namespace {
// Long enough for a printer that is merely busy, short enough that the
// not-ready dialogue comes soon when it is off.
constexpr int kAcceptMs = 1000;
// Applies to each address in turn, so a host with three silent addresses can hold a send for about
// three seconds.
constexpr int kConnectMs = 1000;
constexpr int kBusyMs = 10;  // between tries while a device is busy
constexpr int kUnits = 4;  // the unit is the low two bits of the port word
constexpr char kSocketPrefix[] = "socket://";

// An fd of -1 means closed, and the next send then opens it. target and problem outlive the
// descriptor, so messages can still be made after a failure has closed it.
struct Connection {
  int fd = -1;
  bool isSocket = false;
  char target[4096 + 16];
  char problem[160];
};

Connection parallel[kUnits];
Connection serial[kUnits];
Connection standard;
bool sigpipeIgnored = false;

Connection& connection(DeviceKind kind, int unit) {
  // The mask keeps the index inside the arrays whatever the caller passes: 5 becomes 1 and -1
  // becomes 3.
  unit &= kUnits - 1;
  switch (kind) {
    case DeviceKind::Parallel: return parallel[unit];
    case DeviceKind::Serial: return serial[unit];
    default: return standard;
  }
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// Fills out with the device of the connection; true when the environment
// named it (such a path may be a plain file, created when missing).
bool resolve(DeviceKind kind, int unit, char* out, std::size_t capacity) {
  unit &= kUnits - 1;
  char var[32];
  if (kind == DeviceKind::Parallel)
    std::snprintf(var, sizeof var, "PENDREL_LPT%d", unit + 1);
  else if (kind == DeviceKind::Serial)
    std::snprintf(var, sizeof var, "PENDREL_COM%d", unit + 1);
  else
    std::snprintf(var, sizeof var, "PENDREL_PRN");
  const char* named = std::getenv(var);
  // A variable set to nothing counts as unset. Variable numbers start at 1 and device numbers at
  // 0, so parallel unit 1 looks for the variable ending in LPT2 and then for /dev/lp1.
  if (named && *named) {
    std::snprintf(out, capacity, "%s", named);
    return true;
  }
  if (kind == DeviceKind::Standard) return resolve(DeviceKind::Parallel, 0, out, capacity);
  if (kind == DeviceKind::Serial) {
    std::snprintf(out, capacity, "/dev/ttyS%d", unit);
    return false;
  }
  std::snprintf(out, capacity, "/dev/lp%d", unit);
  if (!exists(out)) {
    char usb[32];
    std::snprintf(usb, sizeof usb, "/dev/usb/lp%d", unit);
    if (exists(usb)) std::snprintf(out, capacity, "%s", usb);
  }
  return false;
}

void setProblem(Connection& c, const char* text) {
  std::snprintf(c.problem, sizeof c.problem, "%s", text);
}

void closeConnection(Connection& c) {
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
}

constexpr int kMaxAddresses = 8;

struct Address {
  struct sockaddr_storage storage;
  socklen_t length;
};

bool numericAddress(const char* host, int port, Address* a) {
  std::memset(a, 0, sizeof *a);
  auto* v4 = (struct sockaddr_in*)&a->storage;
  auto* v6 = (struct sockaddr_in6*)&a->storage;
  if (inet_pton(AF_INET, host, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons((std::uint16_t)port);
    a->length = sizeof *v4;
    return true;
  }
  if (inet_pton(AF_INET6, host, &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons((std::uint16_t)port);
    a->length = sizeof *v6;
    return true;
  }
  return false;
}

// The addresses of host: a numeric IPv4 or IPv6 address, or a name that
// /etc/hosts lists. The program is linked statically, and the system's
// resolver would need the C library's shared modules at run time.
int resolveHost(const char* host, int port, Address* out) {
  if (numericAddress(host, port, &out[0])) return 1;
  int found = 0;
  std::FILE* hosts = std::fopen("/etc/hosts", "re");
  char line[512];
  while (hosts && found < kMaxAddresses && std::fgets(line, sizeof line, hosts)) {
    char* hash = std::strchr(line, '#');
    if (hash) *hash = '\0';
    char* save = nullptr;
    char* address = strtok_r(line, " \t\r\n", &save);
    if (!address) continue;
    for (char* name; (name = strtok_r(nullptr, " \t\r\n", &save));) {
      if (strcasecmp(name, host) == 0 && numericAddress(address, port, &out[found])) {
        found++;
        // One line adds its address once, even if it lists the name twice; further lines can add
        // more, up to the size of out.
        break;
      }
    }
  }
  if (hosts) std::fclose(hosts);
  if (found == 0 && strcasecmp(host, "localhost") == 0 &&
      numericAddress("127.0.0.1", port, &out[0]))
    found = 1;
  return found;
}

// The part after socket://: HOST:PORT or [V6ADDR]:PORT; no port means 9100,
// the usual raw printing port.
int connectTcp(Connection& c, const char* address) {
  char host[256];
  int port = 9100;
  const char* colon;
  if (address[0] == '[') {
    const char* end = std::strchr(address, ']');
    if (!end) {
      setProblem(c, "bad socket address");
      return -1;
    }
    // For [::1]:9101 the closing bracket is at index 4, so 3 characters are copied, giving ::1,
    // and colon points just after the bracket.
    std::snprintf(host, sizeof host, "%.*s", (int)(end - address - 1), address + 1);
    colon = end[1] == ':' ? end + 1 : nullptr;
  } else {
    // The last colon splits off the port: printer:9101 gives a host of 7 characters and port 9101.
    // An IPv6 address needs the brackets because one of its own colons could be taken for this
    // one.
    colon = std::strrchr(address, ':');
    int hostLength = colon ? (int)(colon - address) : (int)std::strlen(address);
    std::snprintf(host, sizeof host, "%.*s", hostLength, address);
  }
  if (colon && colon[1]) {
    char* stop = nullptr;
    long value = std::strtol(colon + 1, &stop, 10);
    // Text after the digits, as in 80x, is refused, as are 0 and 65536.
    if (*stop != '\0' || value < 1 || value > 65535) {
      setProblem(c, "bad port number");
      return -1;
    }
    port = (int)value;
  }

  Address addresses[kMaxAddresses];
  int count = resolveHost(host, port, addresses);
  if (count == 0) {
    setProblem(c, "unknown host (give an address, or a name listed in /etc/hosts)");
    return -1;
  }
  int fd = -1;
  // Stops at the first address that connects. When none does, the problem text is that of the last
  // one tried.
  for (int i = 0; i < count && fd < 0; i++) {
    const Address& a = addresses[i];
    fd = socket(a.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      setProblem(c, std::strerror(errno));
      continue;
    }
    int err = 0;
    if (connect(fd, (const struct sockaddr*)&a.storage, a.length) != 0) {
      err = errno;
      // A non-blocking connect goes on in the background. Once the socket is writable the attempt
      // is over, and SO_ERROR tells how it ended, with 0 for success.
      if (err == EINPROGRESS) {
        short revents = 0;
        int r = termPollFd(fd, POLLOUT, kConnectMs, &revents);
        socklen_t len = sizeof err;
        if (r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (r == 0) err = ETIMEDOUT;
        if (r < 0) err = errno;
      }
    }
    if (err != 0) {
      setProblem(c, std::strerror(err));
      close(fd);
      fd = -1;
    }
  }
  return fd;
}

bool openConnection(Connection& c, DeviceKind kind, int unit) {
  bool named = resolve(kind, unit, c.target, sizeof c.target);
  if (!sigpipeIgnored) {
    signal(SIGPIPE, SIG_IGN);
    sigpipeIgnored = true;
  }
  std::size_t prefix = sizeof kSocketPrefix - 1;
  if (std::strncmp(c.target, kSocketPrefix, prefix) == 0) {
    c.isSocket = true;
    c.fd = connectTcp(c, c.target + prefix);
    return c.fd >= 0;
  }
  c.isSocket = false;
  // O_NOCTTY keeps a serial line from becoming the controlling terminal. O_NONBLOCK keeps open
  // from waiting for a carrier, and makes a full device answer EAGAIN, which deviceSend retries.
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (named) flags |= O_CREAT | O_APPEND;  // a plain file collects the jobs
  c.fd = open(c.target, flags, 0666);
  if (c.fd < 0) {
    setProblem(c, std::strerror(errno));
    return false;
  }
  struct termios tio;
  // Output processing can turn a line feed into carriage return and line feed, which would spoil
  // graphics data. Failing to turn it off counts as failing to open, so no byte is sent that way.
  if (isatty(c.fd) && tcgetattr(c.fd, &tio) == 0 && (tio.c_oflag & OPOST)) {
    tio.c_oflag &= ~OPOST;
    if (tcsetattr(c.fd, TCSANOW, &tio) != 0) {
      setProblem(c, std::strerror(errno));
      closeConnection(c);
      return false;
    }
  }
  return true;
}

long nowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}
}  // namespace

DeviceStatus deviceSend(DeviceKind kind, int unit, int byte) {
  Connection& c = connection(kind, unit);
  if (c.fd < 0 && !openConnection(c, kind, unit)) return DeviceStatus::NotReady;
  unsigned char b = (unsigned char)byte;
  bool forever = kind == DeviceKind::Standard;
  // Set after the opening, so time spent connecting does not use up the time for the byte.
  long deadline = nowMs() + kAcceptMs;
  for (;;) {
    long left = deadline - nowMs();
    // A time-out leaves the connection open, unlike the errors below: the device may only be busy,
    // and the next send goes on with the same descriptor.
    if (!forever && left <= 0) {
      setProblem(c, "the byte was not taken in time");
      return DeviceStatus::NotReady;
    }
    short revents = 0;
    int r = termPollFd(c.fd, POLLOUT, forever ? -1 : (int)left, &revents);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;  // the deadline decides
    if (r < 0 || (revents & (POLLERR | POLLHUP | POLLNVAL))) {
      setProblem(c, r < 0 ? std::strerror(errno) : "the device went away");
      closeConnection(c);
      return DeviceStatus::NotReady;
    }
    ssize_t n = c.isSocket ? send(c.fd, &b, 1, MSG_NOSIGNAL) : write(c.fd, &b, 1);
    if (n == 1) return DeviceStatus::Accepted;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // A busy parallel port may say it is writable and still refuse.
      termPause(kBusyMs);
      continue;
    }
    setProblem(c, n < 0 ? std::strerror(errno) : "nothing was written");
    closeConnection(c);
    return DeviceStatus::NotReady;
  }
}

const char* deviceTarget(DeviceKind kind, int unit) {
  Connection& c = connection(kind, unit);
  // An open connection keeps the name it was opened with, even if the environment has changed
  // since; a closed one is resolved afresh.
  if (c.fd < 0) resolve(kind, unit, c.target, sizeof c.target);
  return c.target;
}

const char* deviceProblem(DeviceKind kind, int unit) { return connection(kind, unit).problem; }

void deviceCloseAll() {
  for (Connection& c : parallel) closeConnection(c);
  for (Connection& c : serial) closeConnection(c);
  closeConnection(standard);
}
