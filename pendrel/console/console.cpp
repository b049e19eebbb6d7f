#include "pendrel/console/console.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/term.h"

namespace {
constexpr std::size_t kFormatBytes = 2 * kNameCapacity + 512;
}  // namespace

void consoleWrite(const void* bytes, std::size_t n) { termWriteLines(bytes, n); }

void consolePutc(int c) {
  unsigned char byte = (unsigned char)c;
  consoleWrite(&byte, 1);
}

void consolePrintf(const char* format, ...) {
  char buf[kFormatBytes];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  if ((std::size_t)n >= sizeof buf) n = (int)sizeof buf - 1;
  consoleWrite(buf, (std::size_t)n);  // by length: a %c of 0 is written too
}

int indexOfChar(int c, const char* text) {
  for (int i = 0;; i++) {
    // Compared before the end test, so that c == 0 matches the terminator and gives the length of
    // text.
    if ((unsigned char)text[i] == (c & 0xFF)) return i;
    if (text[i] == '\0') return -1;
  }
}

int readKey(Keys* keys) {
  for (;;) {
    int c = termReadByte();
    if (c < 0) {
      consolePrintf("\nEnd of input: no answer to read.\n");
      return -1;
    }
    bool afterCR = keys->lastWasCR;
    keys->lastWasCR = (c == '\r');
    if (c == '\n') {
      if (afterCR) continue;  // the CR already was the Enter
      c = '\r';
    } else if (c == 127) {
      c = '\b';
    }
    termWriteByte(c);
    return c;
  }
}

bool readLine(Keys* keys, char* buf, std::size_t capacity) {
  std::size_t len = 0;
  for (;;) {
    int c = readKey(keys);
    if (c < 0) return false;
    if (c == '\r') {
      buf[len] = '\0';
      consolePrintf("\n");
      return true;
    }
    if (c == '\b') {
      if (len > 0) {
        len--;
        consolePrintf(" \b");
      } else {
        consolePrintf("\a");
      }
      continue;
    }
    if (len + 1 < capacity)
      buf[len++] = (char)c;
    else
      consolePrintf("\a");
  }
}

int askChoice(Keys* keys, const char* question, const char* answers) {
  for (;;) {
    consolePrintf("%s", question);
    int count = indexOfChar(0, answers);
    if (count == 2) {
      consolePrintf(" (%c or %c)", answers[0], answers[1]);
    } else {
      consolePrintf(" (one of: %c", answers[0]);
      for (int i = 1; i < count; i++) consolePrintf(",%c", answers[i]);
      consolePrintf(")");
    }
    consolePrintf(">");
    int c = readKey(keys);
    if (c < 0) return -1;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    // A zero code would find the terminator; it is no answer.
    int at = c == 0 ? -1 : indexOfChar(c, answers);
    consolePrintf("\n");
    if (at >= 0) return (unsigned char)answers[at];
    consolePrintf("\aTry again\n");
  }
}

bool existsAsFile(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

Answer askOverwrite(Keys* keys, const char* name) {
  // Existence by stat, not by a trial open: a file we may write but not
  // read must not be emptied without asking.
  if (!existsAsFile(name)) return Answer::kYes;
  consolePrintf("%s already exists. ", name);
  int c = askChoice(keys, "Do you want to overwrite it", "yn");
  return c < 0 ? Answer::kNoAnswer : c == 'y' ? Answer::kYes : Answer::kNo;
}

bool openFile(Input* in, const char* name) { return inputOpen(in, name); }

namespace {
// The name typed at a "try another name" prompt, into name; false at the
// end of standard input, and for Enter alone, which ends the dialogue.
bool askAnotherName(Keys* keys, char* name, std::size_t capacity) {
  if (!readLine(keys, name, capacity)) return false;
  if (name[0] != '\0') return true;
  consolePrintf("No name given: nothing done.\n");
  return false;
}

// The prompt for another name after a file that could not be used, with
// the system's reason (error), or without one (0) after the user's no.
void cannotOpen(const char* name, int error) {
  if (error == 0)
    consolePrintf("Can't open file %s; try another name>", name);
  else
    consolePrintf("Can't open file %s (%s); try another name>", name, std::strerror(error));
}
}  // namespace

bool openForReading(Keys* keys, Input* in, char* name, std::size_t capacity) {
  for (;;) {
    if (inputOpen(in, name)) return true;
    cannotOpen(name, errno);
    if (!askAnotherName(keys, name, capacity)) return false;
  }
}

namespace {
void sayLockWaiting(const char* name) {
  consolePrintf("Waiting for %s, which another run is writing\n", name);
}
}  // namespace

LockWait consoleLockWait(const char* name, int boundMs) {
  return LockWait{boundMs, name, sayLockWaiting};
}

InputRead readInput(Input* in, const char* name, Bytes* out, std::size_t limit,
                    const LockWait* lock) {
  if (lock && S_ISREG(in->info.st_mode) && !lockTake(in->fd, LockKind::kShared, *lock)) {
    int why = errno;
    inputClose(in);
    if (why == EWOULDBLOCK)
      consolePrintf("Can't read the file %s: another run is still writing it\n", name);
    else
      consolePrintf("Can't read the file %s: %s\n", name, std::strerror(why));
    return InputRead::kFailed;
  }
  int error = 0;
  ReadAll got = inputReadAll(in, out, limit, &error);
  inputClose(in);
  switch (got) {
    case ReadAll::complete: return InputRead::kWhole;
    case ReadAll::tooLong: return InputRead::kTooLong;
    case ReadAll::failed:
      consolePrintf("Can't read the file %s: %s\n", name, std::strerror(error));
      break;
    case ReadAll::noMemory:
      consolePrintf("Can't read the file %s: no more room in memory\n", name);
      break;
  }
  return InputRead::kFailed;
}

void pageFileName(const char* file, int page, char* out, std::size_t capacity) {
  std::size_t n = std::strlen(file);
  if (n >= 4 && strcasecmp(file + n - 4, ".png") == 0) n -= 4;
  std::snprintf(out, capacity, "%.*s-%d.png", (int)n, file, page);
}

namespace {
// Output i of those chooseOutputs names; false when the name does not fit.
bool outputName(const char* name, int pages, int i, char* out, std::size_t capacity) {
  if (pages == 0) {
    std::snprintf(out, capacity, "%s", name);
    return true;
  }
  pageFileName(name, i + 1, out, capacity);
  return std::strlen(out) + 1 < capacity;
}
}  // namespace

bool chooseOutputs(Keys* keys, char* name, std::size_t capacity, const char* inputName,
                   const struct stat* input, int pages, FileTarget* targets, bool ask) {
  int count = pages > 0 ? pages : 1;
  char at[kNameCapacity];  // the one the prompt names
  for (;;) {
    std::snprintf(at, sizeof at, "%s", name);
    int error = ENOENT;  // what the system says of an empty name
    bool ready = name[0] != '\0';
    for (int i = 0; ready && i < count; i++) {
      // Writing the result would destroy what it is made from.
      if (outputName(name, pages, i, at, sizeof at) && isSameFile(input, at)) {
        consolePrintf("Can't convert %s into %s: they are the same file.\n", inputName, at);
        return false;
      }
    }
    // One question, about the first that exists, answers for all.
    for (int i = 0; ready && ask && i < count; i++) {
      if (!outputName(name, pages, i, at, sizeof at) || !existsAsFile(at)) continue;
      Answer answer = askOverwrite(keys, at);
      if (answer == Answer::kNoAnswer) return false;
      ready = answer == Answer::kYes;
      error = 0;  // a no is the user's, no error
      break;
    }
    for (int i = 0; ready && i < count; i++) {
      ready = outputName(name, pages, i, at, sizeof at);
      error = ENAMETOOLONG;
      if (ready) {
        ready = targetPrepare(&targets[i], at);
        error = errno;
      }
    }
    if (ready) return true;
    cannotOpen(at, error);
    if (!askAnotherName(keys, name, capacity)) return false;
  }
}

bool chooseOutput(Keys* keys, char* name, std::size_t capacity, const char* inputName,
                  const struct stat* input, FileTarget* target, bool ask) {
  return chooseOutputs(keys, name, capacity, inputName, input, 0, target, ask);
}
