// The list mode of pendrel on printer devices that are read as fast as the
// bytes come, against the same listing into the capture file: a FIFO as
// the parallel printer and a pseudo-terminal as the serial one. A round is
// a batch of runs on each connection, so all see the same machine; the
// figure for a device is the median over the rounds of each round's ratio
// to the capture file. Exits 1 when a ratio is above the target.
//
//     bench_devices PENDREL [ROUNDS [RUNS_PER_ROUND]]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/largest.h"
#include "runtime/exit.h"
#include "runtime/term.h"

namespace {
constexpr double kTarget = 1.5;

long long nowMicros() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

// A connection: the profile's port word, and the variable that points the
// port at the device.
struct Connection {
  const char* name;
  const char* port;
  std::string variable;
  std::string device;
  std::string dir;
  std::vector<long long> micros;
  std::vector<double> ratios;
};

// One run of pendrel l list in dir, in microseconds; -1 when it failed.
long long runOnce(const std::string& pendrel, const Connection& c) {
  long long start = nowMicros();
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(c.dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    if (!c.variable.empty()) setenv(c.variable.c_str(), c.device.c_str(), 1);
    execl(pendrel.c_str(), "pendrel", "l", "list", (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  long long elapsed = nowMicros() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// Reads fd until stop is set; counts the bytes.
void drain(int fd, const std::atomic<bool>* stop, std::atomic<long long>* bytes) {
  char buf[1 << 16];
  while (!*stop) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) *bytes += n;
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_devices PENDREL [ROUNDS [RUNS_PER_ROUND]]\n");
    return 2;
  }
  char here[4096];
  std::string pendrel = argv[1];
  if (pendrel[0] != '/' && getcwd(here, sizeof here)) pendrel = std::string(here) + "/" + pendrel;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
  int batch = argc > 3 ? std::atoi(argv[3]) : 10;
  if (access(pendrel.c_str(), X_OK) != 0 || rounds < 1 || batch < 1) {
    std::fprintf(stderr, "bench_devices: %s is no program, or the counts are wrong\n", argv[1]);
    return 2;
  }

  char base[] = "/tmp/pendrel-devices-XXXXXX";
  if (!mkdtemp(base)) {
    std::perror("bench_devices: temporary directory");
    return 1;
  }
  std::string dir = base;
  std::string prf = largestPrf("bench_devices");

  // The FIFO is held open for reading and writing here, so that every run
  // finds a reader and the reader never sees an end between runs.
  std::string fifo = dir + "/lp";
  int fifoFd = -1;
  if (mkfifo(fifo.c_str(), 0600) != 0 || (fifoFd = open(fifo.c_str(), O_RDWR)) < 0) {
    std::perror("bench_devices: FIFO");
    return 1;
  }
  // The slave side of the pseudo-terminal stays open here too, so that the
  // master never reads a hang-up when a run closes it.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("bench_devices: pseudo-terminal");
    return 1;
  }
  std::string slave = ptsname(master);
  int slaveFd = open(slave.c_str(), O_RDWR | O_NOCTTY);
  if (slaveFd < 0) {
    std::perror(slave.c_str());
    return 1;
  }

  Connection connections[] = {
      {"capture file", "file", "", "", "", {}, {}},
      {"FIFO (lpt1)", "lpt1", "PENDREL_LPT1", fifo, "", {}, {}},
      {"pty (com1)", "com1", "PENDREL_COM1", slave, "", {}, {}},
  };
  for (Connection& c : connections) {
    c.dir = dir + "/" + c.port;
    std::string profile = std::string("printer: laserjetii ") + c.port +
                          ", 2: 80, 3: 24, 4: 8, backspace: 8 32 8; "
                          "fontdir: ./, portrait: l.prf, landscape: w.prf\n";
    if (mkdir(c.dir.c_str(), 0700) != 0 || !writeWholeFile(c.dir + "/quiltype.pro", profile) ||
        !writeWholeFile(c.dir + "/l.prf", prf)) {
      std::perror(c.dir.c_str());
      return 1;
    }
  }

  std::atomic<bool> stop{false};
  std::atomic<long long> fifoBytes{0}, ptyBytes{0};
  std::thread fifoReader(drain, fifoFd, &stop, &fifoBytes);
  std::thread ptyReader(drain, master, &stop, &ptyBytes);

  bool failed = false;
  for (int r = 0; r < rounds && !failed; r++) {
    long long total[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !failed; i++) {
      for (int k = 0; k < batch; k++) {
        long long us = runOnce(pendrel, connections[i]);
        if (us < 0) {
          std::fprintf(stderr, "bench_devices: the run on the %s failed\n", connections[i].name);
          failed = true;
          break;
        }
        connections[i].micros.push_back(us);
        total[i] += us;
      }
    }
    if (failed) break;
    for (int i = 0; i < 3; i++) connections[i].ratios.push_back((double)total[i] / total[0]);
  }

  // Wakes the readers: one byte each, then their descriptors go.
  stop = true;
  char wake = 0;
  if (write(fifoFd, &wake, 1) < 0 || write(slaveFd, &wake, 1) < 0) std::perror("bench_devices");
  fifoReader.join();
  ptyReader.join();
  close(slaveFd);
  close(master);
  close(fifoFd);
  std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "bench_devices: %s is left\n", base);
  if (failed) return 1;

  std::printf("largest.prf %zu bytes; %d rounds of %d runs; the devices took %lld and %lld bytes\n\n",
              prf.size(), rounds, batch, fifoBytes.load(), ptyBytes.load());
  std::printf("%-14s %12s %8s\n", "connection", "median us", "ratio");
  int missed = 0;
  for (Connection& c : connections) {
    std::vector<double> us(c.micros.begin(), c.micros.end());
    double ratio = median(c.ratios);
    bool over = ratio > kTarget;
    missed |= over;
    std::printf("%-14s %12.0f %8.2f  %s\n", c.name, median(us), ratio,
                &c == &connections[0] ? "" : over ? "MISSED (> 1.5)" : "ok");
  }
  return missed;
}
