// The name line and the key over scripted input: a row per input.
#include "tavlet/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These three are globals because Console takes plain function pointers, which can't carry state.
// Only one scripted console can therefore be in use at a time.
std::string script;
size_t scriptPos;
std::string written;

int scriptedByte() {
  // The cast keeps bytes above 0x7F positive, so none is mistaken for the -1 that marks the end.
  // Reading on after the end gives -1 again.
  return scriptPos < script.size() ? (unsigned char)script[scriptPos++] : -1;
}
void recordByte(int c) { written += (char)c; }

Console scripted(const std::string& input, bool echo = false) {
  script = input;
  scriptPos = 0;
  written.clear();
  // dropLf starts out false, so a row doesn't inherit a pending LF skip from the row before.
  Console con{scriptedByte, recordByte};
  con.echo = echo;
  return con;
}

struct Row {
  const char* what;
  std::string input;
  bool echo;
  NameRead result;
  // Compared only when result is NameRead::name; the other rows leave it empty.
  std::string name;
  int key;              // the byte readKey gives next
  std::string written;  // output during the read
};

const std::string kTooLong = " (File name too long)\n";

std::vector<Row> rows() {
  std::string n99(99, 'a'), n100(100, 'b'), n150(150, 'c');
  // Without echo the line feed alone ends the prompt's line.
  return {
      {"LF", "a.prd\ny", false, NameRead::name, "a.prd", 'y', "\n"},
      {"CR LF", "a.prd\r\ny", false, NameRead::name, "a.prd", 'y', "\n"},
      {"CR alone (terminal Enter)", "a.prd\ry", false, NameRead::name, "a.prd", 'y', "\n"},
      {"CR CR: the second is a key", "a.prd\r\ry", false, NameRead::name, "a.prd", '\r', "\n"},
      {"LF LF: the second is a key", "a.prd\n\ny", false, NameRead::name, "a.prd", '\n', "\n"},
      {"LF CR: the CR is a key", "a.prd\n\r", false, NameRead::name, "a.prd", '\r', "\n"},
      {"empty line", "\ny", false, NameRead::name, "", 'y', "\n"},
      {"last line without end", "a.prd", false, NameRead::name, "a.prd", -1, "\n"},
      {"end of input", "", false, NameRead::endOfInput, "", -1, ""},
      {"CR then end", "a.prd\r", false, NameRead::name, "a.prd", -1, "\n"},
      {"99 characters", n99 + "\ny", false, NameRead::name, n99, 'y', "\n"},
      {"100 characters", n100 + "\ny", false, NameRead::refused, "", 'y',
       "\nCan't open " + n100 + kTooLong},
      {"150 characters, CR LF", n150 + "\r\ny", false, NameRead::refused, "", 'y',
       "\nCan't open " + n150 + kTooLong},
      {"erase keys are bytes on a pipe", "ab\x7f\bc\n", false, NameRead::name, "ab\x7f\bc", -1,
       "\n"},
      {"terminal echo", "a.prd\ry", true, NameRead::name, "a.prd", 'y', "a.prd\n"},
      {"terminal erase", "ax\x7f" "b\b\bc\r", true, NameRead::name, "c", -1,
       "ax\b \bb\b \b\b \bc\n"},
      {"terminal erase at start", "\x7f" "a\r", true, NameRead::name, "a", -1, "a\n"},
      {"terminal Ctrl-D at start", "\x04", true, NameRead::endOfInput, "", -1, ""},
      {"terminal Ctrl-D inside", "a\x04\r", true, NameRead::name, "a\x04", -1, "a\x04\n"},
      {"terminal long name", n100 + "d\r", true, NameRead::refused, "", -1,
       std::string(99, 'b') + "\nCan't open " + n100 + "d" + kTooLong},
  };
}

TEST(TavletConsole, ReadNameTable) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    Console con = scripted(row.input, row.echo);
    NameLine line;
    EXPECT_EQ((int)readName(con, &line), (int)row.result);
    if (row.result == NameRead::name) {
      // Built from length rather than up to the first zero byte, so a zero byte inside the name
      // would show up in the comparison.
      EXPECT_EQ(std::string(line.text, (size_t)line.length), row.name);
      EXPECT_EQ(line.text[line.length], '\0');
    }
    EXPECT_LT(line.length, kNameSize);
    // In the CR LF rows this call does the skipping: readName stopped at the CR, so readKey drops
    // the LF and gives y. It writes nothing, so the output compared next is still readName's
    // alone.
    EXPECT_EQ(readKey(con), row.key);
    EXPECT_EQ(written, row.written);
  }
}

// The LF of the refused line is still unread when the second readName starts. The dropLf left in
// con makes that call skip it; otherwise it would return an empty name.
TEST(TavletConsole, ReadNameRefusedThenNext) {
  Console con = scripted(std::string(120, 'x') + "\r\ngood.prd\r\nn");
  NameLine line;
  EXPECT_EQ((int)readName(con, &line), (int)NameRead::refused);
  EXPECT_EQ((int)readName(con, &line), (int)NameRead::name);
  EXPECT_STREQ(line.text, "good.prd");
  EXPECT_EQ(readKey(con), 'n');
  EXPECT_EQ(readKey(con), -1);
}

TEST(TavletConsole, ReadKeyTakesEveryByte) {
  Console con = scripted("Yx\n");
  EXPECT_EQ(readKey(con), 'Y');
  EXPECT_EQ(readKey(con), 'x');
  // The LF counts as a key here because no CR ended a line before it.
  EXPECT_EQ(readKey(con), '\n');
  EXPECT_EQ(readKey(con), -1);
}

}  // namespace
