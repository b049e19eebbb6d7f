#include "pendrel/prf/scan.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every length up to a few dozen, each sought byte at every offset, with
// an earlier and a later one of another sought value around it. The bytes
// live in an allocation of exactly n, so a read past them is caught by the
// address sanitizer.
TEST(FindAny, FirstOfTheValuesAtEveryOffset) {
  for (std::size_t n = 0; n <= 40; n++) {
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[n ? n : 1]);
    for (std::size_t at = 0; at <= n; at++) {
      for (std::size_t i = 0; i < n; i++) bytes[i] = (unsigned char)('a' + i % 20);
      if (at < n) bytes[at] = '\n';
      for (std::size_t i = at + 1; i < n; i++)
        if (i % 3 == 0) bytes[i] = ';';  // later hits never win
      const unsigned char* p = bytes.get();
      EXPECT_EQ(findAny(p, n, '\n'), at < n ? at : n) << n << " " << at;
      EXPECT_EQ(findAny(p, n, '\r', '\n'), at < n ? at : n) << n << " " << at;
      std::size_t firstSemicolon = n;
      for (std::size_t i = at + 1; i < n; i++)
        if (i % 3 == 0) {
          firstSemicolon = i;
          break;
        }
      EXPECT_EQ(findAny(p, n, ';', 0x1A, 0), firstSemicolon) << n << " " << at;
    }
  }
}

TEST(FindAny, ByteValuesAboveTheSignedRange) {
  const unsigned char bytes[] = {0x7F, 0x80, 0xFF, 0x00, 0x1A};
  EXPECT_EQ(findAny(bytes, sizeof bytes, 0xFF), 2u);
  EXPECT_EQ(findAny(bytes, sizeof bytes, '"', 0x1A, 0), 3u);
  EXPECT_EQ(findAny(bytes, sizeof bytes, 0x80, 0x7F), 0u);
  EXPECT_EQ(findAny(bytes, 2, 0xFF, 0), 2u);  // only the n bytes count
}

}  // namespace
