#include "pendrel/prf/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// Both forms, the table's and the plain one, against the formatted print,
// for every value a width table or a field holds and the extremes.
TEST(Decimal, SameAsFormattedPrintForEverySixteenBitValue) {
  auto check = [](int v) {
    char table[12], plain[12], theirs[16];
    std::snprintf(theirs, sizeof theirs, "%d", v);
    ASSERT_EQ(std::string(table, putDecimalText(table, v)), theirs) << v;
    ASSERT_EQ(std::string(plain, (std::size_t)formatDecimalPlain(plain, v)), theirs) << v;
    char blank[13];
    ASSERT_EQ(std::string(blank, (std::size_t)(putDecimalAndBlank(blank, v) - blank)),
              std::string(plain, (std::size_t)formatDecimalPlain(plain, v)) + " ")
        << v;
    if (v >= 0 && (unsigned)v < kTableDecimals) {
      char whole[16];
      ASSERT_EQ(std::string(whole, (std::size_t)(putTableDecimalAndBlank(whole, (unsigned)v) -
                                                  whole)),
                std::string(blank, (std::size_t)(putDecimalAndBlank(blank, v) - blank)))
          << v;
    }
  };
  for (int v = -99999; v <= 99999; v++) check(v);
  for (int v : {INT_MIN, INT_MIN + 1, -1000000000, 999999999, 1000000000, 1000001, INT_MAX})
    check(v);
}

}  // namespace
