// The stopwatch of compare.sh: runs a program a number of times and prints,
// for each run, its wall-clock time in microseconds and its peak memory (max
// RSS) in KiB. Before each run, outside the timed span, it removes a file
// (the output, since pendrel asks before it overwrites). Standard input is
// /dev/null; standard output goes to a file or to /dev/null. A run must end
// with the status given (0 unless told), else the stopwatch fails.
//
//     bench_stopwatch [--status=N] RUNS REMOVE|- STDOUT|- PROGRAM [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
long long nowMicros() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}
}  // namespace

int main(int argc, char** argv) {
  int expected = 0;
  if (argc > 1 && std::strncmp(argv[1], "--status=", 9) == 0) {
    expected = std::atoi(argv[1] + 9);
    argv++;
    argc--;
  }
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: bench_stopwatch [--status=N] RUNS REMOVE|- STDOUT|- PROGRAM [ARG...]\n");
    return 2;
  }
  int runs = std::atoi(argv[1]);
  const char* remove = std::strcmp(argv[2], "-") ? argv[2] : nullptr;
  const char* out = std::strcmp(argv[3], "-") ? argv[3] : "/dev/null";
  for (int i = 0; i < runs; i++) {
    if (remove) unlink(remove);
    long long start = nowMicros();
    pid_t pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY);
      int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || fd < 0) _exit(126);
      dup2(in, 0);
      dup2(fd, 1);
      execv(argv[4], argv + 4);
      _exit(127);
    }
    int status = 0;
    struct rusage use;
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid) {
      std::perror("bench_stopwatch");
      return 1;
    }
    long long elapsed = nowMicros() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
      std::fprintf(stderr, "bench_stopwatch: %s failed (status %d)\n", argv[4], status);
      return 1;
    }
    std::printf("%lld %ld\n", elapsed, use.ru_maxrss);
  }
  return 0;
}
