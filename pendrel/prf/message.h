// A message built in pieces in a buffer of its own: a finding of the
// check, a warning of the text conversion. What does not fit is cut.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "pendrel/prf/decimal.h"

struct Message {
  char text[2048];
  std::size_t length;  // text holds length characters and a terminator
  Message() : length(0) { text[0] = '\0'; }
};

// Adds the formatted piece at the end.
void messageAdd(Message* m, const char* format, ...) __attribute__((format(printf, 2, 3)));

void messageAddV(Message* m, const char* format, va_list ap);

// Adds text as it is.
inline void messageAppendBytes(Message* m, const char* bytes, std::size_t n) {
  std::size_t room = sizeof m->text - 1 - m->length;
  if (n > room) n = room;
  std::memcpy(m->text + m->length, bytes, n);
  m->length += n;
  m->text[m->length] = '\0';
}
inline void messageAppend(Message* m, const char* text) {
  messageAppendBytes(m, text, std::strlen(text));
}

// Adds a number as "%d" (or "%lld") writes it.
inline void messageAppendDecimal(Message* m, long long value) {
  if (value < -2147483647LL || value > 2147483647LL || sizeof m->text - 1 - m->length < 12)
    return messageAdd(m, "%lld", value);
  m->length = (std::size_t)(putDecimalText(m->text + m->length, (int)value) - m->text);
  m->text[m->length] = '\0';
}
