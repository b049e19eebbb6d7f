// Buffered byte streams with one byte of push-back; programExit writes out
// and closes whatever is still open. Reading is always byte for byte. A
// stream opened for text output turns each line feed into CR LF, except one
// that directly follows a CR.
//
// The buffer is the stream's own, so the byte operations are a compare and
// a copy on their common path; files go through read/write/lseek, adopted
// stdio streams (memory streams in tests) through fread/fwrite/fseek.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

#include "runtime/bytes.h"

constexpr std::size_t kStreamBufferBytes = 16384;

struct Stream {
  // The buffer holds either bytes read ahead (readPos..readEnd) or bytes
  // waiting to be written (0..writePos, with writeEnd the room), never both.
  unsigned char* buffer;
  std::size_t readPos, readEnd;
  std::size_t writePos, writeEnd;
  int pushedBack;  // a byte pushed back where the buffer had no room, or -1
  bool atEnd;      // the end of the input has been read
  bool textOut;
  bool lastWasCR;
  bool failed;     // a write or seek has failed
  int readError;   // errno of a read that failed (the input then ends), or 0
  int fd;          // -1 for an adopted stdio stream
  bool mayWait;    // not a regular file: a transfer can wait, breakably
  bool infoKnown;  // info holds the fstat of the open
  struct stat info;
  std::FILE* fp;
  char name[64];   // for messages only; long names are cut
};

// Opens a file by name. mode is "r", "w", "r+" or "w+" (always binary);
// textOut selects the CR LF translation of written line feeds. A directory
// never opens. Gives nullptr on failure, and when the table of open streams
// is full.
Stream* streamOpen(const char* name, const char* mode, bool textOut = false);

// Takes over an already open FILE (tests use fmemopen and open_memstream).
Stream* streamAdopt(std::FILE* fp, const char* name, bool textOut = false);

int streamFill(Stream* s);            // the slow path of streamGetc
void streamPutSlow(Stream* s, int c);  // the slow path of streamPutc

// 0..255, or -1 at the end of the input (and at every read after it).
inline int streamGetc(Stream* s) {
  if (s->readPos < s->readEnd) return s->buffer[s->readPos++];
  return streamFill(s);
}

// Pushes back the byte just read; does nothing for -1 or after the end.
inline void streamUngetc(Stream* s, int c) {
  if (c < 0 || s->atEnd) return;
  if (s->readPos > 0)
    s->buffer[--s->readPos] = (unsigned char)c;
  else
    s->pushedBack = c & 0xFF;
}

// Writes the low 8 bits.
inline void streamPutc(Stream* s, int c) {
  c &= 0xFF;
  if (s->writePos < s->writeEnd && c != '\n' && c != '\r') {
    s->buffer[s->writePos++] = (unsigned char)c;
    s->lastWasCR = false;
  } else {
    streamPutSlow(s, c);
  }
}

// Bytes that hold no CR or LF (digits, say): no line end to translate, so
// text streams take them as they are too.
inline void streamPutPlain(Stream* s, const char* bytes, std::size_t n) {
  if (s->writePos + n <= s->writeEnd) {
    for (std::size_t i = 0; i < n; i++) s->buffer[s->writePos++] = (unsigned char)bytes[i];
    s->lastWasCR = false;
  } else {
    for (std::size_t i = 0; i < n; i++) streamPutc(s, (unsigned char)bytes[i]);
  }
}

void streamPuts(Stream* s, const char* text);
void streamWrite(Stream* s, const void* bytes, std::size_t n);
bool streamSeek(Stream* s, long offset);  // absolute offset from the start
bool streamFlush(Stream* s);  // hands the buffered bytes on; false on a loss
inline bool streamFailed(const Stream* s) { return s->failed; }
inline int streamReadError(const Stream* s) { return s->readError; }

enum class ReadAll {
  complete,  // out holds the whole input
  tooLong,   // more than limit bytes: out holds the first limit
  failed,    // a read failed: streamReadError tells why
  noMemory,
};

// Reads the rest of the input into out (emptied first), from where the
// stream stands to its end, but never more than limit + 1 bytes. With
// mayMap, a large regular file read from its start may be mapped instead
// (see bytesChanged).
ReadAll streamReadAll(Stream* s, Bytes* out, std::size_t limit, bool mayMap = false);
inline const char* streamName(const Stream* s) { return s->name; }

// Writes out and closes; false when anything written was lost.
bool streamClose(Stream* s);
