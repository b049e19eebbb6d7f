// The dialogue with the user: console output (each line feed shown as
// CR LF), key and line input, one-key questions, and the opening of files
// that asks for another name until one opens instead of giving up, saying
// the system's reason for each that did not. The end of standard input
// where an answer is wanted, and Enter alone at a name prompt, are the
// ways a dialogue fails: each is said on the console and the caller gives
// up.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "runtime/bytes.h"
#include "runtime/input.h"
#include "runtime/lock.h"
#include "runtime/replace.h"

// File-name buffers hold any name the system can open.
constexpr std::size_t kNameCapacity = 4096;

void consolePutc(int c);
void consoleWrite(const void* bytes, std::size_t n);
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Index of the first c in text, or -1; c == 0 finds the terminator.
int indexOfChar(int c, const char* text);

// What the key input keeps from one key to the next: on a pipe a line
// feed is Enter unless it follows a carriage return.
struct Keys {
  bool lastWasCR = false;
};

// Next key code, echoed. Enter is 13, DEL arrives as backspace (8). -1 at
// the end of standard input, after "End of input: no answer to read.".
int readKey(Keys* keys);

// Reads a line with backspace editing into buf (capacity bytes with the
// terminator); keys beyond the capacity ring the bell and are not stored.
// False at the end of standard input.
bool readLine(Keys* keys, char* buf, std::size_t capacity);

// Asks until one of the answers (lower-case letters) is typed; returns it,
// or -1 at the end of standard input.
int askChoice(Keys* keys, const char* question, const char* answers);

enum class Answer { kYes, kNo, kNoAnswer };

// Whether name is there and no directory: a file that an output would
// replace, or a description to make a PRF file from.
bool existsAsFile(const char* name);

// kYes when the file does not exist or the user agrees to overwrite it.
Answer askOverwrite(Keys* keys, const char* name);

// Plain open for reading, no dialogue; false when the file does not open.
bool openFile(Input* in, const char* name);

// Open for reading, asking for another name until one opens; false when
// no name comes (the end of input, or Enter alone: "No name given").
bool openForReading(Keys* keys, Input* in, char* name, std::size_t capacity);

enum class InputRead {
  kWhole,
  kTooLong,  // more than the limit: out holds the first limit bytes
  kFailed,   // a read failed, or no memory: said on the console
};

// The wait for a file that another run is writing (runtime/lock.h), up to
// boundMs (0: no bound), said on the console as it begins: "Waiting for
// NAME, which another run is writing". name must outlive the wait.
LockWait consoleLockWait(const char* name, int boundMs);

// Reads the open input named name whole into out, and closes it. A failed
// read is said with the file's name and the reason. With lock, a regular
// file is read under a shared lock, waited for as lock says.
InputRead readInput(Input* in, const char* name, Bytes* out, std::size_t limit,
                    const LockWait* lock = nullptr);

// Where a conversion's result is to go: asks before an existing file is
// overwritten (unless ask is clear), and for another name until one can be
// written there. Nothing is written yet. The input, open under inputName,
// is never an output: naming it is said, and false, as is the end of
// standard input or Enter alone at the prompt.
bool chooseOutput(Keys* keys, char* name, std::size_t capacity, const char* inputName,
                  const struct stat* input, FileTarget* target, bool ask);

// The same for a set of PNG pages: with pages above 0 the outputs are
// page 1 to pages of the picture name (pageFileName), into targets. One
// question, about the first page file that exists, holds for all; after
// the answer n, or where a page cannot be written, the name typed is that
// of the picture, for all the pages.
bool chooseOutputs(Keys* keys, char* name, std::size_t capacity, const char* inputName,
                   const struct stat* input, int pages, FileTarget* targets, bool ask);

// Page `page` (from 1) of the PNG pages of a picture file: its name
// without ".png" (in any case), then "-", the number and ".png".
void pageFileName(const char* file, int page, char* out, std::size_t capacity);
