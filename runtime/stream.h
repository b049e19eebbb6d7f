// Buffered byte streams over stdio with one byte of push-back, and the
// registry that lets programExit write out and close whatever is open.
// Reading is always byte for byte. A stream opened for text output turns
// each line feed into CR LF, except one that directly follows a CR.
#pragma once

#include <cstddef>
#include <cstdio>

struct Stream;

// Opens a file by name. mode is "r", "w", "r+" or "w+" (always binary);
// textOut selects the CR LF translation of written line feeds. A directory
// never opens. Gives nullptr on failure, and when the table of open streams
// is full.
Stream* streamOpen(const char* name, const char* mode, bool textOut = false);

// Takes over an already open FILE (tests use fmemopen and open_memstream).
Stream* streamAdopt(std::FILE* fp, const char* name, bool textOut = false);

int streamGetc(Stream* s);  // 0..255, or -1 at the end of the input
void streamUngetc(Stream* s, int c);  // does nothing for -1
void streamPutc(Stream* s, int c);    // writes the low 8 bits
void streamPuts(Stream* s, const char* text);
bool streamSeek(Stream* s, long offset);  // absolute offset from the start
bool streamFailed(const Stream* s);       // a write or seek has failed
const char* streamName(const Stream* s);

// Writes out and closes; false when anything written was lost.
bool streamClose(Stream* s);
void streamCloseAll();
