#include "pendrel/prf/scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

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

// copyUntil against its plain form: random runs of every length up to
// past its blocks, the sought byte at every place or none, room for all of
// them or for fewer, in allocations of exactly their size.
TEST(CopyUntil, SameAsByteByByte) {
  std::mt19937 random(1231);
  for (int round = 0; round < 20000; round++) {
    std::size_t n = random() % 150, room = random() % 2 ? n + random() % 20 : random() % 150;
    std::unique_ptr<unsigned char[]> in(new unsigned char[n ? n : 1]);
    for (std::size_t i = 0; i < n; i++)
      in[i] = (unsigned char)(random() % 4 ? 'a' + random() % 26 : random());
    unsigned char c = random() % 2 ? '\\' : (unsigned char)random();
    if (n && random() % 2) in[random() % n] = c;
    std::unique_ptr<unsigned char[]> fast(new unsigned char[room ? room : 1]);
    std::unique_ptr<unsigned char[]> plain(new unsigned char[room ? room : 1]);
    unsigned char* fastOut = fast.get();
    unsigned char* plainOut = plain.get();
    const unsigned char* fastEnd =
        copyUntil(in.get(), in.get() + n, &fastOut, fast.get() + room, c);
    const unsigned char* plainEnd =
        copyUntilPlain(in.get(), in.get() + n, &plainOut, plain.get() + room, c);
    ASSERT_EQ(fastEnd, plainEnd) << round;
    ASSERT_EQ(fastOut - fast.get(), plainOut - plain.get()) << round;
    ASSERT_EQ(std::string((char*)fast.get(), fastOut - fast.get()),
              std::string((char*)plain.get(), plainOut - plain.get()))
        << round;
  }
}

// The marks of a word's test are right up to the first byte marked: each
// value at each place, after bytes that pass and before any at all.
TEST(WordBytesEqual, FirstMarkIsTheFirstEqualByte) {
  if (!kWordScan) GTEST_SKIP() << "words are not stored low byte first";
  std::mt19937 random(3112);
  for (int c = 0; c < 256; c++) {
    for (int at = 0; at < 8; at++) {
      unsigned char bytes[8];
      for (int i = 0; i < 8; i++) {
        do bytes[i] = (unsigned char)random();
        while (i < at && bytes[i] == c);
      }
      bytes[at] = (unsigned char)c;
      std::uint64_t marks = wordBytesEqual(wordAt(bytes), (unsigned char)c);
      ASSERT_NE(marks, 0u) << c << " " << at;
      ASSERT_EQ(wordFirstMarked(marks), at) << c << " " << at;
    }
    unsigned char none[8];
    for (int i = 0; i < 8; i++) none[i] = (unsigned char)(c + 1 + i);
    ASSERT_EQ(wordBytesEqual(wordAt(none), (unsigned char)c), 0u) << c;
  }
}

}  // namespace
