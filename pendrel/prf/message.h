// A message built in pieces in a buffer of its own: a finding of the
// check, a warning of the text conversion. What does not fit is cut.
#pragma once

#include <cstdarg>
#include <cstddef>

struct Message {
  char text[2048];
  std::size_t length;  // text holds length characters and a terminator
  Message() : length(0) { text[0] = '\0'; }
};

// Adds the formatted piece at the end.
void messageAdd(Message* m, const char* format, ...) __attribute__((format(printf, 2, 3)));

void messageAddV(Message* m, const char* format, va_list ap);

// Adds text as it is.
void messageAppend(Message* m, const char* text);
void messageAppendBytes(Message* m, const char* bytes, std::size_t n);

// Adds a number as "%d" writes it.
void messageAppendDecimal(Message* m, int value);
