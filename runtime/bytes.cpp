#include "runtime/bytes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/signals.h"

namespace {
constexpr int kMaxMappings = 4;

// A mapped file, with a descriptor of its own for the check that it has
// not changed. The signal handler reads start and length and sets cut.
struct Mapping {
  volatile sig_atomic_t inUse;
  unsigned char* start;
  std::size_t length;
  int fd;
  struct stat seen;
  volatile sig_atomic_t cut;
};
Mapping mappings[kMaxMappings];
bool handlerSet;
std::uintptr_t pageMask;

// A file cut short while it is mapped makes each access past its new end a
// SIGBUS. Zero pages over the rest of the mapping let the run go on to the
// check that reports the change; any other SIGBUS ends the program as a
// fatal signal does.
void onBusError(int sig, siginfo_t* info, void*) {
  std::uintptr_t at = (std::uintptr_t)info->si_addr;
  for (Mapping& m : mappings) {
    std::uintptr_t start = (std::uintptr_t)m.start;
    if (!m.inUse || at < start || at >= start + m.length) continue;
    std::uintptr_t page = at & ~pageMask;
    if (mmap((void*)page, start + m.length - page, PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      m.cut = 1;
      return;
    }
  }
  signalsRunCleanups();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
}  // namespace

bool bytesReserve(Bytes* b, std::size_t more) {
  if (b->capacity - b->size >= more) return true;
  if (b->mapping >= 0) return false;
  std::size_t want = b->capacity < 4096 ? 4096 : b->capacity;
  while (want - b->size < more) {
    if (want > (std::size_t)-1 / 2) return false;
    want *= 2;
  }
  void* grown = std::realloc(b->data, want);
  if (!grown) return false;
  b->data = (unsigned char*)grown;
  b->capacity = want;
  return true;
}

bool bytesMapFile(Bytes* b, int fd, const struct stat& st) {
  std::size_t size = (std::size_t)st.st_size;
  int slot = 0;
  while (slot < kMaxMappings && mappings[slot].inUse) slot++;
  if (slot == kMaxMappings || size == 0) return false;
  Mapping& m = mappings[slot];
  m.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (m.fd < 0) return false;
  m.seen = st;
  if (!handlerSet) {
    pageMask = (std::uintptr_t)sysconf(_SC_PAGESIZE) - 1;
    struct sigaction sa = {};
    sa.sa_sigaction = onBusError;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGBUS, &sa, nullptr) != 0) {
      close(m.fd);
      return false;
    }
    handlerSet = true;
  }
  // Every page at once: one call instead of a fault for each.
  void* start = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, m.fd, 0);
  if (start == MAP_FAILED) {
    close(m.fd);
    return false;
  }
  bytesFree(b);
  m.start = (unsigned char*)start;
  m.length = size;
  m.cut = 0;
  m.inUse = 1;
  b->data = m.start;
  b->size = b->capacity = size;
  b->mapping = slot;
  return true;
}

bool bytesChanged(const Bytes* b) {
  if (b->mapping < 0) return false;
  const Mapping& m = mappings[b->mapping];
  struct stat now;
  return m.cut || fstat(m.fd, &now) != 0 || !sameFile(now, m.seen);
}

bool bytesMapsUnchanged(const Bytes* b, const struct stat& st) {
  if (b->mapping < 0) return false;
  const Mapping& m = mappings[b->mapping];
  return !m.cut && st.st_dev == m.seen.st_dev && st.st_ino == m.seen.st_ino && sameFile(st, m.seen);
}

void bytesFree(Bytes* b) {
  if (b->mapping >= 0) {
    Mapping& m = mappings[b->mapping];
    m.inUse = 0;
    munmap(m.start, m.length);
    close(m.fd);
  } else {
    std::free(b->data);
  }
  *b = Bytes();
}
