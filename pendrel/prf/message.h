// A message built in pieces in a buffer of its own: a finding of the
// check, a warning of the text conversion. What does not fit is cut.
#pragma once

#include <cstdarg>
#include <cstddef>

struct Message {
  char text[2048];
  std::size_t length;  // text holds length characters and a terminator
};

// Adds the formatted piece at the end.
void messageAdd(Message* m, const char* format, ...) __attribute__((format(printf, 2, 3)));

void messageAddV(Message* m, const char* format, va_list ap);

// Adds text as it is.
void messageAppend(Message* m, const char* text);
