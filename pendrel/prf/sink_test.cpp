#include "pendrel/prf/sink.h"

#include <gtest/gtest.h>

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

}  // namespace
