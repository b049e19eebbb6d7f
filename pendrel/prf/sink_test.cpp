#include "pendrel/prf/sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "pendrel/prf/conversion_test_support.h"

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

// A sink that drains into an unnamed file, and what that file holds.
struct Drained {
  Sink sink;
  FILE* file = std::tmpfile();
  Drained() { sinkDrainTo(&sink, fileno(file)); }
  ~Drained() {
    std::fclose(file);
    bytesFree(&sink.bytes);
  }
  std::string contents() {
    EXPECT_TRUE(sinkFlush(&sink));
    std::string all;
    char buf[4096];
    for (off_t at = 0;;) {
      ssize_t n = pread(fileno(file), buf, sizeof buf, at);
      if (n <= 0) return all;
      all.append(buf, (size_t)n);
      at += n;
    }
  }
};

std::string manyFonts() {
  std::string text = "\"many fonts\"\n100\n";
  for (int i = 0; i < 100; i++) {
    text += "F" + std::to_string(i) + " 50 0 0 0 0 \"\\e(s" + std::to_string(i) + "T\" \"\"\n{";
    for (int j = 0; j < 256; j++) text += std::to_string(j * 7 - 900) + (j % 16 == 15 ? "\n" : " ");
    text += "}\n";
  }
  return text;
}

// Through the window into a file, each conversion gives the bytes it gives
// in memory: results of a fraction of the window and of many windows.
TEST(Sink, DrainedResultsAreTheResultsInMemory) {
  const std::string large = conv::toPrf(manyFonts()).output;
  ASSERT_GT(large.size(), 50000u);
  struct Case {
    const char* what;
    std::string input;
    bool toText;
  } cases[] = {
      {"a version-2 PRF", kDemoTokens, false},
      {"a PRF of many windows", manyFonts(), false},
      {"the text of a small PRF", kDemoPrf, true},
      {"the text of a large PRF", large, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conv::Outcome memory = c.toText ? conv::toText(c.input) : conv::toPrf(c.input);
    ASSERT_EQ(memory.status, 0);
    Drained d;
    d.sink.text = c.toText;
    Source in = sourceOver(c.input.data(), c.input.size());
    {
      ConsoleCapture cap("");
      if (c.toText)
        convertPrfToPrt(&in, &d.sink);
      else
        convertPrtToPrf(&in, &d.sink);
      EXPECT_EQ(cap.text(), memory.console);
    }
    EXPECT_EQ(d.contents(), memory.output);
  }
}

TEST(Sink, PatchesAndResetsReachTheFile) {
  Drained d;
  const std::string block(40000, 'x');
  for (int i = 0; i < 40; i++) sinkPutPlain(&d.sink, block.data(), 1000);
  EXPECT_GT(d.sink.drained, 0u);
  EXPECT_EQ(sinkOffset(&d.sink), 40000u);
  sinkPatch(&d.sink, 10, 'a');     // already in the file
  sinkPatch(&d.sink, 39990, 'b');  // still in the window
  std::string want = block;
  want[10] = 'a';
  want[39990] = 'b';
  EXPECT_EQ(d.contents(), want);
  // A new result starts on an empty file.
  sinkReset(&d.sink);
  sinkPuts(&d.sink, "new");
  EXPECT_EQ(d.contents(), "new");
}

TEST(Sink, AFailedWriteIsKeptAndTheRestCounted) {
  Sink s;
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  sinkDrainTo(&s, full);
  const std::string block(1000, 'x');
  for (int i = 0; i < 40; i++) sinkPutPlain(&s, block.data(), block.size());
  sinkPutc(&s, 'y');
  EXPECT_FALSE(sinkFlush(&s));
  EXPECT_EQ(s.error, ENOSPC);
  EXPECT_EQ(sinkOffset(&s), 40001u);
  close(full);
  bytesFree(&s.bytes);
}

}  // namespace
