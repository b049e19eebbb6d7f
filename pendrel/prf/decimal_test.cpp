#include "pendrel/prf/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

TEST(Decimal, SameAsFormattedPrintForEverySixteenBitValue) {
  for (int v = -32768; v <= 65535; v++) {
    char mine[12], theirs[16];
    int n = formatDecimal(mine, v);
    std::snprintf(theirs, sizeof theirs, "%d", v);
    ASSERT_EQ(std::string(mine, (size_t)n), theirs) << v;
  }
  char extreme[12], theirs[16];
  std::snprintf(theirs, sizeof theirs, "%d", INT_MIN);
  EXPECT_EQ(std::string(extreme, (size_t)formatDecimal(extreme, INT_MIN)), theirs);
}

}  // namespace
