/*
 * Copies bytes in whole runs between line feeds, leaving each feed itself to putLineEnd.
 */
#include "runtime/line_ends.h"

#include <cstring>

std::size_t putCrLf(unsigned char* out, const void* in, std::size_t n, LineFeeds which,
                    bool* afterCr) {
  const unsigned char* p = (const unsigned char*)in;
  const unsigned char* end = p + n;
  unsigned char* q = out;
  while (p < end) {
    // A run without a line feed goes as it is.
    const unsigned char* lf = (const unsigned char*)std::memchr(p, '\n', (std::size_t)(end - p));
    const unsigned char* stop = lf ? lf : end;
    std::memcpy(q, p, (std::size_t)(stop - p));
    q += stop - p;
    // An empty run has no byte of its own to look at, so the carried flag decides: under
    // kNotAfterCr, "a\r" and then "\n" in a second call give "a\r\n".
    bool crBefore = stop > p ? stop[-1] == '\r' : *afterCr;
    if (!lf) {
      *afterCr = crBefore;
      break;
    }
    q += putLineEnd(q, which, crBefore);
    *afterCr = false;
    p = lf + 1;
  }
  return (std::size_t)(q - out);
}
