// The tool's console: output written as it is (plain line feeds), and the
// name line and the answer key read through one byte source, so that
// nothing typed ahead is lost. The program plugs in the terminal of
// runtime/term.h; tests plug in scripted bytes and a string sink.
#pragma once

#include <cstddef>

constexpr int kNameSize = 100;  // 99 characters and the terminating zero byte

struct Console {
  int (*readByte)();         // next input byte 0..255, or -1 at the end
  void (*writeByte)(int c);  // one byte of output
  bool echo = false;         // a terminal without echo: show the typed name
                             // and let the erase keys work
  bool dropLf = false;       // the last line ended with CR: an LF that comes
                             // next belongs to that line end
};

enum class NameRead {
  name,        // a name of up to 99 characters (the input's last line may
               // lack its line end)
  refused,     // longer than 99 characters: "Can't open ", the whole line
               // and the reason have been written, the rest of the line
               // discarded
  endOfInput,  // the input ended before any character of a line
};

struct NameLine {
  char text[kNameSize];  // zero-terminated
  int length;            // bytes typed (a typed zero byte is kept in text)
};

// Reads one line: CR, LF or CR LF ends it, and a line feed is written after
// it, echo or not. A name longer than 99 characters is never stored past
// the buffer: from its 100th character on, a line feed and the refusal
// "Can't open %s (File name too long)\n" are written with the line as
// typed, streamed while the rest of the line is read. Such a line is
// refused before its end is seen, so before anything else is looked at.
NameRead readName(Console& con, NameLine* line);

// The next byte after the name's line (an LF that completes a CR line end is
// skipped), or -1 at the end of the input.
int readKey(Console& con);

void consoleWrite(Console& con, const char* bytes, std::size_t n);
void consolePuts(Console& con, const char* text);
