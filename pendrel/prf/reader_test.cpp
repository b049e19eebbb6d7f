#include "pendrel/prf/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/console_capture.h"
#include "tests/support/text.h"

namespace {

// What a read left behind: the value, or the error report (as the compile
// prints it) and the status 1.
struct Outcome {
  std::string console;
  int status = -1;  // -1: no error
};

// fn reads from in and gives false at an error, which it leaves in *error.
template <typename Fn>
Outcome capture(const Source* in, Fn fn) {
  ConsoleCapture cap;
  Outcome o;
  ParseError error;
  if (!fn(&error)) {
    reportParseError(error, in);
    o.status = 1;
  }
  o.console = cap.text();
  return o;
}

// Input bytes held for as long as the reader works on them, in memory of
// their own size (no terminator after them), so that the sanitizer build
// sees a read past their end.
struct Held {
  std::unique_ptr<unsigned char[]> bytes;
  Source in;
  explicit Held(const std::string& b)
      : bytes(new unsigned char[b.size() ? b.size() : 1]),
        in(sourceOver((std::memcpy(bytes.get(), b.data(), b.size()), bytes.get()), b.size())) {}
};

// The bytes not yet read, up to the real end of the input: 0x1A is returned like any other byte.
// It consumes them, so the position is at the end afterwards.
std::string rest(Source* s) {
  std::string r;
  int c;
  while ((c = sourceGetc(s)) >= 0) r += (char)c;
  return r;
}

struct IntegerCase {
  const char* input;
  // The low 16 bits as signed: 70000 - 65536 gives 4464, and 40000 - 65536 gives -25536.
  int value;            // when no error
  const char* console;  // error report, or "" for none
  // A nullptr marks a case that must fail; the value is then not compared.
  const char* left;     // what the next read sees (no error)
};

TEST(ReadInteger, Cases) {
  const IntegerCase cases[] = {
      {"-5", -5, "", ""},
      {"  \t\r\n42 x", 42, "", " x"},
      {"12,13", 12, "", ",13"},
      {"1a", 1, "", ""},
      {"12AB;", 12, "", ";"},
      {"70000", 4464, "", ""},
      {"40000", -25536, "", ""},
      {"-32768", -32768, "", ""},
      {"00000000000000000007", 7, "", ""},  // 20 characters
      {"- 5", 0, "Expecting an integer\r\njust before:  5\r\n", nullptr},
      // a is a number character
      {"a1 z", 0, "Expecting an integer\r\njust before:  z\r\n", nullptr},
      {"+5", 0, "Expecting an integer\r\njust before: +5\r\n", nullptr},
      {",13", 0, "Expecting an integer\r\njust before: ,13\r\n", nullptr},
      {"", 0, "Expecting an integer\r\njust before: \r\n", nullptr},
      {"000000000000000000001x", 0, "Number is too long\r\njust before: x\r\n", nullptr},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.input);
    Held held(c.input);
    Source* in = &held.in;
    std::int16_t value = 0;
    Outcome o = capture(in, [&](ParseError* e) { return readInteger(in, &value, e); });
    EXPECT_EQ(o.console, c.console);
    if (c.left) {
      EXPECT_EQ(o.status, -1);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(rest(in), c.left);
    } else {
      EXPECT_EQ(o.status, 1);
    }
  }
}

// Integers in a row, as a width table holds them: each token ends where the
// next read begins, and a token that is no number stops the row.
TEST(ReadInteger, TokensInARow) {
  struct Row {
    std::string input;
    std::vector<int> values;
    const char* error;  // the report of the read after the values, or nullptr
    const char* left;   // without an error: what the next read sees
  };
  const Row rows[] = {
      {"1 12 123 1234 12345 0 00 000 0000", {1, 12, 123, 1234, 12345, 0, 0, 0, 0}, nullptr, ""},
      {"-1 -12 -123 -1234\t\r\n-0 x", {-1, -12, -123, -1234, 0}, nullptr, " x"},
      {"1a 12A 123f 1234b 9F;", {1, 12, 123, 1234, 9}, nullptr, ";"},
      {"65535 65536 99999999 -65535", {-1, 0, -7937, 1}, nullptr, ""},
      {"5 00000000000000000001 6}", {5, 1, 6}, nullptr, "}"},
      {"12\xB5 3", {12}, "Expecting an integer\r\njust before: \xB5 3\r\n", nullptr},
      {"1 2/3", {1, 2}, "Expecting an integer\r\njust before: /3\r\n", nullptr},  // '0' - 1
      {"1 2:3", {1, 2}, "Expecting an integer\r\njust before: :3\r\n", nullptr},  // '9' + 1
      {"1 -", {1}, "Expecting an integer\r\njust before: \r\n", nullptr},
      {"5 000000000000000000001x 5", {5}, "Number is too long\r\njust before: x 5\r\n", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.input));
    Held held(r.input);
    std::vector<int> values;
    Outcome o = capture(&held.in, [&](ParseError* e) {
      std::int16_t v;
      for (std::size_t i = 0; i < r.values.size(); i++) {
        if (!readInteger(&held.in, &v, e)) return false;
        values.push_back(v);
      }
      return !r.error || readInteger(&held.in, &v, e);
    });
    EXPECT_EQ(values, r.values);
    if (r.error) {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.console, r.error);
    } else {
      EXPECT_EQ(o.status, -1);
      EXPECT_EQ(rest(&held.in), r.left);
    }
  }
}

// Random tables of mostly plain numbers, now and then something else: a
// sign, a long number, hexadecimal letters, a byte above 0x7F, a brace, a
// token that is no number. Each token's outcome is known as it is made: the
// same values, the same position, the same errors.
TEST(ReadInteger, RandomTablesAgainstTheirTokens) {
  struct Token {
    const char* text;
    int value;
    const char* error;  // nullptr: a number
    std::size_t errorAt;  // where the report's context begins, in the token
  };
  const Token oddTokens[] = {
      {"-7", -7, nullptr, 0},
      {"12345", 12345, nullptr, 0},
      {"99999", -31073, nullptr, 0},
      {"1a", 1, nullptr, 0},
      {"0F", 0, nullptr, 0},
      {"-", 0, "Expecting an integer", 1},
      {"\xB5", 0, "Expecting an integer", 0},
      {"}", 0, "Expecting an integer", 0},
      {"x", 0, "Expecting an integer", 0},
      {"a1", 0, "Expecting an integer", 2},  // a number's letters, but not its start
      {";", 0, "Expecting an integer", 0},
      {"000000000000000000000001", 0, "Number is too long", 21},
      {"\t", 0, nullptr, 0},  // white space: no token
      {"\r\n", 0, nullptr, 0},
  };
  std::mt19937 random(20261225);
  for (int round = 0; round < 3000; round++) {
    std::string text;
    int count = 1 + (int)(random() % 300);
    std::vector<int> expected;
    std::size_t end = 0;  // after the last number read
    const char* error = nullptr;
    std::size_t errorAt = 0;
    for (int t = 0; t < count + 5; t++) {
      text += (random() % 8 == 0) ? "\n " : " ";
      std::size_t start = text.size();
      Token token{nullptr, 0, nullptr, 0};
      std::string own;
      if (random() % 40 == 0) {
        token = oddTokens[random() % (sizeof oddTokens / sizeof *oddTokens)];
        own = token.text;
      } else {
        token.value = (int)(random() % (random() % 2 ? 10000 : 1000));
        own = std::to_string(token.value);
      }
      text += own;
      if (own == "\t" || own == "\r\n") continue;
      if ((int)expected.size() == count || error) continue;
      if (token.error) {
        error = token.error;
        errorAt = start + token.errorAt;
      } else {
        expected.push_back(token.value);
        end = text.size();
      }
    }
    if (!error && (int)expected.size() < count) {
      error = "Expecting an integer";  // at the end of the input
      errorAt = text.size();
    }
    SCOPED_TRACE(testing::PrintToString(text));
    Held held(text);
    std::vector<int> values;
    Outcome o = capture(&held.in, [&](ParseError* e) {
      std::int16_t v;
      for (int i = 0; i < count; i++) {
        if (!readInteger(&held.in, &v, e)) return false;
        values.push_back(v);
      }
      return true;
    });
    ASSERT_EQ(values, expected);
    if (error) {
      ASSERT_EQ(o.status, 1);
      std::string context = text.substr(errorAt, 100);
      if (context.empty() || context.back() != '\n') context += '\n';
      ASSERT_EQ(o.console, crlf(std::string(error) + "\njust before: " + context));
    } else {
      ASSERT_EQ(o.status, -1);
      ASSERT_EQ(rest(&held.in), text.substr(end));
    }
  }
}

// Width tables read whole against the same tokens read one by one: random
// tables of the usual numbers and separators, now and then another token
// (a sign, a long number, hexadecimal letters, a number out of range, a
// byte that is none), closed by a brace or not. The values, where the
// reading stops and the report of an error are those of the plain read.
// count numbers of text read whole as token by token: the same words, the
// same place after them, the same report of an error.
void expectSameAsTokenByToken(const std::string& text, int count) {
  SCOPED_TRACE(testing::PrintToString(text));
  Held whole(text), byToken(text);
  std::vector<unsigned char> words(2 * (std::size_t)count, 0xEE);
  Outcome wholeOutcome = capture(&whole.in, [&](ParseError* e) {
    return readWordsInRange(&whole.in, words.data(), count, -32768, 65535, "Out of range", e);
  });
  std::vector<unsigned char> expected;
  Outcome tokenOutcome = capture(&byToken.in, [&](ParseError* e) {
    for (int i = 0; i < count; i++) {
      std::int32_t v;
      if (!readIntegerAsWritten(&byToken.in, &v, e)) return false;
      if (v < -32768 || v > 65535) return parseFailed(e, "Out of range", &byToken.in);
      expected.push_back((unsigned char)(v & 0xFF));
      expected.push_back((unsigned char)((std::uint32_t)v >> 8 & 0xFF));
    }
    return true;
  });
  ASSERT_EQ(wholeOutcome.status, tokenOutcome.status);
  ASSERT_EQ(wholeOutcome.console, tokenOutcome.console);
  if (tokenOutcome.status == -1) {
    ASSERT_EQ(words, expected);
    ASSERT_EQ(rest(&whole.in), rest(&byToken.in));
  } else {
    ASSERT_EQ(std::vector<unsigned char>(words.begin(), words.begin() + expected.size()),
              expected);
  }
}

// Tables of every form, the usual and the odd, read whole as token by
// token; and inputs whose last token that is no number (or a number of
// another form) comes before numbers that end the input.
TEST(ReadWordsInRange, SameAsTokenByToken) {
  const char* const separators[] = {" ", " ", " ", " ", "\n ", "\t", "\r\n  ", "  "};
  const char* const odd[] = {"-7", "-32768", "65535", "65536", "-32769", "12345", "99999", "1a",
                             "0F", "-", "x", "}", "\xB5", "0000000001", "00000000001",
                             "000000000000000000001", "2147483648", "+5", "5-3", ";", "-0",
                             "-1a", "-0000000001", "-00000000001", "-2147483648", "--1", "- 1",
                             "-32768}"};
  std::mt19937 random(20261231);
  for (int round = 0; round < 4000; round++) {
    int count = 1 + (int)(random() % 260);
    std::string text = random() % 2 ? "" : " ";
    int tokens = count + (int)(random() % 4);  // the last read may end the input
    for (int t = 0; t < tokens; t++) {
      if (t > 0) text += separators[random() % 8];
      if (random() % 30 == 0)
        text += odd[random() % (sizeof odd / sizeof *odd)];
      else if (random() % 10 == 0)
        text += std::to_string(-(long)(random() % (random() % 2 ? 1000 : 40000)));
      else
        text += std::to_string(random() % (random() % 4 ? 1000 : 100000));
    }
    if (random() % 4) text += random() % 2 ? "}" : "\n}";
    expectSameAsTokenByToken(text, count);
  }
  const std::pair<const char*, int> ends[] = {
      {"1 0F 2 3", 4}, {"1 0F 2 3", 2}, {"7 -3ccc", 2}, {"7 -3ccc 4", 3}, {"1 2 1a", 3},
      {"5-3", 2},      {"5-3 4", 3},    {"1 -", 2},     {"12 34", 2},     {"-5", 1},
      {"-5 -", 2},     {"0F", 1},       {"", 1},        {" ", 1},         {"99999 1", 2}};
  for (const auto& e : ends) expectSameAsTokenByToken(e.first, e.second);
}

struct StringCase {
  std::string input;
  // The text up to a 0x00, which the test cuts to the four characters that fit.
  std::string text;
  // Counts the text before the cut: "abcdefghij" gives 10 although four characters are stored.
  // This is how a caller can tell that a token was too long.
  std::size_t length;
  // Shows that a token is consumed whole even when its text is cut or ended by a 0x00, while the
  // byte that ends an unquoted token stays unread.
  std::string left;
};

TEST(ReadString, QuotedUnquotedAndCut) {
  const StringCase cases[] = {
      {"  word next", "word", 4, " next"},
      {"\"a\"\"b\" x", "a\"b", 3, " x"},
      {"\"two\r\nlines; ok\"", "two\r\nlines; ok", 14, ""},
      {"abc;def", "abc", 3, ";def"},
      {";x", "", 0, ";x"},
      {"", "", 0, ""},
      {"ab\x1a" "c", "ab", 2, "\x1a" "c"},
      {"\"\"", "", 0, ""},
      {std::string("ab\0cd ", 6), "ab", 2, " "},  // 0x00 ends the text
      {"abcdefghij k", "abcd", 10, " k"},          // read to the end, cut to fit
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.input);
    Held held(c.input);
    Source* in = &held.in;
    char dest[5];
    std::size_t len = 0;
    ParseError error;
    ASSERT_TRUE(readString(in, dest, sizeof dest, &len, &error));
    EXPECT_EQ(std::string(dest), c.text.substr(0, 4));
    EXPECT_EQ(len, c.length);
    EXPECT_EQ(rest(in), c.left);
  }
}

// Tokens built from pieces whose meaning is known, so that quotes, 0x00,
// 0x1A and the word's end fall at every offset of a token.
TEST(ReadString, RandomTokensFromKnownPieces) {
  std::mt19937 random(1225);
  const std::string plainBytes = "abcXYZ019 ;\t\r\n\\e~\x7f\xff";
  const std::string enders = " \t\r\n;\x1a";
  auto plainRun = [&](bool quoted) {
    std::string run;
    for (int n = (int)(random() % 40); n > 0; n--) {
      char c = plainBytes[random() % plainBytes.size()];
      if (!quoted && enders.find(c) != std::string::npos) c = 'w';
      run += c;
    }
    return run;
  };
  for (int round = 0; round < 3000; round++) {
    bool quoted = random() % 4 != 0;
    bool broken = quoted && random() % 6 == 0;
    std::string input = quoted ? "\"" : "", text;
    bool ended = false;
    for (int pieces = (int)(random() % 12); pieces > 0; pieces--) {
      std::string piece;
      switch (random() % 5) {
        case 0: piece = std::string(1, '\0'); break;
        case 1: piece = quoted ? "\"\"" : "q"; break;
        default: piece = plainRun(quoted);
      }
      if (input.empty() && !piece.empty() && piece[0] == '"') piece = "w";  // not quoted
      input += piece;
      if (piece == "\"\"") piece = "\"";
      if (piece == std::string(1, '\0')) ended = true;
      if (!ended) text += piece;
    }
    if (input.empty()) input = text = "w";  // white before a token is skipped
    bool unclosed = broken && random() % 2;  // else a 0x1A before the quote
    if (broken && !unclosed) input += '\x1a';
    if (quoted && !unclosed) input += '"';
    std::string left;
    if (!quoted && random() % 4 != 0) left = enders[random() % enders.size()];
    if (random() % 2) left += " 12 next";
    input += left;
    SCOPED_TRACE(testing::PrintToString(input));
    Held held(input);
    std::vector<char> dest(1 + random() % 300);
    std::size_t length = 0;
    Outcome o = capture(&held.in, [&](ParseError* e) {
      return readString(&held.in, dest.data(), dest.size(), &length, e);
    });
    if (broken) {
      ASSERT_EQ(o.status, 1);
      ASSERT_EQ(o.console, "Unexpected end-of-file");
      continue;
    }
    ASSERT_EQ(o.status, -1);
    ASSERT_EQ(std::string(dest.data()), text.substr(0, dest.size() - 1));
    ASSERT_EQ(length, text.size());
    ASSERT_EQ(rest(&held.in), left);
  }
}

TEST(ReadString, UnclosedQuoteHasNoContext) {
  for (const char* input : {"\"abc", "\"ab\x1a" "cd\""}) {
    Held held(input);
    Source* in = &held.in;
    char dest[80];
    std::size_t length;
    Outcome o =
        capture(in, [&](ParseError* e) { return readString(in, dest, sizeof dest, &length, e); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.console, "Unexpected end-of-file");
  }
}

// The end of an unquoted token found by words against byte by byte: each
// byte value at each place, among letters and bytes that end nothing, in
// allocations of exactly their size.
TEST(ReadString, UnquotedEndSameAsByteByByte) {
  std::mt19937 random(3112);
  for (int round = 0; round < 20000; round++) {
    std::size_t n = random() % 40;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[n ? n : 1]);
    for (std::size_t i = 0; i < n; i++)
      bytes[i] = (unsigned char)(random() % 3 ? 'a' + random() % 26 : random());
    if (n && random() % 2) bytes[random() % n] = (unsigned char)(random() % 2 ? ' ' : random());
    const unsigned char* p = bytes.get();
    ASSERT_EQ(unquotedEnd(p, p + n), unquotedEndPlain(p, p + n)) << round;
  }
}

// Tokens of every kind, quoted and not, with doubled quotes, 0x00, 0x1A
// and the end of the input among them, read whole and a run at a time.
TEST(ReadString, SameAsByteRunByByteRun) {
  std::mt19937 random(2712);
  const char* const pieces[] = {"a", "bc", "\"\"", " ", "\x1a", "" /* 0x00 */,
                                "\\e", ";", "\r\n", "xyzxyzxyz"};
  for (int round = 0; round < 20000; round++) {
    std::string text = random() % 4 ? "\"" : "";
    int count = (int)(random() % 12);
    for (int i = 0; i < count; i++) {
      std::size_t k = random() % 10;
      text += k == 5 ? std::string(1, '\0') : std::string(pieces[k]);
    }
    if (random() % 4) text += "\" rest";
    SCOPED_TRACE(testing::PrintToString(text));
    std::size_t capacity = 1 + random() % 24;
    Held whole(text), runs(text);
    std::string a(capacity, '\xEE'), b(capacity, '\xEE');
    std::size_t aLength = 0, bLength = 0;
    Outcome aOutcome = capture(&whole.in, [&](ParseError* e) {
      return readString(&whole.in, &a[0], capacity, &aLength, e);
    });
    Outcome bOutcome = capture(&runs.in, [&](ParseError* e) {
      return readStringPlain(&runs.in, &b[0], capacity, &bLength, e);
    });
    ASSERT_EQ(aOutcome.status, bOutcome.status);
    ASSERT_EQ(aOutcome.console, bOutcome.console);
    if (aOutcome.status != -1) continue;
    ASSERT_EQ(std::string(a.c_str()), std::string(b.c_str()));  // past the terminator: unused
    ASSERT_EQ(aLength, bLength);
    ASSERT_EQ(whole.in.tokenStart, runs.in.tokenStart);
    ASSERT_EQ(rest(&whole.in), rest(&runs.in));
  }
}

// Every text of up to three characters of digits and others: the value
// and the oddness read at once as a digit at a time.
TEST(ParseEscapes, NumericEscapeAsDigitByDigit) {
  const char alphabet[] = "0123456789x\\";
  const int letters = (int)sizeof alphabet - 1;
  for (int length = 0; length <= 3; length++) {
    int texts = 1;
    for (int i = 0; i < length; i++) texts *= letters;
    for (int t = 0; t < texts; t++) {
      unsigned char text[3];
      for (int i = 0, k = t; i < length; i++, k /= letters)
        text[i] = (unsigned char)alphabet[k % letters];
      bool odd = false, oddPlain = false;
      ASSERT_EQ(numericEscape(text, text + length, &odd),
                numericEscapePlain(text, text + length, &oddPlain))
          << std::string((const char*)text, (std::size_t)length);
      ASSERT_EQ(odd, oddPlain) << std::string((const char*)text, (std::size_t)length);
    }
  }
}

struct EscapeCase {
  const char* text;
  // A string with its own length, since an escape can produce a 0x00.
  std::string bytes;
  const char* warnings;
};

TEST(ParseEscapes, Table) {
  const EscapeCase cases[] = {
      {"\\e(s3T", "\x1b(s3T", ""},
      {"a\\\\b", "a\\b", ""},
      {"\\127", "\x7f", ""},
      {"\\027", "\x1b", ""},
      {"\\300", "\x2c", ""},
      {"\\27E", "\x1b", ""},   // three characters consumed, E too
      {"\\1234", "{4", ""},
      {"\\7", "\x07", ""},     // the text ends within the escape
      {"\\07", "\x07", ""},
      {"\\E", "E", "warning: \\E (\\45 hex) appears in a string\r\n"},
      {"\\q", "q", "warning: \\q (\\71 hex) appears in a string\r\n"},
      // A control byte is shown in its text form.
      {"\\\x0e", "\x0e", "warning: \\\\014 (\\E hex) appears in a string\r\n"},
      {"ab\\", std::string("ab\0", 3), "warning: \\\\000 (\\0 hex) appears in a string\r\n"},
      {"", "", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint8_t counted[256];
    unsigned char unknown[kMaxUnknownEscapes];
    ConsoleCapture cap;
    int n = parseEscapes(c.text, counted, unknown);
    for (int i = 0; i < n; i++) printEscapeWarning(unknown[i]);
    Outcome o;
    o.console = cap.text();
    EXPECT_EQ(std::string((const char*)counted + 1, counted[0]), c.bytes);
    EXPECT_EQ(o.console, c.warnings);
  }
}

// The reading notes a numeric escape that is not read as it is written,
// as findOddEscape finds it, so that no one looks for one where none is.
TEST(ParseEscapes, OddNumbersAreNoted) {
  const std::pair<const char*, bool> cases[] = {
      {"\\127\\255\\000", false}, {"\\e\\\\x", false}, {"\\q", false},
      {"\\256", true},              {"\\27E", true},       {"ab\\7", true},
      {"\\07", true},               {"\\1234", false},     {"\\12\\x", true},
  };
  for (const auto& c : cases) {
    std::uint8_t counted[256];
    unsigned char unknown[kMaxUnknownEscapes];
    bool odd = false;
    parseEscapes(c.first, counted, unknown, &odd);
    EXPECT_EQ(odd, c.second) << c.first;
  }
}

// Texts of known pieces, as long as a string may be and longer: the bytes,
// cut at 255.
TEST(ParseEscapes, RandomTextsFromKnownPieces) {
  std::mt19937 random(2512);
  for (int round = 0; round < 3000; round++) {
    std::string text, bytes;
    while (text.size() < 20 + random() % 300) {
      switch (random() % 6) {
        case 0: text += "\\e"; bytes += '\x1b'; break;
        case 1: text += "\\\\"; bytes += '\\'; break;
        case 2: {
          int value = (int)(random() % 1000);
          char digits[4];
          std::snprintf(digits, sizeof digits, "%03d", value);
          text += std::string("\\") + digits;
          bytes += (char)(value & 0xFF);
          break;
        }
        default:
          for (int n = (int)(random() % 40); n > 0; n--) {
            char c = (char)(1 + random() % 255);
            if (c == '\\') c = '/';
            text += c;
            bytes += c;
          }
      }
    }
    SCOPED_TRACE(testing::PrintToString(text));
    std::uint8_t counted[256];
    unsigned char unknown[kMaxUnknownEscapes];
    parseEscapes(text.c_str(), counted, unknown);
    bytes.resize(std::min<std::size_t>(bytes.size(), 255));
    ASSERT_EQ(std::string((const char*)counted + 1, counted[0]), bytes);
  }
}

// The unknown escapes come back for the caller to show, or not (the
// checker reports them itself): nothing is printed meanwhile.
TEST(ParseEscapes, WarningsAreTheCallers) {
  std::uint8_t counted[256];
  unsigned char unknown[kMaxUnknownEscapes];
  const char* text = "\\E(s3T\\q";
  ConsoleCapture cap;
  EXPECT_EQ(parseEscapes(text, counted, unknown), 2);
  EXPECT_EQ(cap.text(), "");
  EXPECT_EQ(std::string((const char*)unknown, 2), "Eq");
  EXPECT_EQ(std::string((const char*)counted, counted[0] + 1u), "\x06" "E(s3Tq");
}

TEST(ParseEscapes, LongestTextFits) {
  std::string text(255, '\x01');
  std::uint8_t counted[256];
  unsigned char unknown[kMaxUnknownEscapes];
  parseEscapes(text.c_str(), counted, unknown);
  EXPECT_EQ(counted[0], 255);
  // The most unknown escapes a string holds.
  std::string unknowns;
  for (int i = 0; i < 127; i++) unknowns += "\\q";
  EXPECT_EQ(parseEscapes((unknowns + "\\").c_str(), counted, unknown), kMaxUnknownEscapes);
}

// Unlike readInteger, this has no error: text without digits is 0, and so is a minus sign followed
// by a space. Values wrap in 16 bits, so 65536 is 0 and 65535 is -1.
TEST(DecimalValue, Table) {
  const std::pair<const char*, int> cases[] = {
      {"306", 306}, {"  \t288x", 288}, {"-12", -12}, {"", 0},   {"x20", 0},
      {"x", 0},     {"65536", 0},      {"65535", -1}, {" - 3", 0},
  };
  for (auto& c : cases) EXPECT_EQ(decimalValue(c.first), c.second) << c.first;
}

TEST(ParseError, ContextIsAtMostHundredBytesAndStopsAtEndOfText) {
  std::string longTail(150, 'x');
  Held held("\n" + longTail);
  Source* in = &held.in;
  Outcome o = capture(in, [&](ParseError* e) { return parseFailed(e, "Bad", in); });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.console, "Bad\r\njust before: \r\n" + std::string(99, 'x') + "\r\n");

  Held endOfText("ab\x1a" "cd");
  o = capture(&endOfText.in, [&](ParseError* e) { return parseFailed(e, "Bad", &endOfText.in); });
  EXPECT_EQ(o.console, "Bad\r\njust before: ab\r\n");

  // Control bytes in their text form, the layout's as they are; no second
  // line end after a line feed.
  Held controls("\x0e\x0f\a\x1b[?1049h \x9b" "2J\x7f\x85\xa0\t\r\n");
  o = capture(&controls.in, [&](ParseError* e) { return parseFailed(e, "Bad", &controls.in); });
  EXPECT_EQ(o.console,
            "Bad\r\njust before: \\014\\015\\007\\e[?1049h \\1552J\\127\\133\xa0\t\r\r\n");

  o = capture(nullptr, [&](ParseError* e) { return parseFailed(e, "No context", in); });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.console, "No context");
}

TEST(ReadIntegerAsWritten, KeepsTheValueBeyondSixteenBits) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"300", 300},
      {"70000", 70000},
      {"-40000", -40000},
      {"12AB", 12},
      {"-0", 0},
      {"00000000000000065536", 65536},
      {"2147483646", 2147483646},
      {"2147483647", kIntegerBeyond},
      {"99999999999999999999", kIntegerBeyond},
      {"-99999999999999999999", -kIntegerBeyond},
  };
  for (const auto& c : cases) {
    Held held(c.first);
    std::int32_t value = 0;
    ParseError error;
    EXPECT_TRUE(readIntegerAsWritten(&held.in, &value, &error)) << c.first;
    EXPECT_EQ(value, c.second) << c.first;
  }
}

// A named input adds the place of the failing token on a line of its own:
// line by line feeds, column by bytes (a tab is one).
TEST(ParseError, NamedInputsGetThePlaceOfTheToken) {
  struct Case {
    const char* what;
    std::string input;
    int integersFirst;  // read before the failing read
    bool string;        // the failing read: a string, else an integer
    std::string console;
  };
  const Case cases[] = {
      {"a word where a number must be", "1\n  x y", 1, false,
       "Expecting an integer\njust before: x y\nf.prt:2:3: error: Expecting an integer\n"},
      {"context that ends with a line end", "1\n\tx\n", 1, false,
       "Expecting an integer\njust before: x\nf.prt:2:2: error: Expecting an integer\n"},
      {"the end of the file", "1\n2\n", 2, false,
       "Expecting an integer\njust before: \nf.prt:3:1: error: Expecting an integer\n"},
      {"a minus sign alone", "1 -\n5", 1, false,
       "Expecting an integer\njust before: \n5\nf.prt:1:3: error: Expecting an integer\n"},
      {"a number too long", "\n\n 123456789012345678901x", 0, false,
       "Number is too long\njust before: x\nf.prt:3:2: error: Number is too long\n"},
      {"context cut at 0x1A", "x\x1Ay", 0, false,
       "Expecting an integer\njust before: x\nf.prt:1:1: error: Expecting an integer\n"},
      {"a string that never closes, where it began", "1\n \"ab\ncd\n", 1, true,
       "Unexpected end-of-file\nf.prt:2:2: error: Unexpected end-of-file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Held held(c.input);
    held.in.name = "f.prt";
    Outcome o = capture(&held.in, [&](ParseError* e) {
      std::int16_t v;
      for (int i = 0; i < c.integersFirst; i++)
        if (!readInteger(&held.in, &v, e)) return true;  // not the read that fails
      char dest[80];
      std::size_t length;
      if (c.string) return readString(&held.in, dest, sizeof dest, &length, e);
      return readInteger(&held.in, &v, e);
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.console, crlf(c.console));
  }
}

TEST(ParseError, ThePlaceOfACharacterExpected) {
  Held held("1 2\n  x");
  held.in.name = "f.prt";
  Outcome o = capture(&held.in, [&](ParseError* e) {
    std::int16_t v;
    if (!readInteger(&held.in, &v, e) || !readInteger(&held.in, &v, e)) return true;
    return expectChar('{', &held.in, true) || parseFailed(e, "Expecting {", &held.in);
  });
  EXPECT_EQ(o.console, crlf("Expecting {\njust before: x\nf.prt:2:3: error: Expecting {\n"));
}

// A column counts bytes from 1, and a line feed belongs to the line it ends: offset 2 is 1:3 and
// offset 3 is 2:1. An offset past the end, such as 99, gives the place of the end, 4:1.
TEST(SourcePlace, CountsLinesAndColumnsFromAnyEarlierPlace) {
  const std::string text = "ab\n\ncd\tef\n";
  Source in = sourceOver(text.data(), text.size());
  const struct {
    std::size_t offset;
    long line, column;
  } cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {4, 3, 1}, {8, 3, 5}, {10, 4, 1}, {99, 4, 1}};
  PlaceCursor cursor{0, {1, 1}};
  for (const auto& c : cases) {
    TextPlace fresh = sourcePlace(&in, c.offset);
    EXPECT_EQ(fresh.line, c.line) << c.offset;
    EXPECT_EQ(fresh.column, c.column) << c.offset;
    TextPlace onward = sourcePlaceAfter(&in, &cursor, c.offset);
    EXPECT_EQ(onward.line, c.line) << c.offset;
    EXPECT_EQ(onward.column, c.column) << c.offset;
  }
  // Offset 5 is the d of the third line, so going back must give 3:2 and not a place counted on
  // from the end.
  TextPlace back = sourcePlaceAfter(&in, &cursor, 5);  // before the cursor
  EXPECT_EQ(back.line, 3);
  EXPECT_EQ(back.column, 2);
}

// The first call leaves the comma for the second, which consumes it. The third finds x, returns
// false and leaves it unread.
TEST(ExpectChar, LooksAheadOrConsumes) {
  Held held("  ,x");
  Source* in = &held.in;
  EXPECT_TRUE(expectChar(',', in, false));
  EXPECT_TRUE(expectChar(',', in, true));
  EXPECT_FALSE(expectChar(',', in, true));
  EXPECT_EQ(rest(in), "x");
  EXPECT_FALSE(expectChar(',', in, false));  // end of input
}

}  // namespace
