/*
 * Feeds readPoints a table of strings, with the expected hundredths or a refusal for each, at both
 * ends of the range, around the decimals and with stray characters.
 */
#include "pendrel/fonts/widths_mode.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadPoints, OneTo999WithAtMostTwoDecimals) {
  struct Row {
    const char* text;
    int hundredths;  // -1: refused
  };
  const Row rows[] = {
      {"10", 1000},  {"8.5", 850},   {"9.75", 975},   {"1", 100},     {"999", 99900},
      {"010", 1000}, {"10.08", 1008}, {"999.00", 99900}, {"0.99", -1},  {"999.01", -1},
      {"1000", -1},  {"0", -1},      {"10.", -1},     {".5", -1},     {"9.755", -1},
      {"", -1},      {"+10", -1},    {"-10", -1},     {" 10", -1},    {"10 ", -1},
      {"1e1", -1},   {"10,5", -1},   {"00000010", 1000}, {"99999999999", -1},
  };
  for (const Row& r : rows) {
    int h = -1;
    bool ok = readPoints(r.text, &h);
    EXPECT_EQ(ok, r.hundredths >= 0) << "'" << r.text << "'";
    if (ok) {
      // The value is compared only after success; nothing is checked about it for refused text.
      EXPECT_EQ(h, r.hundredths) << r.text;
    }
  }
}

}  // namespace
