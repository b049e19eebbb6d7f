// Console and text-file expectations: "\n" as CR LF.
#pragma once

#include <string>

inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
