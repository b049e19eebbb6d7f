/*
 * Appends printf-style text to a fixed buffer, cutting off what does not fit.
 */
#include "pendrel/prf/message.h"

#include <cstdio>
#include <cstring>

void messageAddV(Message* m, const char* format, va_list ap) {
  int n = std::vsnprintf(m->text + m->length, sizeof m->text - m->length, format, ap);
  if (n > 0) m->length += (std::size_t)n;
  // vsnprintf returns the uncut length, so length is held at the terminator.
  if (m->length >= sizeof m->text) m->length = sizeof m->text - 1;
}

void messageAdd(Message* m, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  messageAddV(m, format, ap);
  va_end(ap);
}
