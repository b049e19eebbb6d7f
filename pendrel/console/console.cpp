/*
 * Talks with the user through the terminal's byte calls. readKey is where keys come in; readLine
 * and askChoice are built on it, and the file dialogues on those. The shared state is
 * lastKeyWasCR, which lets a CR LF pair count as one Enter even when its two bytes are read by
 * different calls. Where asking again cannot help, the functions print a message and end the
 * program with status 1.
 */
#include "pendrel/console/console.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/exit.h"
#include "runtime/term.h"

namespace {
bool lastKeyWasCR = false;
}

void consolePutc(int c) {
  if (c == '\n') termWriteByte('\r');
  termWriteByte(c);
}

void consolePrintf(const char* format, ...) {
  // Room for two file names of full capacity and the words around them.
  char buf[2 * kNameCapacity + 512];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the length the text would have had, so a longer text is cut to what the
  // buffer really holds.
  if ((std::size_t)n >= sizeof buf) n = (int)sizeof buf - 1;
  // By length, not by terminator: a %c of 0 is written too. Each line feed
  // goes as CR LF, as consolePutc writes it.
  const char* p = buf;
  const char* end = buf + n;
  while (p < end) {
    const char* lf = (const char*)std::memchr(p, '\n', (std::size_t)(end - p));
    termWrite(p, (std::size_t)((lf ? lf : end) - p));
    if (!lf) break;
    termWrite("\r\n", 2);
    p = lf + 1;
  }
}

int indexOfChar(int c, const char* text) {
  for (int i = 0;; i++) {
    // Compared before the end test, so that c == 0 matches the terminator and gives the length of
    // text.
    if ((unsigned char)text[i] == (c & 0xFF)) return i;
    if (text[i] == '\0') return -1;
  }
}

int readKey() {
  for (;;) {
    int c = termReadByte();
    if (c < 0) {
      consolePrintf("\nEnd of input: no answer to read.\n");
      programExit(1);
    }
    // Saved before the flag is overwritten. After "\r\n" the flag is false again, so a further
    // line feed counts as a new Enter.
    bool afterCR = lastKeyWasCR;
    lastKeyWasCR = (c == '\r');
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

char* readLine(char* buf, std::size_t capacity) {
  std::size_t len = 0;
  for (;;) {
    int c = readKey();
    if (c == '\r') {
      buf[len] = '\0';
      consolePrintf("\n");
      return buf;
    }
    if (c == '\b') {
      if (len > 0) {
        len--;
        // readKey has already echoed the backspace, which moved the cursor left; this blanks the
        // character and steps back again.
        consolePrintf(" \b");
      } else {
        consolePrintf("\a");
      }
      continue;
    }
    // Keeps one byte for the terminator: a capacity of 4 stores three keys. The capacity must be
    // at least 1.
    if (len + 1 < capacity)
      buf[len++] = (char)c;
    else
      consolePrintf("\a");
  }
}

int askChoice(const char* question, const char* answers) {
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
    int c = readKey();
    // The answers are lower-case, so a typed 'Y' is folded to match "yn".
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    // A zero code would find the terminator; it is no answer.
    int at = c == 0 ? -1 : indexOfChar(c, answers);
    consolePrintf("\n");
    if (at >= 0) return (unsigned char)answers[at];
    consolePrintf("\aTry again\n");
  }
}

bool askOverwrite(const char* name) {
  // Existence by stat, not by a trial open: a file we may write but not
  // read must not be emptied without asking.
  struct stat st;
  // A directory counts as nothing to overwrite, so no question is asked; chooseOutput then finds
  // that it cannot be prepared and asks for another name.
  if (stat(name, &st) != 0 || S_ISDIR(st.st_mode)) return true;
  consolePrintf("%s already exists. ", name);
  return askChoice("Do you want to overwrite it", "yn") == 'y';
}

bool openFile(Input* in, const char* name) { return inputOpen(in, name); }

void openForReading(Input* in, char* name, std::size_t capacity) {
  for (;;) {
    if (name[0] != '\0' && inputOpen(in, name)) return;
    consolePrintf("Can't open file %s; try another name>", name);
    readLine(name, capacity);
  }
}

bool readInput(Input* in, const char* name, Bytes* out, std::size_t limit) {
  int error = 0;
  ReadAll got = inputReadAll(in, out, limit, &error);
  // Closed before the result is looked at, so the too-long case returns with the input closed as
  // well.
  inputClose(in);
  switch (got) {
    case ReadAll::complete: return true;
    case ReadAll::tooLong: return false;
    case ReadAll::failed:
      consolePrintf("Can't read the file %s: %s\n", name, std::strerror(error));
      break;
    case ReadAll::noMemory:
      consolePrintf("Can't read the file %s: no more room in memory\n", name);
      break;
  }
  programExit(1);
}

void chooseOutput(char* name, std::size_t capacity, const char* inputName,
                  const struct stat* input, FileTarget* target, bool ask) {
  for (;;) {
    if (name[0] != '\0') {
      // Writing the result would destroy what it is made from.
      if (isSameFile(input, name)) {
        consolePrintf("Can't convert %s into %s: they are the same file.\n", inputName, name);
        programExit(1);
      }
      // With ask clear the question is skipped. A refusal and a failed targetPrepare both fall
      // through to the same prompt.
      if ((!ask || askOverwrite(name)) && targetPrepare(target, name)) return;
    }
    consolePrintf("Can't open file %s; try another name>", name);
    readLine(name, capacity);
  }
}
