#include "pendrel/prf/message.h"

#include <cstdio>
#include <cstring>

#include "pendrel/prf/decimal.h"

void messageAddV(Message* m, const char* format, va_list ap) {
  int n = std::vsnprintf(m->text + m->length, sizeof m->text - m->length, format, ap);
  if (n > 0) m->length += (std::size_t)n;
  if (m->length >= sizeof m->text) m->length = sizeof m->text - 1;
}

void messageAdd(Message* m, const char* format, ...) {
  if (!std::strchr(format, '%')) return messageAppend(m, format);  // text alone
  va_list ap;
  va_start(ap, format);
  messageAddV(m, format, ap);
  va_end(ap);
}

void messageAppend(Message* m, const char* text) { messageAppendBytes(m, text, std::strlen(text)); }

void messageAppendBytes(Message* m, const char* bytes, std::size_t n) {
  std::size_t room = sizeof m->text - 1 - m->length;
  if (n > room) n = room;
  std::memcpy(m->text + m->length, bytes, n);
  m->length += n;
  m->text[m->length] = '\0';
}

void messageAppendDecimal(Message* m, int value) {
  if (sizeof m->text - 1 - m->length < 12) return messageAdd(m, "%d", value);
  m->length = (std::size_t)(putDecimalText(m->text + m->length, value) - m->text);
  m->text[m->length] = '\0';
}
