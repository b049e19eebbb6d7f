#include "pendrel/printer/cups_printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef PENDREL_WITH_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <ctime>

#include "pendrel/console/console.h"
#include "pendrel/printer/device.h"
#include "pendrel/settings/settings.h"
#include "runtime/exit.h"
#include "runtime/signals.h"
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
  bool found;           // the queue's name and address are known
  char uri[1024];       // the queue's printer-uri
  char resource[1024];  // the path that requests about it go to
  char token[48];       // in the job's name: pendrel-PID-TIME, this run's
  bool documentOpen;    // the job exists and its document is not finished
  bool maybeCreated;    // a Create-Job went unanswered: a job with the token may exist
  bool defaultAsked;
  bool defaultFound;
  bool cleanupAdded;
  long deadline;     // of the exchange with the server under way
  long tryEnd;       // the bound of the not-ready wait for this try; -1: none
  bool noAnswer;     // the last exchange ran out of time
  bool awaitAnswer;  // the exchange goes on to its deadline after an ending signal
  int signal;        // an ending signal that came during an exchange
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
#ifdef PENDREL_WITH_CUPS
  job.found = false;
#endif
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

CupsStatus cupsWrite(const char*, const unsigned char*, std::size_t, const TimeLimits&, long) {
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
  X(cupsUser) X(cupsSetPasswordCB2) X(httpConnect2) X(httpClose) X(httpSetTimeout)             \
  X(httpStatus) X(httpAssembleURI) X(httpSeparateURI) X(cupsGetNamedDest) X(cupsFreeDests)     \
  X(ippNewRequest) X(ippAddString) X(ippAddStrings) X(ippAddInteger) X(ippAddBoolean)          \
  X(ippFindAttribute) X(ippFirstAttribute) X(ippNextAttribute) X(ippGetName) X(ippGetInteger) \
  X(ippGetString) X(ippDelete) X(cupsDoRequest) X(cupsSendRequest) X(cupsWriteRequestData)     \
  X(cupsGetResponse) X(cupsCancelJob2)

struct Library {
#define QUILL_CUPS_MEMBER(name) decltype(&::name) name;
  QUILL_CUPS_FUNCTIONS(QUILL_CUPS_MEMBER)
#undef QUILL_CUPS_MEMBER
  bool tried;
  bool loaded;
};
// The exit step closeAll calls into the library too.
Library lib;

// A server that asks for a password gets none: libcups would ask on the
// terminal in a read that no signal ends. The request is then refused
// with the server's reason.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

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
  lib.cupsSetPasswordCB2(noPassword, nullptr);
  lib.loaded = true;
  return true;
}

// libcups waits in slices of this, so that an ending signal is acted on
// during them and an exchange ends at its deadline.
constexpr double kSliceSeconds = 0.1;

// An ending signal taken during an exchange ends the run once the exchange
// is over, as one at a wait does: the exit path then withdraws the job.
void endIfSignalled() {
  if (job.signal) {
    raise(job.signal);  // held: it waits for the check below
    job.signal = 0;
  }
  waitCheckSignals();
}

// Before each exchange with the server: the console is out, a signal that
// came ends the run, and the exchange has the request limit, cut short
// where the not-ready wait's bound comes first.
void beginExchange() {
  waitFlushConsole();
  endIfSignalled();
  job.deadline = waitClockMs() + job.limits.cupsAnswerMs;
  if (job.tryEnd >= 0 && job.tryEnd < job.deadline) job.deadline = job.tryEnd;
  job.noAnswer = false;
}

// Between the slices of a wait inside libcups. An ending signal gives the
// exchange up at once, unless its answer is awaited; while the program
// ends, signals are left to the exit path.
int answerCheck(http_t*, void*) {
  if (!job.signal && !programExiting()) job.signal = signalsTakeEnding();
  if (job.signal && !job.awaitAnswer) return 0;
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

// "10" for the request limit, in messages that say "within 10 s".
void answerSeconds(char* out, std::size_t capacity) {
  describeSeconds(job.limits.cupsAnswerMs, out, capacity);
}

// Copies the last path component of name as an IPP name: at most
// capacity - 1 bytes of valid UTF-8 without control characters, others
// shown as '?'.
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

// An IPP request that every CUPS server answers (CUPS-Get-Default), as
// the probe sends it.
constexpr char kProbeRequest[] =
    "\x02\x00" "\x40\x01" "\x00\x00\x00\x01" "\x01"
    "\x47\x00\x12" "attributes-charset" "\x00\x05" "utf-8"
    "\x48\x00\x1b" "attributes-natural-language" "\x00\x02" "en"
    "\x03";

// Whether the server on fd answers an IPP request of ours by the
// exchange's deadline, in a wait that an ending signal ends. libcups would
// wait longer on a server that takes connections and says nothing, or
// answers HTTP but not IPP: in fixed waits of its own, and on connections
// of its own that it opens when a request fails. *silent tells a server
// that gave no answer from one that failed.
bool answers(int fd, char* problem, std::size_t capacity, bool* silent) {
  char request[512];
  const std::size_t bodyBytes = sizeof kProbeRequest - 1;
  int n = std::snprintf(request, sizeof request,
                        "POST / HTTP/1.1\r\nHost: %s\r\nContent-Type: application/ipp\r\n"
                        "Content-Length: %zu\r\nConnection: close\r\n\r\n",
                        lib.cupsServer()[0] == '/' ? "localhost" : lib.cupsServer(), bodyBytes);
  if (n < 0 || (std::size_t)n + bodyBytes > sizeof request) {
    std::snprintf(problem, capacity, "%s", std::strerror(ENAMETOOLONG));
    return false;
  }
  std::memcpy(request + n, kProbeRequest, bodyBytes);
  const std::size_t length = (std::size_t)n + bodyBytes;
  if (send(fd, request, length, MSG_NOSIGNAL) != (ssize_t)length) {
    std::snprintf(problem, capacity, "%s", std::strerror(errno));
    return false;
  }
  for (;;) {
    long left = job.deadline - waitClockMs();
    short revents = 0;
    if (left <= 0 || waitPoll(fd, POLLIN, (int)left, &revents) == 0) {
      char seconds[24];
      answerSeconds(seconds, sizeof seconds);
      std::snprintf(problem, capacity, "no answer within %s s", seconds);
      *silent = true;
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

// The connection limit, cut short where the not-ready wait's bound comes
// first.
int connectLimitMs() {
  int ms = job.limits.cupsConnectMs;
  if (job.tryEnd >= 0) {
    long left = job.tryEnd - waitClockMs();
    if (left < ms) ms = left > 1 ? (int)left : 1;
  }
  return ms;
}

// The server's address as our own connection finds it, within the CUPS
// connection limit and in waits that an ending signal ends, and whether it
// answers: the system's reason for this attempt when it cannot be reached.
// libcups then connects to that very address, without a lookup of its own.
bool probeServer(http_addrlist_t* address, char* problem, std::size_t capacity, bool* silent) {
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
    fd = deviceConnect(&address->addr.addr, sizeof un, connectLimitMs(), &err);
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
    fd = deviceConnectHost(host, port, connectLimitMs(), &found, &foundLength, problem, capacity,
                           job.tryEnd);
    if (fd >= 0 && foundLength <= sizeof address->addr)
      std::memcpy(&address->addr, &found, foundLength);
  }
  if (fd < 0) return false;
  bool answered = answers(fd, problem, capacity, silent);
  close(fd);
  return answered;
}

// A connection to the server of our own, whose every wait has the answer
// check; nullptr with the reason in problem (*silent: the server gave no
// answer in time).
http_t* connectServer(char* problem, std::size_t capacity, bool* silent) {
  *silent = false;
  beginExchange();
  http_addrlist_t address;
  if (!probeServer(&address, problem, capacity, silent)) return nullptr;
  waitFlushConsole();
  http_t* http = lib.httpConnect2(lib.cupsServer(), lib.ippPort(), &address, AF_UNSPEC,
                                  lib.cupsEncryption(), 1, connectLimitMs(), nullptr);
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

// A request about the queue, with the attributes every request has.
ipp_t* newRequest(ipp_op_t op, const char* printerUri) {
  ipp_t* request = lib.ippNewRequest(op);
  lib.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
  lib.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                   lib.cupsUser());
  return request;
}

// Sends request (which it frees) over c, within the exchange's limits;
// the answer, or nullptr.
ipp_t* ask(http_t* c, ipp_t* request, const char* resource) {
  beginExchange();
  ipp_t* answer = lib.cupsDoRequest(c, request, resource);
  endIfSignalled();
  return answer;
}

bool refused(const ipp_t* answer) {
  return !answer || job.noAnswer || lib.cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

// How a withdrawal of what this run may have queued ended.
enum class Withdrawal { Done, NoAnswer, Unreachable, Refused };

struct WithdrawResult {
  Withdrawal how;
  int id;  // the job that may still print, 0 when its number is not known
  char reason[300];
};

// Cancels job id over c; an answer that the job has ended already (it
// cannot be cancelled, or is gone) is as good as a cancel.
Withdrawal cancelJob(http_t* c, int id, WithdrawResult* r) {
  beginExchange();
  ipp_status_t status = lib.cupsCancelJob2(c, job.queue, id, 0);
  endIfSignalled();
  if (job.noAnswer) return Withdrawal::NoAnswer;
  if (status <= IPP_STATUS_OK_CONFLICTING || status == IPP_STATUS_ERROR_NOT_POSSIBLE ||
      status == IPP_STATUS_ERROR_NOT_FOUND)
    return Withdrawal::Done;
  std::snprintf(r->reason, sizeof r->reason, "%s", lib.cupsLastErrorString());
  return Withdrawal::Refused;
}

// Cancels every unfinished job of ours on the queue whose name has this
// run's token: what a Create-Job that went unanswered may have made.
Withdrawal cancelByToken(http_t* c, WithdrawResult* r) {
  ipp_t* request = newRequest(IPP_OP_GET_JOBS, job.uri);
  lib.ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
  lib.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                   "not-completed");
  static const char* const wanted[] = {"job-id", "job-name"};
  lib.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                    wanted);
  ipp_t* answer = ask(c, request, "/");
  if (job.noAnswer) {
    lib.ippDelete(answer);
    return Withdrawal::NoAnswer;
  }
  if (refused(answer)) {
    std::snprintf(r->reason, sizeof r->reason, "%s", lib.cupsLastErrorString());
    lib.ippDelete(answer);
    return Withdrawal::Refused;
  }
  // Jobs: runs of attributes between separators (attributes without a name).
  int ids[64];
  int count = 0, id = 0;
  bool ours = false;
  for (ipp_attribute_t* a = lib.ippFirstAttribute(answer);; a = lib.ippNextAttribute(answer)) {
    const char* name = a ? lib.ippGetName(a) : nullptr;
    if (!name) {
      if (ours && id > 0 && count < (int)(sizeof ids / sizeof ids[0])) ids[count++] = id;
      id = 0;
      ours = false;
      if (!a) break;
    } else if (std::strcmp(name, "job-id") == 0) {
      id = lib.ippGetInteger(a, 0);
    } else if (std::strcmp(name, "job-name") == 0) {
      const char* text = lib.ippGetString(a, 0, nullptr);
      ours = text && std::strstr(text, job.token);
    }
  }
  lib.ippDelete(answer);
  for (int i = 0; i < count; i++) {
    Withdrawal w = cancelJob(c, ids[i], r);
    if (w != Withdrawal::Done) {
      r->id = ids[i];
      return w;
    }
  }
  return Withdrawal::Done;
}

// Withdraws what this run may have queued, over a connection of its own.
Withdrawal withdraw(WithdrawResult* r) {
  r->id = job.documentOpen ? job.id : 0;
  r->reason[0] = '\0';
  bool silent = false;
  http_t* c = connectServer(r->reason, sizeof r->reason, &silent);
  if (!c) return silent ? Withdrawal::NoAnswer : Withdrawal::Unreachable;
  Withdrawal w = job.documentOpen ? cancelJob(c, job.id, r) : cancelByToken(c, r);
  lib.httpClose(c);
  return w;
}

// The line for a job that may still print, with what the user can do.
void reportLeftBehind(const WithdrawResult& r) {
  char why[700], server[300], seconds[24];
  serverLabel(server, sizeof server);
  answerSeconds(seconds, sizeof seconds);
  const char* what = r.id > 0 ? "its cancel" : "the question for it";
  switch (r.how) {
    case Withdrawal::NoAnswer:
      std::snprintf(why, sizeof why, "the CUPS server gave no answer to %s within %s s", what,
                    seconds);
      break;
    case Withdrawal::Unreachable:
      std::snprintf(why, sizeof why, "the CUPS server at %s could not be reached to cancel it (%s)",
                    server, r.reason);
      break;
    default:
      std::snprintf(why, sizeof why, "the CUPS server refused %s (%s)", what, r.reason);
      break;
  }
  if (r.id > 0)
    consolePrintf("The job %s-%d may still print: %s; cancel it with: cancel %s-%d\n", job.queue,
                  r.id, why, job.queue, r.id);
  else
    consolePrintf(
        "A job of this run may still print on CUPS queue %s: %s; its name ends in (%s), "
        "lpq -P %s shows its number, and cancel %s-NUMBER cancels it\n",
        job.queue, why, job.token, job.queue, job.queue);
}

// At the end of the program: a job that was cut short (its document still
// open, or its Create-Job unanswered) is withdrawn, within the limits of a
// connection and each request. One that cannot be shown withdrawn is
// reported, and the run fails, whatever ended it.
void closeAll() {
  job.tryEnd = -1;
  dropConnection();
  if (!job.documentOpen && !job.maybeCreated) return;
  WithdrawResult r = {};
  r.how = withdraw(&r);
  job.documentOpen = false;
  job.maybeCreated = false;
  if (r.how == Withdrawal::Done) return;
  reportLeftBehind(r);
  programEndAsFailure();
}

// The server cannot be reached, or did not answer in time: worth waiting for.
CupsStatus unreachable(const char* reason) {
  char server[300];
  serverLabel(server, sizeof server);
  std::snprintf(job.problem, sizeof job.problem, "no CUPS server answers at %s (%s)", server,
                reason);
  dropConnection();
  return CupsStatus::Unreachable;
}

CupsStatus noAnswer() {
  char seconds[24], reason[64];
  answerSeconds(seconds, sizeof seconds);
  std::snprintf(reason, sizeof reason, "no answer within %s s", seconds);
  return unreachable(reason);
}

// Once the job exists, a server that stops answering is the end of it.
CupsStatus lostAnswer() {
  char server[300], seconds[24];
  serverLabel(server, sizeof server);
  answerSeconds(seconds, sizeof seconds);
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
  bool silent = false;
  job.http = connectServer(problem, sizeof problem, &silent);
  if (!job.http) unreachable(problem);
  return job.http != nullptr;
}

// The queue as the server knows it, asked over our connection, as libcups
// asks for a queue by its name. Not through libcups's own lookup: for a
// name the server does not answer for, it goes on looking on connections
// of its own, which wait a minute at a time for a server that has stopped.
CupsStatus findQueue(const char* name) {
  char uri[1024], path[512];
  std::snprintf(path, sizeof path, "/printers/%s", name);
  lib.httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                      lib.ippPort(), path);
  ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
  static const char* const wanted[] = {"printer-name", "printer-uri-supported"};
  lib.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                    wanted);
  ipp_t* answer = ask(job.http, request, "/");
  if (refused(answer)) {
    lib.ippDelete(answer);
    return failure("");
  }
  ipp_attribute_t* a = lib.ippFindAttribute(answer, "printer-uri-supported", IPP_TAG_URI);
  const char* found = a ? lib.ippGetString(a, 0, nullptr) : nullptr;
  std::snprintf(job.uri, sizeof job.uri, "%s", found ? found : uri);
  a = lib.ippFindAttribute(answer, "printer-name", IPP_TAG_NAME);
  const char* printer = a ? lib.ippGetString(a, 0, nullptr) : nullptr;
  std::snprintf(job.queue, sizeof job.queue, "%s", printer ? printer : name);
  lib.ippDelete(answer);
  char scheme[32], user[256], host[256];
  int port = 0;
  if (lib.httpSeparateURI(HTTP_URI_CODING_ALL, job.uri, scheme, sizeof scheme, user, sizeof user,
                          host, sizeof host, &port, job.resource,
                          sizeof job.resource) < HTTP_URI_STATUS_OK)
    std::snprintf(job.resource, sizeof job.resource, "%s", path);
  job.found = true;
  describeDestination();
  return CupsStatus::Done;
}

// The queue named, or the user's default destination (LPDEST, PRINTER,
// lpoptions, else the server's), which libcups finds over our connection.
CupsStatus findDestination() {
  if (job.wanted[0]) return findQueue(job.wanted);
  beginExchange();
  cups_dest_t* dest = lib.cupsGetNamedDest(job.http, nullptr, nullptr);
  endIfSignalled();
  if (job.noAnswer || !dest) {
    if (dest) lib.cupsFreeDests(1, dest);
    return failure("");
  }
  char name[256];
  std::snprintf(name, sizeof name, "%s", dest->name);
  lib.cupsFreeDests(1, dest);
  return findQueue(name);
}

// This run's token, made with its first job.
void makeToken() {
  if (!job.token[0])
    std::snprintf(job.token, sizeof job.token, "pendrel-%ld-%lld", (long)getpid(),
                  (long long)std::time(nullptr));
}

// The destination, the job and its one document.
CupsStatus openJob(const char* name) {
  if (!load()) return CupsStatus::Failed;
  if (!connect()) return CupsStatus::Unreachable;
  if (!job.found) {
    CupsStatus s = findDestination();
    if (s != CupsStatus::Done) return s;
  }
  if (job.maybeCreated) {
    // The last try's job may be there: it goes before this try makes another.
    WithdrawResult r = {};
    Withdrawal w = cancelByToken(job.http, &r);
    if (w == Withdrawal::NoAnswer) return noAnswer();
    if (w != Withdrawal::Done) return failure("the job of an unanswered try stays: ");
    job.maybeCreated = false;
  }
  makeToken();
  char title[256], jobName[256 + 64];
  jobTitle(name, title, sizeof title - std::strlen(job.token) - 3);
  std::snprintf(jobName, sizeof jobName, "%s (%s)", title, job.token);
  jobTitle(name, title, sizeof title);

  // A signal while the job is being made waits for the answer, so that
  // the job it names can be cancelled.
  ipp_t* request = newRequest(IPP_OP_CREATE_JOB, job.uri);
  lib.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName);
  beginExchange();
  job.awaitAnswer = true;
  ipp_t* answer = lib.cupsDoRequest(job.http, request, job.resource);
  job.awaitAnswer = false;
  ipp_attribute_t* a = lib.ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER);
  int id = a ? lib.ippGetInteger(a, 0) : 0;
  bool made = !refused(answer) && id > 0;
  // No answer, or a connection that broke: the server may have made it.
  ipp_status_t status = lib.cupsLastError();
  job.maybeCreated = !answer && (job.noAnswer || status == IPP_STATUS_ERROR_INTERNAL ||
                                 status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
  lib.ippDelete(answer);
  if (made) {
    job.id = id;
    job.documentOpen = true;
  }
  endIfSignalled();
  if (!made) return failure("the job was refused: ");

  request = newRequest(IPP_OP_SEND_DOCUMENT, job.uri);
  lib.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
  lib.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title);
  lib.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                   CUPS_FORMAT_RAW);
  lib.ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
  beginExchange();
  http_status_t started =
      lib.cupsSendRequest(job.http, request, job.resource, CUPS_LENGTH_VARIABLE);
  lib.ippDelete(request);
  endIfSignalled();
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
  job.tryEnd = -1;
  if (!load() || !connect()) return false;
  job.wanted[0] = '\0';
  job.defaultFound = findDestination() == CupsStatus::Done;
  if (!job.defaultFound) {
    job.queue[0] = '\0';
    dropConnection();
  }
  return job.defaultFound;
}

CupsStatus cupsWrite(const char* title, const unsigned char* bytes, std::size_t n,
                     const TimeLimits& limits, long giveUpAt) {
  job.limits = limits;
  job.tryEnd = giveUpAt;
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
  endIfSignalled();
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
  job.tryEnd = -1;
  beginExchange();
  ipp_t* answer = lib.cupsGetResponse(job.http, job.resource);
  bool failed = refused(answer);
  lib.ippDelete(answer);
  endIfSignalled();
  if (failed) return failureOfTheJob("the job was not completed: ");
  job.documentOpen = false;
  closeAll();
  return CupsStatus::Done;
}

#endif
