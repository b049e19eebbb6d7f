#include "runtime/stream.h"

#include <sys/stat.h>

#include <cstring>

struct Stream {
  std::FILE* fp;
  bool textOut;
  bool lastWasCR;
  bool failed;
  char name[64];  // for messages only; long names are cut
};

namespace {
constexpr int kMaxStreams = 16;
Stream table[kMaxStreams];
bool inUse[kMaxStreams];

Stream* claim(std::FILE* fp, const char* name, bool textOut) {
  for (int i = 0; i < kMaxStreams; i++) {
    if (inUse[i]) continue;
    inUse[i] = true;
    Stream* s = &table[i];
    s->fp = fp;
    s->textOut = textOut;
    s->lastWasCR = false;
    s->failed = false;
    std::snprintf(s->name, sizeof s->name, "%s", name ? name : "");
    return s;
  }
  return nullptr;
}
}  // namespace

Stream* streamOpen(const char* name, const char* mode, bool textOut) {
  char binMode[8];
  std::snprintf(binMode, sizeof binMode, "%sb", mode);
  if (strchr(binMode + 1, '+')) {  // "r+b" → "rb+"
    std::snprintf(binMode, sizeof binMode, "%cb+", mode[0]);
  }
  std::FILE* fp = std::fopen(name, binMode);
  if (!fp) return nullptr;
  struct stat st;
  if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(fp);
    return nullptr;
  }
  Stream* s = claim(fp, name, textOut);
  if (!s) std::fclose(fp);
  return s;
}

Stream* streamAdopt(std::FILE* fp, const char* name, bool textOut) {
  if (!fp) return nullptr;
  return claim(fp, name, textOut);
}

int streamGetc(Stream* s) {
  int c = std::getc(s->fp);
  return c == EOF ? -1 : c;
}

void streamUngetc(Stream* s, int c) {
  if (c >= 0) std::ungetc(c, s->fp);
}

void streamPutc(Stream* s, int c) {
  c &= 0xFF;
  if (s->textOut && c == '\n' && !s->lastWasCR) {
    if (std::putc('\r', s->fp) == EOF) s->failed = true;
  }
  if (std::putc(c, s->fp) == EOF) s->failed = true;
  s->lastWasCR = (c == '\r');
}

void streamPuts(Stream* s, const char* text) {
  while (*text) streamPutc(s, (unsigned char)*text++);
}

bool streamSeek(Stream* s, long offset) {
  if (std::fseek(s->fp, offset, SEEK_SET) != 0) {
    s->failed = true;
    return false;
  }
  return true;
}

bool streamFailed(const Stream* s) { return s->failed; }

const char* streamName(const Stream* s) { return s->name; }

bool streamClose(Stream* s) {
  bool ok = !s->failed;
  if (std::fflush(s->fp) != 0) ok = false;
  if (std::ferror(s->fp)) ok = false;
  if (std::fclose(s->fp) != 0) ok = false;
  inUse[s - table] = false;
  return ok;
}

void streamCloseAll() {
  for (int i = 0; i < kMaxStreams; i++)
    if (inUse[i]) streamClose(&table[i]);
}
