/*
 * Runs the console dialogue on scripted keys and compares the output byte for byte, echo, bells
 * and line ends included. ConsoleCapture supplies the keys and collects the text; the file tests
 * work in a TempDir and also look at what is on disk afterwards. In the expected texts a typed
 * Enter at a line prompt shows as "\r\r\n": readKey echoes the CR, then readLine prints a line
 * feed, which comes out as CR LF.
 */
#include "pendrel/console/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/console_capture.h"
#include "tests/support/harness.h"

namespace {

// Only the line feed is expanded; a CR written by itself goes out as it is.
TEST(ConsoleOutput, LineFeedBecomesCrLf) {
  ConsoleCapture cap;
  consolePrintf("a\nb%c%s\n", 'c', "d");
  consolePutc('\r');
  EXPECT_EQ(cap.text(), "a\r\nbcd\r\n\r");
}

// The terminator's index equals the length, 3 for "ptl"; askChoice counts its answers this way. Of
// the two leading dots the first is found.
TEST(IndexOfChar, FindsFirstOrTerminator) {
  EXPECT_EQ(indexOfChar('t', "ptl"), 1);
  EXPECT_EQ(indexOfChar('x', "ptl"), -1);
  EXPECT_EQ(indexOfChar(0, "ptl"), 3);
  EXPECT_EQ(indexOfChar('.', "../a.b"), 0);
}

// The keys are a std::string because the capture takes one; the line is what the buffer must hold
// once Enter is read.
struct LineCase {
  std::string keys;
  const char* line;
  std::string echo;  // what the console shows
};

// A backspace is echoed by readKey and then followed by " \b" from readLine, which blanks the
// character, so taking back one letter shows "\b \b". With capacity 4, three letters fit beside
// the terminator: d, e and f are still echoed, but each is followed by a bell and not stored.
TEST(ReadLine, EditingAndLineEnds) {
  const LineCase cases[] = {
      {"ab\bc\r", "ac", "ab\b \bc\r\r\n"},
      {"\bx\r", "x", "\b\ax\r\r\n"},            // backspace on an empty line rings
      {"\r", "", "\r\r\n"},
      {"ab\n", "ab", "ab\r\r\n"},               // a line feed alone is Enter
      {"ab\x7f\n", "a", "ab\b \b\r\r\n"},       // DEL is backspace
      {"abcdef\r", "abc", "abcd\ae\af\a\r\r\n"},  // capacity 4: the rest rings
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.keys);
    ConsoleCapture cap(c.keys);
    char buf[4];
    // Fresh for each case, so that a CR ending one case cannot swallow a line feed that starts the
    // next.
    Keys keys;
    EXPECT_TRUE(readLine(&keys, buf, sizeof buf));
    EXPECT_STREQ(buf, c.line);
    EXPECT_EQ(cap.text(), c.echo);
  }
}

// The first line feed follows a CR and gives neither key nor echo. The last two both count as
// Enter, since lastWasCR records the byte as it arrived, not the CR a line feed is turned into.
TEST(ReadKey, LineFeedAfterCarriageReturnIsDropped) {
  ConsoleCapture cap("\r\nx\n\n");
  Keys keys;
  EXPECT_EQ(readKey(&keys), 13);
  EXPECT_EQ(readKey(&keys), 'x');
  EXPECT_EQ(readKey(&keys), 13);
  EXPECT_EQ(readKey(&keys), 13);
  EXPECT_EQ(cap.text(), "\rx\r\r");
}

// The end of input is no one-time event: each later call meets it again, and readLine and
// askChoice pass it on as false and -1.
TEST(ReadKey, EndOfInputIsNoAnswer) {
  ConsoleCapture cap("");
  Keys keys;
  EXPECT_EQ(readKey(&keys), -1);
  EXPECT_EQ(cap.text(), "\r\nEnd of input: no answer to read.\r\n");
  char line[8];
  EXPECT_FALSE(readLine(&keys, line, sizeof line));
  EXPECT_EQ(askChoice(&keys, "Go on", "yn"), -1);
}

TEST(AskChoice, RetriesUntilAnAnswer) {
  // The length is given because the keys hold a zero byte, where a plain C string would end; the
  // expected text, 78 bytes long, needs the same. The zero is echoed but refused as an answer, and
  // Y is echoed as typed but returned in lower case.
  ConsoleCapture cap(std::string("q\0Y", 3));
  Keys keys;
  EXPECT_EQ(askChoice(&keys, "Go on", "yn"), 'y');
  EXPECT_EQ(cap.text(), std::string("Go on (y or n)>q\r\n\aTry again\r\n"
                                    "Go on (y or n)>\0\r\n\aTry again\r\n"
                                    "Go on (y or n)>Y\r\n",
                                    78));
}

// Exactly two answers are joined by "or"; other counts take the list form.
TEST(AskChoice, ListOfOtherLength) {
  ConsoleCapture cap("c");
  Keys keys;
  EXPECT_EQ(askChoice(&keys, "Pick", "abc"), 'c');
  EXPECT_EQ(cap.text(), "Pick (one of: a,b,c)>c\r\n");
}

TEST(FileDialogue, ReadingAsksUntilAFileOpens) {
  TempDir dir;
  writeFile(dir.file("good"), "x");
  std::string keys = dir.file("goox\bd") + "\r";
  ConsoleCapture cap(keys);
  // An empty name makes the first open fail, which leads to the prompt and leaves two spaces in
  // the message where the name would be.
  char name[kNameCapacity] = "";
  Input in;
  Keys state;
  ASSERT_TRUE(openForReading(&state, &in, name, sizeof name));
  Bytes b;
  EXPECT_EQ(readInput(&in, name, &b, 10), InputRead::kWhole);
  EXPECT_EQ(std::string((const char*)b.data, b.size), "x");
  EXPECT_EQ(in.fd, -1);  // read once and closed
  bytesFree(&b);
  EXPECT_EQ(std::string(name), dir.file("good"));
  EXPECT_EQ(cap.text(), "Can't open file  (No such file or directory); try another name>" +
                            dir.file("goox\b \bd") + "\r\r\n");
}

// Enter alone at a name prompt ends the dialogue, for an input and for an
// output after a no; nothing is made.
TEST(FileDialogue, EnterAloneGivesNoName) {
  TempDir dir;
  std::string existing = dir.file("fonts.prf");
  writeFile(existing, "old");
  {
    ConsoleCapture cap("\r");
    char name[kNameCapacity];
    std::snprintf(name, sizeof name, "%s", dir.file("gone.prt").c_str());
    Input in;
    Keys keys;
    EXPECT_FALSE(openForReading(&keys, &in, name, sizeof name));
    EXPECT_EQ(cap.text(), "Can't open file " + dir.file("gone.prt") +
                              " (No such file or directory); try another name>\r\r\n"
                              "No name given: nothing done.\r\n");
  }
  {
    // The n answers the overwrite question; the rest is typed at the name prompt that follows.
    ConsoleCapture cap("nab\b\b\r");  // a name typed and taken back is none
    char name[kNameCapacity];
    std::snprintf(name, sizeof name, "%s", existing.c_str());
    struct stat input = {};
    FileTarget target;
    Keys keys;
    EXPECT_FALSE(chooseOutput(&keys, name, sizeof name, "in", &input, &target, true));
    EXPECT_EQ(cap.text(), existing + " already exists. Do you want to overwrite it (y or n)>n\r\n"
                                     "Can't open file " + existing + "; try another name>" +
                              "ab\b \b\b \b\r\r\nNo name given: nothing done.\r\n");
  }
  EXPECT_EQ(readFile(existing), "old");
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"fonts.prf"});
}

// Where an output goes: nothing is written by the dialogue itself, and the
// file chosen takes the bytes written afterwards.
TEST(FileDialogue, OverwriteQuestionAndRefusal) {
  TempDir dir;
  std::string existing = dir.file("fonts.prf");
  writeFile(existing, "old");
  std::string fresh = dir.file("new.prf");
  // The zeroed stat stands for an input that is none of the files here, so the same-file refusal
  // stays out of the way.
  struct stat input = {};
  // The x is no answer and brings the question again, n refuses the existing file, and the rest is
  // the new name. That name does not exist yet, so no second question comes.
  ConsoleCapture cap("xn" + fresh + "\r");
  char name[kNameCapacity];
  std::snprintf(name, sizeof name, "%s", existing.c_str());
  FileTarget target;
  Keys keys;
  ASSERT_TRUE(chooseOutput(&keys, name, sizeof name, "in", &input, &target, true));
  EXPECT_EQ(std::string(name), fresh);
  EXPECT_FALSE(fileExists(fresh));
  ASSERT_TRUE(targetWrite(&target, "a\nb", 3));
  EXPECT_EQ(readFile(existing), "old");
  // The line feed stays a single byte: only console output gets CR LF.
  EXPECT_EQ(readFile(fresh), "a\nb");
  EXPECT_EQ(cap.text(), existing + " already exists. Do you want to overwrite it (y or n)>x\r\n"
                                   "\aTry again\r\n"
                                   "Do you want to overwrite it (y or n)>n\r\n"
                                   "Can't open file " + existing + "; try another name>" + fresh +
                            "\r\r\n");
}

// With ask clear the search for existing files is skipped, so an empty key script is enough and
// nothing is printed.
TEST(FileDialogue, WithoutAskingAnExistingFileIsTaken) {
  TempDir dir;
  std::string existing = dir.file("fonts.prf");
  writeFile(existing, "old");
  struct stat input = {};
  ConsoleCapture cap;
  char name[kNameCapacity];
  std::snprintf(name, sizeof name, "%s", existing.c_str());
  FileTarget target;
  Keys keys;
  ASSERT_TRUE(chooseOutput(&keys, name, sizeof name, "in", &input, &target, false));
  ASSERT_TRUE(targetWrite(&target, "new", 3));
  EXPECT_EQ(readFile(existing), "new");
  EXPECT_EQ(cap.text(), "");
}

// existsAsFile leaves directories out, so no overwrite question is asked; the refusal comes from
// targetPrepare, with the system's reason.
TEST(FileDialogue, DirectoryIsNotAFile) {
  TempDir dir;
  std::string file = dir.file("f");
  struct stat input = {};
  ConsoleCapture cap(file + "\r");
  char name[kNameCapacity];
  std::snprintf(name, sizeof name, "%s", dir.path().c_str());
  FileTarget target;
  Keys keys;
  EXPECT_TRUE(chooseOutput(&keys, name, sizeof name, "in", &input, &target, true));
  EXPECT_EQ(cap.text(), "Can't open file " + dir.path() + " (Is a directory); try another name>" +
                            file + "\r\r\n");
}

TEST(FileDialogue, TheInputIsNeverTheOutput) {
  // Through a symbolic link or typed at the retry prompt, before any
  // question about overwriting.
  TempDir dir;
  std::string in = dir.file("x.prt");
  writeFile(in, "text");
  ASSERT_EQ(symlink("x.prt", dir.file("x.prf").c_str()), 0);
  struct stat input;
  ASSERT_EQ(stat(in.c_str(), &input), 0);
  for (bool ask : {true, false}) {
    // Without keys the name is the link from the start; otherwise it begins empty, which brings
    // the prompt, and the input's own name is typed there.
    for (const std::string& keys : {std::string(), in + "\r"}) {
      ConsoleCapture cap(keys);
      char name[kNameCapacity];
      std::snprintf(name, sizeof name, "%s", keys.empty() ? dir.file("x.prf").c_str() : "");
      FileTarget target;
      Keys state;
      EXPECT_FALSE(chooseOutput(&state, name, sizeof name, in.c_str(), &input, &target, ask));
      std::string report = "Can't convert " + in + " into " + name + ": they are the same file.\r\n";
      // Only the end is compared, because the typed case prints the name prompt and its echo
      // before the refusal.
      EXPECT_EQ(cap.text().substr(cap.text().size() - report.size()), report);
    }
  }
  EXPECT_EQ(readFile(in), "text");
}

}  // namespace
