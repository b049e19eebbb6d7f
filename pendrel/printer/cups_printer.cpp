#include "pendrel/printer/cups_printer.h"

#include <cstdio>
#include <cstring>

#ifdef PENDREL_WITH_CUPS
#include <cups/cups.h>
#include <dlfcn.h>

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
#endif
};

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

// libcups waits in slices of this, so Ctrl-C is seen during them.
constexpr double kSliceSeconds = 0.25;

int breakCheck(http_t*, void*) {
  waitCheckSignals();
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

// A server that does not answer within the CUPS connection limit is not
// there.
http_t* connectServer() {
  return lib.httpConnect2(lib.cupsServer(), lib.ippPort(), nullptr, AF_UNSPEC,
                          lib.cupsEncryption(), 1, timeLimits.cupsConnectMs, nullptr);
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
// short, so it is cancelled over a connection of its own.
void closeAll() {
  if (job.documentOpen && job.dest) {
    dropConnection();
    http_t* c = connectServer();
    if (c) {
      lib.cupsCancelDestJob(c, job.dest, job.id);
      lib.httpClose(c);
    }
    job.documentOpen = false;
  }
  forgetDestination();
  dropConnection();
}

void unreachable() {
  char server[300];
  serverLabel(server, sizeof server);
  std::snprintf(job.problem, sizeof job.problem, "no CUPS server answers at %s (%s)", server,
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
  std::snprintf(job.problem, sizeof job.problem, "%s%.*s", what, length, reason);
  return CupsStatus::Failed;
}

bool connect() {
  if (!job.cleanupAdded) {
    exitAddStep(closeAll);  // not from a signal handler: it talks to the server
    job.cleanupAdded = true;
  }
  if (job.http) return true;
  job.http = connectServer();
  waitCheckSignals();
  if (!job.http) {
    unreachable();
    return false;
  }
  lib.httpSetTimeout(job.http, kSliceSeconds, breakCheck, nullptr);
  return true;
}

// The destination, the job and its one document.
CupsStatus openJob(const char* name) {
  if (!load()) return CupsStatus::Failed;
  if (!connect()) return CupsStatus::Unreachable;
  if (!job.dest) {
    job.dest = lib.cupsGetNamedDest(job.http, job.wanted[0] ? job.wanted : nullptr, nullptr);
    waitCheckSignals();
    if (!job.dest) return failure("");
  }
  std::snprintf(job.queue, sizeof job.queue, "%s", job.dest->name);
  describeDestination();
  if (!job.info) {
    job.info = lib.cupsCopyDestInfo(job.http, job.dest);
    waitCheckSignals();
    if (!job.info) return failure("");
  }
  char title[256];
  jobTitle(name, title, sizeof title);
  int id = 0;
  ipp_status_t status = lib.cupsCreateDestJob(job.http, job.dest, job.info, &id, title, 0, nullptr);
  waitCheckSignals();
  if (status > IPP_STATUS_OK_CONFLICTING || id <= 0) return failure("the job was refused: ");
  job.id = id;
  job.documentOpen = true;
  if (lib.cupsStartDestDocument(job.http, job.dest, job.info, job.id, title, CUPS_FORMAT_RAW, 0,
                                nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    waitCheckSignals();
    // The job exists now: waiting for the server would make a second one.
    CupsStatus s = failure("the job was refused: ");
    return s == CupsStatus::Unreachable ? CupsStatus::Failed : s;
  }
  return CupsStatus::Done;
}
}  // namespace

bool cupsSupported() { return true; }

bool cupsDefaultReachable() {
  if (job.defaultAsked) return job.defaultFound;
  job.defaultAsked = true;
  if (!load() || !connect()) return false;
  job.dest = lib.cupsGetNamedDest(job.http, nullptr, nullptr);
  waitCheckSignals();
  job.defaultFound = job.dest != nullptr;
  if (job.defaultFound) {
    job.wanted[0] = '\0';
    std::snprintf(job.queue, sizeof job.queue, "%s", job.dest->name);
    describeDestination();
  } else {
    dropConnection();
  }
  return job.defaultFound;
}

CupsStatus cupsWrite(const char* title, const unsigned char* bytes, std::size_t n) {
  if (job.id == 0) {
    CupsStatus s = openJob(title);
    if (s != CupsStatus::Done) return s;
  }
  if (!job.documentOpen) {
    setProblem("the job is already finished");
    return CupsStatus::Failed;
  }
  if (n == 0) return CupsStatus::Done;
  http_status_t status = lib.cupsWriteRequestData(job.http, (const char*)bytes, n);
  waitCheckSignals();
  if (status != HTTP_STATUS_CONTINUE) {
    char server[300];
    serverLabel(server, sizeof server);
    std::snprintf(job.problem, sizeof job.problem, "the connection to the CUPS server %s broke: %s",
                  server, lib.httpStatus(status));
    return CupsStatus::Failed;
  }
  return CupsStatus::Done;
}

CupsStatus cupsFinish() {
  if (!job.documentOpen) return CupsStatus::Done;
  ipp_status_t status = lib.cupsFinishDestDocument(job.http, job.dest, job.info);
  waitCheckSignals();
  if (status > IPP_STATUS_OK_CONFLICTING) {
    CupsStatus s = failure("the job was not completed: ");
    return s == CupsStatus::Unreachable ? CupsStatus::Failed : s;
  }
  job.documentOpen = false;
  closeAll();
  return CupsStatus::Done;
}

#endif
