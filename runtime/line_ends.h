// Line ends as the console, the printer channel and the description text
// write them: a line feed goes out as CR LF. The console and the printer
// put a CR before every LF; the text stream takes an LF that directly
// follows a CR as it stands, so that a CR LF pair stays one line end.
#pragma once

#include <cstddef>

enum class LineFeeds {
  kEvery,       // console, printer
  kNotAfterCr,  // the PRT text stream
};

// The line end that `which` writes at out (room for 2) for a line feed,
// after a CR when afterCr is set: CR LF, or the LF alone. Returns the
// bytes written.
inline std::size_t putLineEnd(unsigned char* out, LineFeeds which, bool afterCr) {
  std::size_t n = 0;
  if (which == LineFeeds::kEvery || !afterCr) out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

// Copies the n bytes at in to out, which has room for 2n, with a CR before
// each LF as `which` says. *afterCr tells whether the byte before them was
// a CR, and is left telling it of the last byte. Returns the bytes written.
std::size_t putCrLf(unsigned char* out, const void* in, std::size_t n, LineFeeds which,
                    bool* afterCr);
