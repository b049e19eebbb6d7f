#include "tavlet/console.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr int kCR = '\r';
constexpr int kLF = '\n';
constexpr int kBackspace = 0x08;
constexpr int kDelete = 0x7F;
constexpr int kEndOfText = 0x04;  // Ctrl-D on a terminal in non-canonical mode

int nextByte(Console& con) {
  int c = con.readByte();
  if (con.dropLf) {
    con.dropLf = false;
    if (c == kLF) c = con.readByte();
  }
  return c;
}

void refuse(Console& con, const NameLine& line, int c) {
  con.writeByte(kLF);  // the prompt (and the typed part) stays on its own line
  consolePuts(con, "Can't open ");
  consoleWrite(con, line.text, (std::size_t)line.length);
  con.writeByte(c);
}
}  // namespace

void consoleWrite(Console& con, const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; i++) con.writeByte((unsigned char)bytes[i]);
}

void consolePuts(Console& con, const char* text) { consoleWrite(con, text, std::strlen(text)); }

NameRead readName(Console& con, NameLine* line) {
  line->length = 0;
  bool tooLong = false;
  for (;;) {
    int c = nextByte(con);
    bool atStart = line->length == 0 && !tooLong;
    if (c < 0 || (con.echo && c == kEndOfText && atStart)) {
      if (atStart) {
        line->text[0] = 0;
        return NameRead::endOfInput;
      }
      break;
    }
    if (c == kCR) {
      con.dropLf = true;
      break;
    }
    if (c == kLF) break;
    if (con.echo && (c == kBackspace || c == kDelete)) {
      if (!tooLong && line->length > 0) {
        line->length--;
        consolePuts(con, "\b \b");
      }
      continue;
    }
    if (tooLong) {
      con.writeByte(c);
    } else if (line->length < kNameSize - 1) {
      line->text[line->length++] = (char)c;
      if (con.echo) con.writeByte(c);
    } else {
      tooLong = true;
      refuse(con, *line, c);
    }
  }
  line->text[line->length] = 0;
  if (tooLong) {
    consolePuts(con, " (");
    consolePuts(con, std::strerror(ENAMETOOLONG));
    con.writeByte(')');
  }
  // Ends the prompt's line, or the refusal's; without echo too, so that a
  // log of piped input keeps the prompt and the next line apart.
  con.writeByte(kLF);
  return tooLong ? NameRead::refused : NameRead::name;
}

int readKey(Console& con) { return nextByte(con); }
