#include "pendrel/prf/sink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string put(bool text, const std::string& bytes) {
  Sink s;
  s.text = text;
  for (char c : bytes) sinkPutc(&s, (unsigned char)c);
  std::string out((const char*)s.bytes.data, s.bytes.size);
  bytesFree(&s.bytes);
  return out;
}

TEST(Sink, TextTurnsLineFeedsIntoCrLfOnce) {
  EXPECT_EQ(put(true, "a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\rd\r\n\r\n");
  EXPECT_EQ(put(false, "a\nb\r\n"), "a\nb\r\n");
  // Past the first block of memory too.
  std::string many(10000, '\n');
  EXPECT_EQ(put(true, many).size(), 20000u);
}

// A text given in pieces is what its bytes give one by one: line ends at
// every place of a scanned block, and a CR that ends one piece before the
// LF that starts the next.
TEST(Sink, TextInPiecesAsByteByByte) {
  std::mt19937 random(2512);
  for (int round = 0; round < 2000; round++) {
    std::string text;
    for (int n = (int)(random() % 100); n > 0; n--)
      text += random() % 10 == 0 ? (random() % 2 ? '\n' : '\r') : 'x';
    std::size_t cut = text.empty() ? 0 : random() % (text.size() + 1);
    Sink s;
    s.text = true;
    sinkPutText(&s, text.data(), cut);
    sinkPutText(&s, text.data() + cut, text.size() - cut);
    ASSERT_EQ(std::string((const char*)s.bytes.data, s.bytes.size), put(true, text)) << text;
    bytesFree(&s.bytes);
  }
}

}  // namespace
