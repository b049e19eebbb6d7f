// The dialogue with the user: console output (each line feed shown as
// CR LF), key and line input, one-key questions, and the opening of files
// that asks for another name until one opens instead of giving up.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "runtime/bytes.h"
#include "runtime/input.h"
#include "runtime/replace.h"

// File-name buffers hold any name the system can open.
constexpr std::size_t kNameCapacity = 4096;

void consolePutc(int c);
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Index of the first c in text, or -1; c == 0 finds the terminator.
int indexOfChar(int c, const char* text);

// Next key code, echoed. Enter is 13, DEL arrives as backspace (8); on a
// pipe a line feed is Enter unless it follows a carriage return. The end of
// standard input ends the program with status 1.
int readKey();

// Reads a line with backspace editing into buf (capacity bytes with the
// terminator); keys beyond the capacity ring the bell and are not stored.
char* readLine(char* buf, std::size_t capacity);

// Asks until one of the answers (lower-case letters) is typed; returns it.
int askChoice(const char* question, const char* answers);

// True when the file does not exist or the user agrees to overwrite it.
bool askOverwrite(const char* name);

// Plain open for reading, no dialogue; false when the file does not open.
bool openFile(Input* in, const char* name);

// Open for reading, asking for another name until one opens.
void openForReading(Input* in, char* name, std::size_t capacity);

// Reads the open input named name whole into out, and closes it; false
// when it holds more than limit bytes (out then holds the first limit). A
// failed read ends the program with a message naming the file and the
// reason.
bool readInput(Input* in, const char* name, Bytes* out, std::size_t limit);

// Where a conversion's result is to go: asks before an existing file is
// overwritten (unless ask is clear), and for another name until one can be
// written there. Nothing is written yet. The input, open under inputName,
// is never an output: naming it ends the program.
void chooseOutput(char* name, std::size_t capacity, const char* inputName,
                  const struct stat* input, FileTarget* target, bool ask);
