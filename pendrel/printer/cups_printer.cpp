#include "pendrel/printer/cups_printer.h"

#include <cstdio>
#include <cstring>

#ifdef PENDREL_WITH_CUPS
#include <cups/cups.h>
#include <dlfcn.h>

#include "runtime/exit.h"
#include "runtime/term.h"
#endif

namespace {
constexpr char kPrefix[] = "cups:";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;

char wanted[256];        // the queue asked for; empty: the default destination
char destination[300];   // for messages
char problem[512];
char queue[256];         // the job's queue, once known
int jobId = 0;

void setProblem(const char* text) { std::snprintf(problem, sizeof problem, "%s", text); }

void describeDestination() {
  if (queue[0])
    std::snprintf(destination, sizeof destination, "CUPS queue %s", queue);
  else if (wanted[0])
    std::snprintf(destination, sizeof destination, "CUPS queue %s", wanted);
  else
    std::snprintf(destination, sizeof destination, "the CUPS default destination");
}
}  // namespace

bool cupsIsSetting(const char* setting) {
  return setting && std::strncmp(setting, kPrefix, kPrefixLength) == 0;
}

void cupsUseSetting(const char* setting) {
  if (jobId > 0) return;
  const char* name = cupsIsSetting(setting) ? setting + kPrefixLength : "";
  std::snprintf(wanted, sizeof wanted, "%s", name);
  queue[0] = '\0';
  describeDestination();
}

const char* cupsDestination() {
  if (!destination[0]) describeDestination();
  return destination;
}
const char* cupsProblem() { return problem; }
const char* cupsQueue() { return queue; }
int cupsJobId() { return jobId; }

#ifndef PENDREL_WITH_CUPS

bool cupsSupported() { return false; }
bool cupsDefaultReachable() { return false; }

CupsStatus cupsWrite(const char*, const unsigned char*, std::size_t) {
  setProblem("this pendrel was built without CUPS support");
  return CupsStatus::Failed;
}

CupsStatus cupsFinish() { return CupsStatus::Done; }

#else

namespace {
// libcups is loaded when a CUPS destination is first needed: it brings some
// thirty libraries of its own, which would cost every run of every mode
// milliseconds of start-up and megabytes of memory.
#define QT_CUPS_FUNCTIONS(X)                                                                   \
  X(cupsServer) X(ippPort) X(cupsEncryption) X(cupsLastError) X(cupsLastErrorString)           \
  X(httpConnect2) X(httpClose) X(httpSetTimeout) X(httpStatus) X(cupsGetNamedDest)              \
  X(cupsFreeDests) X(cupsCopyDestInfo) X(cupsFreeDestInfo) X(cupsCreateDestJob)                 \
  X(cupsStartDestDocument) X(cupsWriteRequestData) X(cupsFinishDestDocument) X(cupsCancelDestJob)

struct Library {
#define QT_CUPS_MEMBER(name) decltype(&::name) name;
  QT_CUPS_FUNCTIONS(QT_CUPS_MEMBER)
#undef QT_CUPS_MEMBER
};
Library lib;
bool loadTried = false;
bool loaded = false;

bool load() {
  if (loadTried) return loaded;
  loadTried = true;
  void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::snprintf(problem, sizeof problem, "the CUPS library could not be loaded (%s)", dlerror());
    return false;
  }
#define QT_CUPS_LOAD(name)                                                                 \
  lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name));                   \
  if (!lib.name) {                                                                         \
    std::snprintf(problem, sizeof problem, "the CUPS library has no %s", #name);           \
    return false;                                                                          \
  }
  QT_CUPS_FUNCTIONS(QT_CUPS_LOAD)
#undef QT_CUPS_LOAD
  loaded = true;
  return true;
}

// A server that does not answer a connection within this is not there.
constexpr int kConnectMs = 2000;
// libcups waits in slices of this, so Ctrl-C is seen during them.
constexpr double kSliceSeconds = 0.25;

http_t* http = nullptr;
cups_dest_t* dest = nullptr;
cups_dinfo_t* info = nullptr;
bool documentOpen = false;  // the job exists and its document is not finished
bool defaultAsked = false;
bool defaultFound = false;
bool cleanupAdded = false;

int breakCheck(http_t*, void*) {
  termCheckBreak();
  return 1;  // keep waiting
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

void dropConnection() {
  if (http) lib.httpClose(http);
  http = nullptr;
}

void forgetDestination() {
  if (info) lib.cupsFreeDestInfo(info);
  info = nullptr;
  if (dest) lib.cupsFreeDests(1, dest);
  dest = nullptr;
}

// At the end of the program: a job whose document is still open was cut
// short, so it is cancelled over a connection of its own.
void closeAll() {
  if (documentOpen && dest) {
    dropConnection();
    http_t* c = lib.httpConnect2(lib.cupsServer(), lib.ippPort(), nullptr, AF_UNSPEC, lib.cupsEncryption(), 1,
                             kConnectMs, nullptr);
    if (c) {
      lib.cupsCancelDestJob(c, dest, jobId);
      lib.httpClose(c);
    }
    documentOpen = false;
  }
  forgetDestination();
  dropConnection();
}

void unreachable() {
  char server[300];
  serverLabel(server, sizeof server);
  std::snprintf(problem, sizeof problem, "no CUPS server answers at %s (%s)", server,
                lib.cupsLastErrorString());
}

// A refusal from the server, with its reason; or the server gone.
CupsStatus failure(const char* what) {
  if (lib.cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    unreachable();
    forgetDestination();
    dropConnection();
    return CupsStatus::Unreachable;
  }
  const char* reason = lib.cupsLastErrorString();
  int length = (int)std::strlen(reason);
  if (length > 0 && reason[length - 1] == '.') length--;  // the message adds its own
  std::snprintf(problem, sizeof problem, "%s%.*s", what, length, reason);
  return CupsStatus::Failed;
}

bool connect() {
  if (!cleanupAdded) {
    exitAddStep(closeAll);  // not from a signal handler: it talks to the server
    cleanupAdded = true;
  }
  if (http) return true;
  http = lib.httpConnect2(lib.cupsServer(), lib.ippPort(), nullptr, AF_UNSPEC, lib.cupsEncryption(), 1,
                      kConnectMs, nullptr);
  termCheckBreak();
  if (!http) {
    unreachable();
    return false;
  }
  lib.httpSetTimeout(http, kSliceSeconds, breakCheck, nullptr);
  return true;
}

// The destination, the job and its one document.
CupsStatus openJob(const char* name) {
  if (!load()) return CupsStatus::Failed;
  if (!connect()) return CupsStatus::Unreachable;
  if (!dest) {
    dest = lib.cupsGetNamedDest(http, wanted[0] ? wanted : nullptr, nullptr);
    termCheckBreak();
    if (!dest) return failure("");
  }
  std::snprintf(queue, sizeof queue, "%s", dest->name);
  describeDestination();
  if (!info) {
    info = lib.cupsCopyDestInfo(http, dest);
    termCheckBreak();
    if (!info) return failure("");
  }
  char title[256];
  jobTitle(name, title, sizeof title);
  int id = 0;
  ipp_status_t status = lib.cupsCreateDestJob(http, dest, info, &id, title, 0, nullptr);
  termCheckBreak();
  if (status > IPP_STATUS_OK_CONFLICTING || id <= 0) return failure("the job was refused: ");
  jobId = id;
  documentOpen = true;
  if (lib.cupsStartDestDocument(http, dest, info, jobId, title, CUPS_FORMAT_RAW, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    termCheckBreak();
    // The job exists now: waiting for the server would make a second one.
    CupsStatus s = failure("the job was refused: ");
    return s == CupsStatus::Unreachable ? CupsStatus::Failed : s;
  }
  return CupsStatus::Done;
}
}  // namespace

bool cupsSupported() { return true; }

bool cupsDefaultReachable() {
  if (defaultAsked) return defaultFound;
  defaultAsked = true;
  if (!load() || !connect()) return false;
  dest = lib.cupsGetNamedDest(http, nullptr, nullptr);
  termCheckBreak();
  defaultFound = dest != nullptr;
  if (defaultFound) {
    wanted[0] = '\0';
    std::snprintf(queue, sizeof queue, "%s", dest->name);
    describeDestination();
  } else {
    dropConnection();
  }
  return defaultFound;
}

CupsStatus cupsWrite(const char* title, const unsigned char* bytes, std::size_t n) {
  if (jobId == 0) {
    CupsStatus s = openJob(title);
    if (s != CupsStatus::Done) return s;
  }
  if (!documentOpen) {
    setProblem("the job is already finished");
    return CupsStatus::Failed;
  }
  if (n == 0) return CupsStatus::Done;
  http_status_t status = lib.cupsWriteRequestData(http, (const char*)bytes, n);
  termCheckBreak();
  if (status != HTTP_STATUS_CONTINUE) {
    char server[300];
    serverLabel(server, sizeof server);
    std::snprintf(problem, sizeof problem, "the connection to the CUPS server %s broke: %s",
                  server, lib.httpStatus(status));
    return CupsStatus::Failed;
  }
  return CupsStatus::Done;
}

CupsStatus cupsFinish() {
  if (!documentOpen) return CupsStatus::Done;
  ipp_status_t status = lib.cupsFinishDestDocument(http, dest, info);
  termCheckBreak();
  if (status > IPP_STATUS_OK_CONFLICTING) {
    CupsStatus s = failure("the job was not completed: ");
    return s == CupsStatus::Unreachable ? CupsStatus::Failed : s;
  }
  documentOpen = false;
  closeAll();
  return CupsStatus::Done;
}

#endif
