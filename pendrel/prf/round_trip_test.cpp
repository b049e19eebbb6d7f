// Text to PRF to text to PRF: the byte forms of every value, and random
// descriptions.
#include <gtest/gtest.h>

#include <dirent.h>

#include <bitset>
#include <random>
#include <string>
#include <vector>

#include "fuzz/prf_walk.h"
#include "tests/support/conversion.h"
#include "tests/support/files.h"

using namespace conv;

namespace {

// The text form of one byte of a counted string.
std::string form(int b) {
  if (b == '"') return "\"\"";
  if (b == '\\') return "\\\\";
  if (b == 0x1B) return "\\e";
  if (b >= 0x20 && b <= 0x7E) return std::string(1, (char)b);
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\%03d", b);
  return buf;
}

TEST(RoundTrip, EveryByteValue) {
  // Spot checks of the forms themselves.
  EXPECT_EQ(form(0x07) + form(0x00) + form(0xFF) + form(0x7E) + form(0x7F), "\\007\\000\\255~\\127");

  // Four fonts, each string holding 32 consecutive byte values.
  Prf prf;
  prf.text("all bytes").byte(0x1A).byte(2).byte(4).byte(0);
  std::string text = "\"all bytes\"\n4\n";
  for (int f = 0; f < 4; f++) {
    std::string s[2], q[2];
    for (int k = 0; k < 2; k++) {
      for (int b = (f * 2 + k) * 32; b < (f * 2 + k + 1) * 32; b++) {
        s[k] += (char)b;
        q[k] += form(b);
      }
    }
    prf.text("F" + std::to_string(f)).byte(1).byte(2).word(3).word(4).byte(5).counted(s[0]).counted(s[1]);
    text += "F" + std::to_string(f) + " 1 2 3 4 5 \"" + q[0] + "\" \"" + q[1] + "\"\n";
  }
  prf.byte(0);
  text += "0\n";

  Outcome t = toText(prf.bytes);
  ASSERT_EQ(t.status, 0);
  EXPECT_EQ(t.output, crlf(text));
  Outcome p = toPrf(t.output);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.console, "");
  EXPECT_EQ(p.output, prf.bytes);
}

// Each byte value in a string among letters that need no form, at each of
// the last places of a string of 24 or 40 bytes: its text form, and back.
TEST(RoundTrip, EveryByteValueAtManyPlacesOfAString) {
  // Fifteen fonts at most, so that the result stays version 2.
  for (int length : {24, 40}) {
    for (int b = 0; b <= 255; b++) {
      SCOPED_TRACE(std::to_string(length) + " bytes, value " + std::to_string(b));
      int fonts = length == 24 ? 12 : 15;
      Prf prf;
      prf.text("x").byte(0x1A).byte(2).byte(fonts).byte(0);
      std::string text = "\"x\"\n" + std::to_string(fonts) + "\n";
      for (int f = 0; f < fonts; f++) {
        std::string s[2], q[2];
        for (int k = 0; k < 2; k++) {
          int at = length - 2 * fonts + f * 2 + k;  // the string's last 24 or 30 places
          s[k] = std::string(length, 'x');
          s[k][at] = (char)b;
          q[k] = std::string(at, 'x') + form(b) + std::string(length - 1 - at, 'x');
        }
        prf.text("F").byte(1).byte(2).word(3).word(4).byte(5).counted(s[0]).counted(s[1]);
        text += "F 1 2 3 4 5 \"" + q[0] + "\" \"" + q[1] + "\"\n";
      }
      prf.byte(0);
      text += "0\n";
      Outcome t = toText(prf.bytes);
      ASSERT_EQ(t.status, 0);
      ASSERT_EQ(t.output, crlf(text));
      EXPECT_EQ(toPrf(t.output).output, prf.bytes);
    }
  }
}

// Random valid descriptions, written with the varied spellings the reader
// accepts; what they must come back as is known from the generator.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return between(0, 99) < percent; }

  std::string white() {
    static const char* kinds[] = {" ", "\n", "\r\n", "\t", " \t\r\n  "};
    return kinds[between(0, 4)];
  }

  // Bytes the text carries as they are: no 0x1A, a line feed only after a
  // carriage return; blanks, quotes and semicolons often.
  std::string text(int n) {
    static const char kOften[] = " \t\r\n;\"";
    std::string s;
    while ((int)s.size() < n) {
      int c = chance(20) ? kOften[between(0, 5)] : between(1, 0xFF);
      if (c == 0x1A || (c == '\n' && (s.empty() || s.back() != '\r'))) continue;
      s += (char)c;
    }
    return s;
  }

  std::string name() { return text(chance(10) ? 0 : chance(80) ? between(1, 12) : between(1, 79)); }
  std::string commentary() { return text(chance(70) ? between(0, 40) : between(0, 255)); }

  std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  }

  // As a token: quoted or, when it may be, bare.
  std::string nameToken(const std::string& s) {
    bool word = !s.empty() && s.find_first_of(" \t\r\n;\"") == std::string::npos;
    return word && chance(50) ? s : quoted(s);
  }

  // Random bytes, and their token in one of the spellings that give them
  // back. Bounded so that both this token and the one the conversion
  // writes stay within 255 characters.
  void counted(std::string& bytes, std::string& token, std::bitset<256>& seen) {
    int n = between(0, 70);
    int written = 0, raw = 0;
    bytes.clear();
    token = "\"";
    for (int i = 0; i < n; i++) {
      int b = between(0, 255);
      std::string spelled = spell(b);
      int cost = (int)form(b).size() - (b == '"' ? 1 : 0);
      int rawCost = (int)spelled.size() - (b == '"' ? 1 : 0);
      if (written + cost > 255 || raw + rawCost > 255) break;
      written += cost;
      raw += rawCost;
      bytes += (char)b;
      token += spelled;
      seen.set(b);
    }
    token += "\"";
  }

  int value(int lo, int hi) { return between(lo, hi); }

  // How many bytes were spelled as three digits past 255, which the
  // compile reads as the byte and warns of.
  int pastByte() const { return pastByte_; }

 private:
  std::string spell(int b) {
    char buf[8];
    switch (between(0, 3)) {
      case 0: {  // three digits, sometimes past 255
        bool past = b + 256 <= 999 && chance(30);
        pastByte_ += past;
        std::snprintf(buf, sizeof buf, "\\%03d", b + (past ? 256 : 0));
        return buf;
      }
      case 1:
        if (b == 0x1B) return "\\e";
        break;
      default:
        break;
    }
    if (b == '"') return "\"\"";
    if (b == '\\') return "\\\\";
    if (b == 0 || b == 0x1A) {
      std::snprintf(buf, sizeof buf, "\\%03d", b);
      return buf;
    }
    return std::string(1, (char)b);  // every other byte stands for itself
  }

  std::mt19937 rng_;
  int pastByte_ = 0;
};

// How many times piece stands in text.
int countOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    n++;
  return n;
}

TEST(RoundTrip, RandomDescriptions) {
  std::bitset<256> seen;
  int versions[5] = {};
  for (unsigned seed = 1; seed <= 120; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    int fonts = g.chance(50) ? g.between(0, 15) : g.between(16, 100);
    int tableMix = g.between(0, 2);  // 0: all 128, 1: all 256, 2: mixed
    std::string text = g.quoted(g.commentary()) + g.white() + std::to_string(fonts);
    bool all128 = true;
    int tables = 0;
    for (int i = 0; i < fonts; i++) {
      std::string s, c;
      text += g.white() + g.nameToken(g.name());
      // Height, style and third value, each anywhere in its range.
      text += g.white() + std::to_string(g.value(0, 255));
      text += g.white() + std::to_string(g.value(-128, 255));
      text += g.white() + std::to_string(g.value(-32768, 65535));
      bool proportional = g.chance(40);
      text += g.white() + std::to_string(proportional ? g.value(-32768, 0) : g.value(1, 32767));
      text += g.white() + std::to_string(g.value(-128, 255));
      g.counted(s, c, seen);
      text += g.white() + c;
      g.counted(s, c, seen);
      text += g.white() + c;
      if (!proportional) continue;
      tables++;
      int n = tableMix == 0 ? 128 : tableMix == 1 ? 256 : (g.chance(50) ? 128 : 256);
      if (n == 256) all128 = false;
      text += g.white() + "{";
      for (int j = 0; j < n; j++) text += (j ? g.white() : "") + std::to_string(g.value(-32768, 65535));
      text += g.white() + "}";
    }
    bool colours = g.chance(60);
    if (colours) {
      int n = g.between(0, 15);
      text += g.white() + std::to_string(n);
      for (int i = 0; i < n; i++) {
        std::string s, c;
        text += g.white() + g.nameToken(g.name()) + g.white() + std::to_string(g.value(0, 255));
        g.counted(s, c, seen);
        text += g.white() + c;
        g.counted(s, c, seen);
        text += g.white() + c;
      }
    }
    bool unread = colours && g.chance(50);
    if (unread)
      text += g.white() + "anything at all \x1A\"";
    else if (g.chance(50))
      text += g.white() + "\x1A" + "4 not read";

    Outcome prf1 = toPrf(text);
    ASSERT_EQ(prf1.status, 0) << prf1.console;
    // Only the bytes spelled past 255 draw a word, one line each, and text
    // after the last entry one more.
    const std::string unreadWarning =
        "warning: text after the last entry is not part of the description\r\n";
    EXPECT_EQ(countOf(prf1.console, " is not \\e, \\\\ or \\000 to \\255\r\n"), g.pastByte());
    EXPECT_EQ(countOf(prf1.console, unreadWarning), unread ? 1 : 0);
    EXPECT_EQ(countOf(prf1.console, "\n"), g.pastByte() + (unread ? 1 : 0));
    int version = all128 && fonts <= 15 ? 2 : 4;
    std::size_t at = prf1.output.find('\0');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(prf1.output[at + 2], version);
    versions[version]++;
    int counts = (int)at + (version == 4 ? 4 : 3);
    EXPECT_EQ((unsigned char)prf1.output[counts], fonts);
    EXPECT_EQ((unsigned char)prf1.output[counts + 1], tables);

    Outcome text2 = toText(prf1.output);
    ASSERT_EQ(text2.status, 0) << text2.console;
    ASSERT_EQ(text2.console, "");
    Outcome prf2 = toPrf(text2.output);
    ASSERT_EQ(prf2.status, 0) << prf2.console;
    // A file without a colour section comes back with a count of 0.
    EXPECT_EQ(prf2.output, colours ? prf1.output : prf1.output + std::string(1, '\0'));
    Outcome text3 = toText(prf2.output);
    EXPECT_EQ(text3.output, text2.output);
  }
  EXPECT_GT(versions[2], 20);
  EXPECT_GT(versions[4], 20);
  EXPECT_TRUE(seen.all()) << seen.count() << " byte values generated";
}

// A PRF in the compile's own form with a colour section: when the text
// conversion says nothing, its text compiles to the same bytes, and it
// says something exactly where an item cannot come back. False for a file
// of another form.
bool roundTripHolds(const std::string& prf) {
  fuzz::PrfShape shape;
  if (!fuzz::walkPrf(prf, &shape) || shape.colorAttrs < 0) return false;
  Outcome text = toText(prf);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.console.empty(), shape.roundTrips) << text.console;
  if (text.console.empty()) {
    EXPECT_EQ(toPrf(text.output).output, prf);
  }
  return true;
}

std::vector<std::string> corpus(const std::string& target) {
  std::vector<std::string> files;
  std::string dir = std::string(FUZZ_CORPUS_DIR) + "/" + target;
  DIR* d = opendir(dir.c_str());
  EXPECT_NE(d, nullptr) << dir;
  if (!d) return files;
  while (struct dirent* e = readdir(d))
    if (e->d_name[0] != '.') files.push_back(readFile(dir + "/" + e->d_name));
  closedir(d);
  return files;
}

// The seeds of the fuzz targets: PRF files, the listing's (after its
// printer-type byte) and those the compile makes of the texts.
TEST(RoundTrip, FuzzCorporaComeBack) {
  int held = 0;
  for (const std::string& prf : corpus("prf_to_prt_fuzz")) held += roundTripHolds(prf);
  for (const std::string& input : corpus("listing_fuzz"))
    if (!input.empty()) held += roundTripHolds(input.substr(1));
  for (const std::string& text : corpus("prt_to_prf_fuzz")) {
    Outcome prf = toPrf(text);
    if (prf.status == 0) held += roundTripHolds(prf.output);
  }
  EXPECT_GE(held, 15);
}

// Random files in the compile's form, whose names and commentary hold
// blanks, quotes, semicolons and line ends, and in half of them also what
// the text cannot carry: 0x1A, a bare line feed, too many characters.
TEST(RoundTrip, RandomFilesComeBackUnlessSaid) {
  std::mt19937 rng(2027);
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int lossy = 0, whole = 0;
  for (int round = 0; round < 300; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    bool odd = between(0, 1);
    auto text = [&](int longest) {
      static const char kOften[] = " \t\r;\"\r\n\x1a\n";
      std::string t;
      int n = between(0, 9) ? between(0, 12) : between(0, longest);
      while ((int)t.size() < n) {
        int c = between(0, 3) ? between(1, 255) : kOften[between(0, odd ? 8 : 5)];
        if (!odd && (c == '\n' || c == 0x1A)) continue;
        if (c == '\r' && !odd && between(0, 1)) t += '\r', c = '\n';
        t += (char)c;
      }
      return t;
    };
    int fonts = between(0, 3) ? between(0, 15) : between(16, 30);
    bool wide = fonts > 15 || between(0, 1);
    std::vector<TestFont> f;
    for (int i = 0, table = 0; i < fonts; i++) {
      bool proportional = between(0, 2) == 0;
      std::string select(between(0, odd ? 80 : 63), '\x01');  // 4 characters each as text
      f.push_back({text(odd ? 90 : 79), between(0, 255), between(0, 255), between(-32768, 32767),
                   proportional ? -table++ : between(1, 32767), between(0, 255), select, text(20),
                   proportional ? widthRun(wide ? 256 : 128, between(-9, 9)) : std::vector<int>{}});
    }
    bool tables = false;
    for (const TestFont& font : f) tables |= font.pitch <= 0;
    int version = wide && (fonts > 15 || tables) ? 4 : 2;
    if (version == 2)
      for (TestFont& font : f)
        if (font.pitch <= 0) font.widths.resize(128);
    std::vector<TestColorAttr> entries;
    for (int j = between(0, 15); j > 0; j--)
      entries.push_back({text(odd ? 90 : 79), between(0, 255), text(10),
                         std::string(between(0, odd ? 130 : 127), '\\')});
    std::string prf = prfFile(version, text(odd ? 300 : 255), f, entries);
    ASSERT_TRUE(roundTripHolds(prf));
    fuzz::PrfShape shape;
    fuzz::walkPrf(prf, &shape);
    (shape.roundTrips ? whole : lossy)++;
    if (!odd) {
      EXPECT_TRUE(shape.roundTrips);
    }
  }
  EXPECT_GT(whole, 100);
  EXPECT_GT(lossy, 60);
}

}  // namespace
