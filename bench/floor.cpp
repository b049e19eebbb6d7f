// The floor of compare.sh: what a run of pendrel does with its files, and
// nothing else. It reads the input whole with read() into fresh memory,
// makes a result of the given size in fresh memory, touching one byte in
// each 4 KiB page (as a result built whole touches every page) and no
// more, and writes it with one write() into a temporary file beside the
// output, which it fsyncs and renames over the output, as pendrel replaces
// a file. Nothing is done per byte. It is linked as pendrel is, so that
// starting it costs what starting pendrel does.
//
//     bench_floor INPUT OUTPUT SIZE
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor INPUT OUTPUT SIZE\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || st.st_size <= 0) return 1;
  std::size_t size = (std::size_t)st.st_size;
  char* input = (char*)std::malloc(size + 1);
  std::size_t got = 0;
  for (ssize_t n; input && (n = read(in, input + got, size + 1 - got)) > 0;) got += (std::size_t)n;
  close(in);
  std::size_t n = (std::size_t)std::strtoul(argv[3], nullptr, 10);
  char* result = (char*)std::malloc(n + 1);
  if (!input || !result || got == 0) return 1;
  for (std::size_t page = 0; page < n; page += 4096) result[page] = input[page % got];

  const char* output = argv[2];
  const char* name = std::strrchr(output, '/');
  int dir = name ? (int)(name + 1 - output) : 0;
  char temp[PATH_MAX];
  if (std::snprintf(temp, sizeof temp, "%.*s.%s.XXXXXX", dir, output, output + dir) >=
      (int)sizeof temp)
    return 1;
  int out = mkostemp(temp, O_CLOEXEC);
  if (out < 0) return 1;
  bool ok = write(out, result, n) == (ssize_t)n && fsync(out) == 0;
  ok = close(out) == 0 && ok && rename(temp, output) == 0;
  if (!ok) unlink(temp);
  return ok ? 0 : 1;
}
