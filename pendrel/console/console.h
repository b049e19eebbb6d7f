// The dialogue with the user: console output (each line feed shown as
// CR LF), key and line input, one-key questions, and the opening of files
// that asks for another name until one opens instead of giving up.
#pragma once

#include <cstddef>

struct Stream;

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

// Plain open, binary, no dialogue; nullptr on failure.
Stream* openFile(const char* name, const char* mode);

// Open for reading, asking for another name until one opens.
Stream* openForReading(char* name, std::size_t capacity);

// Create for writing (kind 'a': text with CR LF line ends, else binary),
// asking before overwriting and for another name until one opens.
Stream* createForWriting(char* name, std::size_t capacity, char kind);
