// Test support for the two conversions: a runner that converts bytes in
// memory with the console captured, and the status the run would end with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pendrel/prf/prf_to_prt.h"
#include "pendrel/prf/prt_to_prf.h"
#include "tests/support/console_capture.h"
#include "tests/support/prf_builder.h"
#include "tests/support/text.h"

namespace conv {

struct Outcome {
  std::string console;
  int status = 0;  // 0, or 1 for bad text or a damaged file
  bool returned = false;
  std::string output;  // what the conversion had produced when it ended
};

template <typename Convert>
Outcome run(Convert convert, const std::string& input, bool text, const std::string& keys) {
  Outcome o;
  Sink out;
  out.text = text;
  Source in = sourceOver(input.data(), input.size());
  {
    ConsoleCapture cap(keys);
    o.status = convert(&in, &out);
    o.returned = true;
    o.console = cap.text();
  }
  o.output.assign((const char*)out.bytes.data, out.bytes.size);
  bytesFree(&out.bytes);
  return o;
}

inline Outcome toPrf(const std::string& text, const std::string& keys = std::string()) {
  auto convert = [](Source* in, Sink* out) { return convertPrtToPrf(in, out) ? 0 : 1; };
  return run(convert, text, false, keys);
}

inline Outcome toText(const std::string& prf, const std::string& keys = std::string()) {
  auto convert = [](Source* in, Sink* out) {
    TextResult r = convertPrfToPrt(in, "t.prf", out);
    return r == TextResult::kWhole || r == TextResult::kLossy ? 0 : 1;
  };
  return run(convert, prf, true, keys);
}

// The text of a width table in the form the conversion writes.
inline std::string tableText(const std::int16_t* v, int n) {
  std::string t = "{";
  for (int j = 0; j < n; j++) {
    t += std::to_string(v[j]);
    if ((j + 1) % 25 == 0)
      t += "\n ";
    else if (j + 1 < n)
      t += ' ';
  }
  return t + "}\n";
}

}  // namespace conv
