#include "pendrel/printer/cups_printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef PENDREL_WITH_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>


#include "pendrel/printer/device.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/wait.h"
#endif

namespace {
constexpr char kPrefix[] = "cups:";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;

// The run's one job, and the server connection it goes over.
struct CupsJob {
  char wanted[256];       // the queue asked for; empty: the default destination
  char destination[300];  // for messages
  char problem[512];
  char queue[256];        // the job's queue, once known
  int id;
#ifdef PENDREL_WITH_CUPS
  http_t* http;
  cups_dest_t* dest;
  cups_dinfo_t* info;
  bool documentOpen;  // the job exists and its document is not finished
  bool defaultAsked;
  bool defaultFound;
  bool cleanupAdded;
  long deadline;      // of the exchange with the server under way
  bool noAnswer;      // the last exchange ran out of time
  // The limits of the exchanges, as the last call gave them: the exit step
  // that cancels an unfinished job keeps to them too.
  TimeLimits limits;
#endif
};

// Kept here for the exit step closeAll, which cancels a job still open
// however the run ends.
CupsJob job;

void setProblem(const char* text) { std::snprintf(job.problem, sizeof job.problem, "%s", text); }

void describeDestination() {
  if (job.queue[0])
    std::snprintf(job.destination, sizeof job.destination, "CUPS queue %s", job.queue);
  else if (job.wanted[0])
    std::snprintf(job.destination, sizeof job.destination, "CUPS queue %s", job.wanted);
  else
    std::snprintf(job.destination, sizeof job.destination, "the CUPS default destination");
}
}  // namespace

bool cupsIsSetting(const char* setting) {
  return setting && std::strncmp(setting, kPrefix, kPrefixLength) == 0;
}

void cupsUseSetting(const char* setting) {
  if (job.id > 0) return;
  const char* name = cupsIsSetting(setting) ? setting + kPrefixLength : "";
  std::snprintf(job.wanted, sizeof job.wanted, "%s", name);
  job.queue[0] = '\0';
  describeDestination();
}

const char* cupsDestination() {
  if (!job.destination[0]) describeDestination();
  return job.destination;
}
const char* cupsProblem() { return job.problem; }
const char* cupsQueue() { return job.queue; }
int cupsJobId() { return job.id; }

#ifndef PENDREL_WITH_CUPS

bool cupsSupported() { return false; }
bool cupsDefaultReachable(const TimeLimits&) { return false; }

CupsStatus cupsWrite(const char*, const unsigned char*, std::size_t, const TimeLimits&) {
  setProblem("this pendrel was built without CUPS support");
  return CupsStatus::Failed;
}

CupsStatus cupsFinish(const TimeLimits&) { return CupsStatus::Done; }

#else

namespace {
// libcups is loaded when a CUPS destination is first needed: it brings some
// thirty libraries of its own, which would cost every run of every mode
// milliseconds of start-up and megabytes of memory.
#define QUILL_CUPS_FUNCTIONS(X)                                                                   \
  X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsLastError) X(cupsLastErrorString)           \
  X(httpConnect2) X(httpClose) X(httpSetTimeout) X(httpStatus) X(cupsGetNamedDest)              \
  X(cupsFreeDests) X(cupsCopyDestInfo) X(cupsFreeDestInfo) X(cupsCreateDestJob)                 \
  X(cupsStartDestDocument) X(cupsWriteRequestData) X(cupsFinishDestDocument) X(cupsCancelDestJob)

struct Library {
#define QUILL_CUPS_MEMBER(name) decltype(&::name) name;
  QUILL_CUPS_FUNCTIONS(QUILL_CUPS_MEMBER)
#undef QUILL_CUPS_MEMBER
  bool tried;
  bool loaded;
};
// The exit step closeAll calls into the library too.
Library lib;

bool load() {
  if (lib.tried) return lib.loaded;
  lib.tried = true;
  void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::snprintf(job.problem, sizeof job.problem, "the CUPS library could not be loaded (%s)",
                  dlerror());
    return false;
  }
#define QUILL_CUPS_LOAD(name)                                                                 \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name));                   \
  if (!lib.name) {                                                                         \
    std::snprintf(job.problem, sizeof job.problem, "the CUPS library has no %s", #name);   \
    return false;                                                                          \
  }
  QUILL_CUPS_FUNCTIONS(QUILL_CUPS_LOAD)
#undef QUILL_CUPS_LOAD
  lib.loaded = true;
  return true;
}

// libcups waits in slices of this, so that an ending signal is acted on
// during them and an exchange ends at its deadline.
constexpr double kSliceSeconds = 0.1;

// Before each call into libcups that may wait: the console is out, and the
// call has the request limit.
void beginExchange() {
  waitFlushConsole();
  waitCheckSignals();
  job.deadline = waitClockMs() + job.limits.cupsAnswerMs;
  job.noAnswer = false;
}

int answerCheck(http_t*, void*) {
  waitCheckSignals();
  if (waitClockMs() < job.deadline) return 1;  // keep waiting
  job.noAnswer = true;
  return 0;
}

void serverLabel(char* out, std::size_t capacity) {
  const char* server = lib.cupsServer();
  if (server[0] == '/')
    std::snprintf(out, capacity, "%s", server);
  else
    std::snprintf(out, capacity, "%s:%d", server, lib.ippPort());
}

// Copies the last path component of name as an IPP name: at most 255
// bytes of valid UTF-8 without control characters, others shown as '?'.
void jobTitle(const char* name, char* out, std::size_t capacity) {
  const char* slash = std::strrchr(name, '/');
  const unsigned char* p = (const unsigned char*)(slash ? slash + 1 : name);
  std::size_t n = 0;
  while (*p && n + 4 < capacity) {
    int extra = *p >= 0xF0 && *p < 0xF5 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC2 && *p < 0xE0 ? 1 : 0;
    if (*p >= 0xF5) extra = 0;
    bool valid = *p >= 0x20 && *p != 0x7F && (*p < 0x80 || extra > 0);
    for (int i = 1; valid && i <= extra; i++) valid = (p[i] & 0xC0) == 0x80;
    if (!valid) {
      out[n++] = '?';
      p++;
      continue;
    }
    for (int i = 0; i <= extra; i++) out[n++] = (char)*p++;
  }
  out[n] = '\0';
}

// Whether the server on fd answers a request of ours within the request
// limit, in a wait that an ending signal ends. libcups would wait longer
// on a server that takes connections and says nothing (one that is
// stopped): in its own fixed waits, and on connections of its own that it
// opens when a request fails.
bool answers(int fd, char* problem, std::size_t capacity) {
  char request[512];
  int n = std::snprintf(request, sizeof request,
                        "HEAD / HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n",
                        lib.cupsServer()[0] == '/' ? "localhost" : lib.cupsServer());
  if (n < 0 || n >= (int)sizeof request || send(fd, request, (std::size_t)n, MSG_NOSIGNAL) != n) {
    std::snprintf(problem, capacity, "%s", std::strerror(errno));
    return false;
  }
  const long deadline = waitClockMs() + job.limits.cupsAnswerMs;
  for (;;) {
    long left = deadline - waitClockMs();
    short revents = 0;
    if (left <= 0 || waitPoll(fd, POLLIN, (int)left, &revents) == 0) {
      char seconds[24];
      describeSeconds(job.limits.cupsAnswerMs, seconds, sizeof seconds);
      std::snprintf(problem, capacity, "no answer within %s s", seconds);
      return false;
    }
    char answer[256];
    ssize_t got = recv(fd, answer, sizeof answer, MSG_DONTWAIT);
    if (got > 0) return true;
    if (got == 0) {
      std::snprintf(problem, capacity, "the connection was closed without an answer");
      return false;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      std::snprintf(problem, capacity, "%s", std::strerror(errno));
      return false;
    }
  }
}

// The server's address as our own connection finds it, within the CUPS
// connection limit and in waits that an ending signal ends, and whether it
// answers: the system's reason for this attempt when it cannot be reached.
// libcups then connects to that very address, without a lookup of its own.
bool probeServer(http_addrlist_t* address, char* problem, std::size_t capacity) {
  const char* server = lib.cupsServer();
  std::memset(address, 0, sizeof *address);
  int fd = -1;
  if (server[0] == '/') {
    struct sockaddr_un& un = address->addr.un;
    un.sun_family = AF_LOCAL;
    if (std::strlen(server) >= sizeof un.sun_path) {
      std::snprintf(problem, capacity, "%s", std::strerror(ENAMETOOLONG));
      return false;
    }
    std::snprintf(un.sun_path, sizeof un.sun_path, "%s", server);
    int err = 0;
    fd = deviceConnect(&address->addr.addr, sizeof un, job.limits.cupsConnectMs, &err);
    if (fd < 0) std::snprintf(problem, capacity, "%s", std::strerror(err));
  } else {
    char host[256], port[16];
    std::size_t length = std::strlen(server);
    if (server[0] == '[' && length > 2 && server[length - 1] == ']')
      std::snprintf(host, sizeof host, "%.*s", (int)(length - 2), server + 1);
    else
      std::snprintf(host, sizeof host, "%s", server);
    std::snprintf(port, sizeof port, "%d", lib.ippPort());
    struct sockaddr_storage found;
    socklen_t foundLength = 0;
    fd = deviceConnectHost(host, port, job.limits.cupsConnectMs, &found, &foundLength, problem,
                           capacity);
    if (fd >= 0 && foundLength <= sizeof address->addr)
      std::memcpy(&address->addr, &found, foundLength);
  }
  if (fd < 0) return false;
  bool answered = answers(fd, problem, capacity);
  close(fd);
  return answered;
}

// A connection to the server, or nullptr with the reason in problem.
http_t* connectServer(char* problem, std::size_t capacity) {
  http_addrlist_t address;
  if (!probeServer(&address, problem, capacity)) return nullptr;
  waitFlushConsole();
  http_t* http = lib.httpConnect2(lib.cupsServer(), lib.ippPort(), &address, AF_UNSPEC,
                                  lib.cupsEncryption(), 1, job.limits.cupsConnectMs, nullptr);
  waitCheckSignals();
  if (!http) {
    std::snprintf(problem, capacity, "%s", lib.cupsLastErrorString());
    return nullptr;
  }
  lib.httpSetTimeout(http, kSliceSeconds, answerCheck, nullptr);
  return http;
}

void dropConnection() {
  if (job.http) lib.httpClose(job.http);
  job.http = nullptr;
}

void forgetDestination() {
  if (job.info) lib.cupsFreeDestInfo(job.info);
  job.info = nullptr;
  if (job.dest) lib.cupsFreeDests(1, job.dest);
  job.dest = nullptr;
}

// At the end of the program: a job whose document is still open was cut
// short, so it is cancelled over a connection of its own, in one attempt
// within the limits of a connection and a request.
void closeAll() {
  if (job.documentOpen && job.dest) {
    dropConnection();
    char problem[256];
    http_t* c = connectServer(problem, sizeof problem);
    if (c) {
      beginExchange();
      lib.cupsCancelDestJob(c, job.dest, job.id);
      lib.httpClose(c);
    }
    job.documentOpen = false;
  }
  forgetDestination();
  dropConnection();
}

// The server cannot be reached, or did not answer in time: worth waiting for.
CupsStatus unreachable(const char* reason) {
  char server[300];
  serverLabel(server, sizeof server);
  std::snprintf(job.problem, sizeof job.problem, "no CUPS server answers at %s (%s)", server,
                reason);
  forgetDestination();
  dropConnection();
  return CupsStatus::Unreachable;
}

CupsStatus noAnswer() {
  char seconds[24], reason[64];
  describeSeconds(job.limits.cupsAnswerMs, seconds, sizeof seconds);
  std::snprintf(reason, sizeof reason, "no answer within %s s", seconds);
  return unreachable(reason);
}

// Once the job exists, a server that stops answering is the end of it.
CupsStatus lostAnswer() {
  char server[300], seconds[24];
  serverLabel(server, sizeof server);
  describeSeconds(job.limits.cupsAnswerMs, seconds, sizeof seconds);
  std::snprintf(job.problem, sizeof job.problem,
                "the CUPS server at %s gave no answer within %s s", server, seconds);
  return CupsStatus::Failed;
}

// A refusal from the server, with its reason; or the server gone.
CupsStatus failure(const char* what) {
  if (job.noAnswer) return noAnswer();
  if (lib.cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
    return unreachable(lib.cupsLastErrorString());
  const char* reason = lib.cupsLastErrorString();
  int length = (int)std::strlen(reason);
  if (length > 0 && reason[length - 1] == '.') length--;  // the message adds its own
  std::snprintf(job.problem, sizeof job.problem, "%s%.*s", what, length, reason);
  return CupsStatus::Failed;
}

// The same, once the job exists: waiting for the server would make a
// second job.
CupsStatus failureOfTheJob(const char* what) {
  if (job.noAnswer) return lostAnswer();
  CupsStatus s = failure(what);
  return s == CupsStatus::Unreachable ? CupsStatus::Failed : s;
}

bool connect() {
  if (!job.cleanupAdded) {
    exitAddStep(closeAll);  // not from a signal handler: it talks to the server
    job.cleanupAdded = true;
  }
  if (job.http) return true;
  char problem[256];
  job.http = connectServer(problem, sizeof problem);
  if (!job.http) unreachable(problem);
  return job.http != nullptr;
}

// The destination, the job and its one document.
CupsStatus openJob(const char* name) {
  if (!load()) return CupsStatus::Failed;
  if (!connect()) return CupsStatus::Unreachable;
  if (!job.dest) {
    beginExchange();
    job.dest = lib.cupsGetNamedDest(job.http, job.wanted[0] ? job.wanted : nullptr, nullptr);
    waitCheckSignals();
    if (job.noAnswer || !job.dest) return failure("");
  }
  std::snprintf(job.queue, sizeof job.queue, "%s", job.dest->name);
  describeDestination();
  if (!job.info) {
    beginExchange();
    job.info = lib.cupsCopyDestInfo(job.http, job.dest);
    waitCheckSignals();
    if (job.noAnswer || !job.info) return failure("");
  }
  char title[256];
  jobTitle(name, title, sizeof title);
  int id = 0;
  beginExchange();
  ipp_status_t status = lib.cupsCreateDestJob(job.http, job.dest, job.info, &id, title, 0, nullptr);
  waitCheckSignals();
  if (job.noAnswer || status > IPP_STATUS_OK_CONFLICTING || id <= 0)
    return failure("the job was refused: ");
  job.id = id;
  job.documentOpen = true;
  beginExchange();
  http_status_t started = lib.cupsStartDestDocument(job.http, job.dest, job.info, job.id, title,
                                                    CUPS_FORMAT_RAW, 0, nullptr, 1);
  waitCheckSignals();
  if (job.noAnswer || started != HTTP_STATUS_CONTINUE)
    return failureOfTheJob("the job was refused: ");
  return CupsStatus::Done;
}
}  // namespace

bool cupsSupported() { return true; }

bool cupsDefaultReachable(const TimeLimits& limits) {
  job.limits = limits;
  if (job.defaultAsked) return job.defaultFound;
  job.defaultAsked = true;
  if (!load() || !connect()) return false;
  beginExchange();
  job.dest = lib.cupsGetNamedDest(job.http, nullptr, nullptr);
  waitCheckSignals();
  job.defaultFound = !job.noAnswer && job.dest != nullptr;
  if (job.defaultFound) {
    job.wanted[0] = '\0';
    std::snprintf(job.queue, sizeof job.queue, "%s", job.dest->name);
    describeDestination();
  } else {
    forgetDestination();
    dropConnection();
  }
  return job.defaultFound;
}

CupsStatus cupsWrite(const char* title, const unsigned char* bytes, std::size_t n,
                     const TimeLimits& limits) {
  job.limits = limits;
  if (job.id == 0) {
    CupsStatus s = openJob(title);
    if (s != CupsStatus::Done) return s;
  }
  if (!job.documentOpen) {
    setProblem("the job is already finished");
    return CupsStatus::Failed;
  }
  if (n == 0) return CupsStatus::Done;
  beginExchange();
  http_status_t status = lib.cupsWriteRequestData(job.http, (const char*)bytes, n);
  waitCheckSignals();
  if (job.noAnswer) return lostAnswer();
  if (status != HTTP_STATUS_CONTINUE) {
    char server[300];
    serverLabel(server, sizeof server);
    std::snprintf(job.problem, sizeof job.problem, "the connection to the CUPS server %s broke: %s",
                  server, lib.httpStatus(status));
    return CupsStatus::Failed;
  }
  return CupsStatus::Done;
}

CupsStatus cupsFinish(const TimeLimits& limits) {
  job.limits = limits;
  if (!job.documentOpen) return CupsStatus::Done;
  beginExchange();
  ipp_status_t status = lib.cupsFinishDestDocument(job.http, job.dest, job.info);
  waitCheckSignals();
  if (job.noAnswer || status > IPP_STATUS_OK_CONFLICTING)
    return failureOfTheJob("the job was not completed: ");
  job.documentOpen = false;
  closeAll();
  return CupsStatus::Done;
}

#endif
