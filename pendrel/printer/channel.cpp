#include "pendrel/printer/channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/printer/cups_printer.h"
#include "pendrel/printer/device.h"
#include "runtime/line_ends.h"
#include "runtime/replace.h"
#include "runtime/wait.h"

namespace {
// Room for a full file name: the listing's first line carries one.
constexpr int kFormatBytes = 136 + kNameCapacity;

bool onPort(const Printer* p) {
  return p->port.kind == PortKind::kParallel || p->port.kind == PortKind::kSerial;
}

DeviceKind kind(const Printer* p) {
  switch (p->port.kind) {
    case PortKind::kParallel: return DeviceKind::Parallel;
    case PortKind::kSerial: return DeviceKind::Serial;
    default: return DeviceKind::Standard;
  }
}

int unit(const Printer* p) { return onPort(p) ? p->port.unit : 0; }

// A cups: setting sends the job to CUPS; so does the standard printer
// device while PENDREL_PRN is unset and the spooler has a default
// destination.
bool viaCups(Printer* p) {
  if (p->route == PrRoute::kUndecided) {
    const char* setting = deviceTarget(kind(p), unit(p));
    if (kind(p) == DeviceKind::Standard && !std::getenv("PENDREL_PRN") &&
        cupsDefaultReachable(p->limits)) {
      p->route = PrRoute::kCups;
    } else if (cupsIsSetting(setting)) {
      cupsUseSetting(setting);
      p->route = PrRoute::kCups;
    } else {
      p->route = PrRoute::kDevice;
    }
  }
  return p->route == PrRoute::kCups;
}

// giveUpAt: the bound of the not-ready wait the write is a try of, -1: none.
DeviceStatus connectionWrite(Printer* p, const unsigned char* bytes, std::size_t n,
                             std::size_t* taken, long giveUpAt) {
  if (!viaCups(p)) return deviceWrite(kind(p), unit(p), bytes, n, taken, p->limits, giveUpAt);
  *taken = 0;
  switch (cupsWrite(p->jobName, bytes, n, p->limits, giveUpAt)) {
    case CupsStatus::Done: *taken = n; return DeviceStatus::Accepted;
    case CupsStatus::Unreachable: return DeviceStatus::NotReady;
    default: return cupsSupported() ? DeviceStatus::Lost : DeviceStatus::BadSetting;
  }
}

DeviceStatus connectionFinish(Printer* p) {
  if (p->route != PrRoute::kCups) return deviceFinish(kind(p), unit(p), p->limits);
  if (cupsFinish(p->limits) != CupsStatus::Done) return DeviceStatus::Lost;
  if (cupsJobId() > 0)
    consolePrintf("CUPS queue %s took the listing as job %d.\n", cupsQueue(), cupsJobId());
  return DeviceStatus::Accepted;
}

// A setting that cannot work is shown as it was written.
const char* connectionTarget(const Printer* p) {
  if (p->route == PrRoute::kCups && cupsSupported()) return cupsDestination();
  return deviceTarget(kind(p), unit(p));
}

const char* connectionProblem(const Printer* p) {
  return p->route == PrRoute::kCups ? cupsProblem() : deviceProblem(kind(p), unit(p));
}

// The ends that no waiting mends: false after saying so.
bool mendable(const Printer* p, DeviceStatus status) {
  if (status == DeviceStatus::BadSetting) {
    consolePrintf("\nThe printer setting %s=\"%s\" can never work: %s.\n",
                  deviceVariable(kind(p), unit(p)), connectionTarget(p), connectionProblem(p));
    return false;
  }
  if (status == DeviceStatus::Lost) {
    consolePrintf("\nPrinting on %s failed: %s.\n", connectionTarget(p), connectionProblem(p));
    return false;
  }
  if (status == DeviceStatus::NotReady && kind(p) == DeviceKind::Standard &&
      p->route != PrRoute::kCups) {
    // The standard printer device reports no status; a failure there
    // would lose the rest of the listing silently.
    consolePrintf("\nCan't print on the printer device %s: %s.\n", connectionTarget(p),
                  connectionProblem(p));
    return false;
  }
  return true;
}

// "The printer on parallel port LPT1", "The standard printer".
void describePrinter(const Printer* p, char* out, std::size_t capacity) {
  if (onPort(p))
    std::snprintf(out, capacity, "The printer on %s%d",
                  kind(p) == DeviceKind::Parallel ? "parallel port LPT" : "serial port COM",
                  unit(p) + 1);
  else
    std::snprintf(out, capacity, "The standard printer");
}

// The end of a not-ready wait that nobody may be there to break off.
bool giveUp(const Printer* p) {
  char printer[64], limit[32];
  describePrinter(p, printer, sizeof printer);
  describeLimit(p->limits.waitMs, limit, sizeof limit);
  consolePrintf("\n%s (%s) is still not ready after %s: printing is abandoned.\n", printer,
                connectionTarget(p), limit);
  return false;
}

// The pause of the dialogue; where the wait's bound comes first, the wait
// ends there, with no try after it: false.
bool pauseWithin(const Printer* p, int ms, long giveUpAt) {
  if (giveUpAt >= 0) {
    long left = giveUpAt - waitClockMs();
    if (left <= ms) {
      if (left > 0) waitPause((int)left);
      return giveUp(p);
    }
  }
  waitPause(ms);
  return true;
}

// The not-ready dialogue for a block that made no progress; true once some
// of it has gone, with the count in *taken.
bool waitReady(Printer* p, const unsigned char* bytes, std::size_t n, std::size_t* taken) {
  // The bound counts from the first "not ready", and each try ends by it.
  const long giveUpAt = p->limits.waitMs > 0 ? waitClockMs() + p->limits.waitMs : -1;
  char printer[64];
  describePrinter(p, printer, sizeof printer);
  consolePrintf("\n%s is not ready.\n", printer);
  consolePrintf("Device %s: %s.\n", connectionTarget(p), connectionProblem(p));
  consolePrintf("Printing will continue automatically when it is ready.\n");
  consolePrintf("Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n");
  if (!pauseWithin(p, p->limits.pauseMs, giveUpAt)) return false;
  for (;;) {
    *taken = 0;
    DeviceStatus status = connectionWrite(p, bytes, n, taken, giveUpAt);
    if (!mendable(p, status)) return false;
    if (*taken > 0 || status == DeviceStatus::Accepted) {
      consolePrintf("Resuming printing.\n");
      return true;
    }
    if (!pauseWithin(p, p->limits.retryMs, giveUpAt)) return false;
  }
}

bool sendBlock(Printer* p, const unsigned char* block, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    std::size_t taken = 0;
    DeviceStatus status = connectionWrite(p, block + done, length - done, &taken, -1);
    done += taken;
    if (status == DeviceStatus::Accepted) continue;
    if (!mendable(p, status)) return false;
    if (taken == 0) {
      if (!waitReady(p, block + done, length - done, &taken)) return false;
      done += taken;
    }
  }
  return true;
}

// The job into the capture file: a regular file gets it whole, so that two
// listings in one directory leave one of their jobs, not a mix. False,
// with errno set, when it did not arrive.
bool writeCapture(Printer* p) {
  if (p->capture < 0) {
    FileTarget target;
    if (!targetPrepare(&target, kPrCaptureName)) return false;
    target.lock = consoleLockWait(kPrCaptureName, p->limits.waitMs);
    return targetWrite(&target, p->job.data, p->job.size);
  }
  bool written = waitWriteAll(p->capture, p->job.data, p->job.size, true);
  int error = errno;
  if (close(p->capture) != 0 && written) {
    written = false;
    error = errno;
  }
  p->capture = -1;
  errno = error;
  return written;
}

bool deliverToCapture(Printer* p) {
  if (!p->captureMade) return true;
  // A loss there is a listing that was not made.
  p->captureMade = false;
  if (writeCapture(p)) return true;
  int error = errno;
  consolePrintf("Can't write to the capture file '%s' (%s).\n", kPrCaptureName,
                error == EWOULDBLOCK ? "another run is still writing it" : std::strerror(error));
  return false;
}

bool deliverToDevice(Printer* p) {
  const Bytes& job = p->job;
  if (!viaCups(p)) deviceStartJob(kind(p), unit(p), job.size);
  for (std::size_t at = 0; at < job.size; at += kPrBlockBytes) {
    std::size_t left = job.size - at;
    if (!sendBlock(p, job.data + at, left < kPrBlockBytes ? left : kPrBlockBytes)) return false;
  }
  return mendable(p, connectionFinish(p));
}

}  // namespace

void prStart(Printer* p, const Settings& settings) {
  *p = Printer();
  p->port = settings.port;
  p->kind = settings.printer;
  p->limits = settings.limits;
}

void prSetJobName(Printer* p, const char* name) { p->jobName = name; }

bool prOpenCapture(Printer* p) {
  int fd = open(kPrCaptureName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    int error = errno;
    if (fd >= 0) close(fd);
    consolePrintf("Can't create the capture file '%s' (%s).\n", kPrCaptureName,
                  std::strerror(error));
    return false;
  }
  if (p->capture >= 0) close(p->capture);
  p->capture = -1;
  p->captureMade = true;
  if (!S_ISREG(st.st_mode))
    p->capture = fd;
  else
    close(fd);  // written whole at the end, beside it first
  return true;
}

bool prExpectJob(Printer* p, std::size_t n) {
  if (p->job.size < n && !bytesReserve(&p->job, n - p->job.size)) p->failure = PrFailure::kNoRoom;
  return prJobWhole(p);
}

bool prJobRoom(Printer* p, std::size_t n) {
  if (p->failure != PrFailure::kNone) return false;
  if (p->port.kind == PortKind::kCapture && !p->captureMade) {
    p->failure = PrFailure::kNoCapture;
    return false;
  }
  if (bytesReserve(&p->job, n)) return true;
  p->failure = PrFailure::kNoRoom;
  return false;
}

void prPutc(Printer* p, int byte) {
  unsigned char b = (unsigned char)byte;
  prWrite(p, &b, 1);
}

void prPuts(Printer* p, const char* text) {
  std::size_t n = std::strlen(text);
  if (!prJobRoom(p, 2 * n)) return;
  bool afterCr = false;
  p->job.size += putCrLf(p->job.data + p->job.size, text, n, LineFeeds::kEvery, &afterCr);
}

void prPrintf(Printer* p, const char* format, ...) {
  char buf[kFormatBytes];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  prPuts(p, buf);
}

void prNoRoom(Printer* p) {
  if (p->failure == PrFailure::kNone) p->failure = PrFailure::kNoRoom;
}

bool prJobWhole(Printer* p) {
  if (p->failure == PrFailure::kNone) return true;
  if (!p->failureSaid) {
    if (p->failure == PrFailure::kNoRoom)
      consolePrintf("\nPrint Job: No more room in memory\n");
    else
      consolePrintf("\nThe capture file is not open: nothing can be printed.\n");
    p->failureSaid = true;
  }
  return false;
}

bool prFinish(Printer* p) {
  if (!prJobWhole(p)) return false;
  bool delivered = p->port.kind == PortKind::kCapture ? deliverToCapture(p) : deliverToDevice(p);
  p->job.size = 0;
  return delivered;
}

void prTakeJob(Printer* p, Bytes* into) {
  bytesFree(into);
  *into = p->job;
  p->job = Bytes();
}
