/*
 * Builds the description text from fixed counts and loop indices, so each call gives the same
 * bytes, and compiles it in memory to PRF. The helpers pad a head to an exact length before quotes
 * are added, so the limits count characters without quoting. Compiling replaces the terminal
 * output and script and then resets both to null, so a caller that wants its own sets them
 * afterwards.
 */
#include "bench/largest.h"

#include <cstdio>
#include <cstdlib>

#include "pendrel/prf/prt_to_prf.h"
#include "runtime/term.h"

namespace {
constexpr int kFonts = 100;
constexpr int kEntries = 15;
constexpr int kWidths = 256;
constexpr std::size_t kNameChars = 79;
constexpr std::size_t kStringChars = 255;  // as the token reads them

// head, then filler letters, to exactly n characters.
std::string fill(std::string head, std::size_t n) {
  for (int i = 0; head.size() < n; i++) head += (char)('a' + i % 26);
  // Cuts a head that is already longer than n.
  head.resize(n);
  return head;
}

// A token of n characters made of whole escape chunks (none cut in two),
// then filler.
std::string escapes(const std::string& chunk, std::size_t n) {
  // n must be at least 8, since n - 8 is unsigned. With n = 255, a 21-character chunk fits 11
  // times (231 of at most 247), leaving 24 filler letters.
  std::string s;
  while (s.size() + chunk.size() <= n - 8) s += chunk;
  return fill(s, n);
}

// A quoted string token; a double quote inside is written twice.
std::string quoted(const std::string& token) {
  std::string out = "\"";
  for (char c : token) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The first 32 widths are 0, the others 10 to 909: font 1, c = 32 gives 575 + 10 = 585. A line
// break replaces the blank after every 25th number.
void widthTable(std::string& out, int font) {
  out += "{";
  for (int c = 0; c < kWidths; c++) {
    out += std::to_string(c < 32 ? 0 : (font * 31 + c * 17) % 900 + 10);
    if ((c + 1) % 25 == 0) out += "\n ";
    else if (c + 1 < kWidths) out += " ";
  }
  out += "}\n";
}
}  // namespace

const char kBenchProfile[] =
    "printer: laserjetii file, 2: 80, 3: 24, 4: 8, backspace: 8 32 8; "
    "fontdir: ./, portrait: largest.prf, landscape: quilwide.prf\n";

std::string largestPrt() {
  std::string out;
  // The counts in this sentence are literal and don't follow kFonts and kEntries.
  out += quoted(fill("Largest description: 100 proportional fonts, 15 attributes; ", kStringChars));
  out += "\n" + std::to_string(kFonts) + "\n";
  for (int i = 0; i < kFonts; i++) {
    char head[32];
    std::snprintf(head, sizeof head, "Font%03d-", i);
    out += fill(head, kNameChars);
    out += " " + std::to_string(20 + i) + " " + std::to_string(i % 3) + " " +
           std::to_string(i * 7 - 300) + " " + std::to_string(-i) + " " + std::to_string(i % 4) +
           " ";
    std::snprintf(head, sizeof head, "\\e(s1p%dv0s0b%dT\\155%dm\"", 8 + i % 20, i, i % 10);
    out += quoted(escapes(head, kStringChars)) + " ";
    std::snprintf(head, sizeof head, "Comment %03d \\\\ ", i);
    out += quoted(fill(head, kStringChars)) + "\n";
    widthTable(out, i);
  }
  out += std::to_string(kEntries) + "\n";
  for (int j = 0; j < kEntries; j++) {
    char head[32];
    std::snprintf(head, sizeof head, "Attribute%02d-", j);
    out += fill(head, kNameChars) + " " + std::to_string(j) + " ";
    std::snprintf(head, sizeof head, "\\e&d%dD\\155%dm", j % 4, j);
    out += quoted(escapes(head, kStringChars)) + " ";
    std::snprintf(head, sizeof head, "Attribute comment %02d ", j);
    out += quoted(fill(head, kStringChars)) + "\n";
  }
  return out;
}

std::string largestPrf(const char* program) {
  std::FILE* console = std::fopen("/dev/null", "w");
  termSetOutput(console);
  termSetScript("", 0);  // no question may wait for an answer
  std::string text = largestPrt();
  Source in = sourceOver(text.data(), text.size());
  Sink prf;
  if (!convertPrtToPrf(&in, &prf)) {
    std::fprintf(stderr, "%s: compiling largest.prt failed\n", program);
    std::_Exit(1);
  }
  termSetScript(nullptr, 0);
  // Detached before fclose, so the terminal code isn't left with a closed stream.
  termSetOutput(nullptr);
  std::fclose(console);
  return std::string((const char*)prf.bytes.data, prf.bytes.size);
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // from flushing the buffer.
  return std::fclose(f) == 0 && ok;
}
