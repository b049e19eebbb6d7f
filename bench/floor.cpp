// The floor of compare.sh: the least a run of pendrel does with its files,
// and no more. It reads the input whole with read() into fresh memory,
// makes a result of the given size in fresh memory (bytes of the input,
// over and over), and writes it to the output in one go: the input read
// once and the result built whole before it is written, as pendrel does
// them, without any of the work in between.
//
//     bench_floor INPUT OUTPUT SIZE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor INPUT OUTPUT SIZE\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || st.st_size <= 0) return 1;
  std::size_t size = (std::size_t)st.st_size;
  unsigned char* input = (unsigned char*)std::malloc(size + 1);
  std::size_t got = 0;
  for (ssize_t n; input && (n = read(in, input + got, size + 1 - got)) > 0;) got += (std::size_t)n;
  close(in);
  std::size_t n = (std::size_t)std::strtoul(argv[3], nullptr, 10);
  unsigned char* result = (unsigned char*)std::malloc(n + 1);
  if (!input || !result || got == 0) return 1;
  for (std::size_t i = 0; i < n; i++) result[i] = input[i % got];
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::size_t put = 0;
  for (ssize_t w; out >= 0 && put < n && (w = write(out, result + put, n - put)) > 0;)
    put += (std::size_t)w;
  return out >= 0 && put == n && close(out) == 0 ? 0 : 1;
}
