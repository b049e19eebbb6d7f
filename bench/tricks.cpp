// Each trick of the readers and writers against its plain form, on the
// pieces of the largest valid description that the modes give it: the
// figures that justify keeping the trick (bench/README.md).
//
//     bench_tricks            every pair, timed in-process: ns per item
//     bench_tricks --forms    the names of the forms, each trick's and its
//                             plain form's
//     bench_tricks FORM       FORM alone, once over its items, for a count
//                             of its instructions (bench/tricks.sh runs it
//                             under callgrind, collecting the work alone)
//
// A form is NAME (the trick) or NAME-plain. The items of each are said in
// its line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/largest.h"
#include "pendrel/prf/decimal.h"
#include "pendrel/prf/description.h"
#include "pendrel/prf/layout.h"
#include "pendrel/prf/prt_parse.h"
#include "pendrel/prf/reader.h"
#include "pendrel/prf/scan.h"
#include "pendrel/prf/source.h"
#include "pendrel/prf/text_form.h"
#include "pendrel/prf/width_text.h"
#include "pendrel/printer/listing.h"
#include "runtime/term.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define TOGGLE_COLLECT() \
  do {                   \
  } while (0)
#endif

namespace {

// The pieces, taken once from the description's text and its reading.
struct Pieces {
  std::string text;
  Description d;
  std::vector<std::size_t> tables;   // where each table's first number may begin
  std::vector<int> tableCounts;      // and its numbers
  std::vector<std::size_t> strings;  // every string token: names, strings, the commentary
  std::vector<std::size_t> names;    // every name token
  std::vector<std::string> raw;      // each quoted string's text as written
  std::vector<const std::uint8_t*> counted;
  std::vector<int> widths;  // every width, as the text conversion writes them
  std::vector<const unsigned char*> numerics;  // each numeric escape's digits, and their end
  std::vector<const unsigned char*> numericEnds;
  std::vector<unsigned char> escaped;  // each byte of a string written as an escape or doubled
  std::vector<std::string> labels;     // a label of the summary for each font
  std::vector<std::string> lines;      // a check's finding for each string
};
Pieces pieces;

void take() {
  Pieces& p = pieces;
  p.text = largestPrt();
  Source in = sourceOver(p.text.data(), p.text.size());
  PrtResult r;
  if (!parsePrt(&in, &p.d, &r)) {
    std::fprintf(stderr, "bench_tricks: the description does not read\n");
    std::exit(1);
  }
  auto quoted = [&](std::size_t at) {
    p.strings.push_back(at);
    Source s = sourceOver(p.text.data(), p.text.size());
    s.pos = at;
    char raw[kCountedBytes];
    std::size_t length;
    ParseError e;
    if (readString(&s, raw, sizeof raw, &length, &e)) p.raw.emplace_back(raw);
  };
  quoted(p.d.commentaryAt);
  for (int i = 0; i < p.d.fontCount; i++) {
    const DescFont& f = p.d.fonts[i];
    p.strings.push_back(f.nameAt);
    p.names.push_back(f.nameAt);
    quoted(f.selectAt);
    quoted(f.commentAt);
    p.counted.push_back(f.select);
    p.counted.push_back(f.comment);
    if (f.widthEntries) {
      p.tables.push_back(f.widthsAt + 1);
      p.tableCounts.push_back(f.widthEntries);
      for (int k = 0; k < f.widthEntries; k++) p.widths.push_back(prfWordAt(f.widths + 2 * k));
    }
  }
  for (int j = 0; j < p.d.entryCount; j++) {
    const DescEntry& e = p.d.entries[j];
    p.strings.push_back(e.nameAt);
    p.names.push_back(e.nameAt);
    quoted(e.attrAt);
    quoted(e.commentAt);
    p.counted.push_back(e.attr);
    p.counted.push_back(e.comment);
  }
  for (const std::string& r : p.raw) {
    const unsigned char* q = (const unsigned char*)r.data();
    const unsigned char* end = q + r.size();
    for (; q + 1 < end; q++) {
      if (*q != '\\') continue;
      if (q[1] >= '0' && q[1] <= '9') {
        p.numerics.push_back(q + 1);
        p.numericEnds.push_back(end - (q + 1) < 3 ? end : q + 4);
      }
      q++;
    }
  }
  for (const std::uint8_t* c : p.counted)
    for (int i = 1; i <= c[0]; i++)
      if (!prtStringKeeps(c[i])) p.escaped.push_back(c[i]);
  for (int i = 0; i < p.d.fontCount; i++) {
    const DescText& name = p.d.fonts[i].name;
    char shown[4 * kNameBytes + 1];
    textFormOf(shown, sizeof shown, name.bytes, name.length, TextForm::kShown);
    p.labels.push_back("\\fn\\fx" + std::to_string(i) + " is: " + shown +
                       ", 5 points, italic, proportional");
  }
  for (std::size_t i = 0; i < p.raw.size(); i++)
    p.lines.push_back("largest.prt:" + std::to_string(3 + 12 * i) +
                      ":95: warning: select string: \"\\1550m\"\" at offset 13 is not a "
                      "printer command\n");
}

std::uint64_t sum = 0;  // of every result, so that none is left out

// The forms: each runs over all its items once and gives their count.
std::size_t widths(bool plain) {
  Pieces& p = pieces;
  unsigned char words[2 * kWidthEntries];
  std::size_t n = 0;
  for (std::size_t t = 0; t < p.tables.size(); t++) {
    Source in = sourceOver(p.text.data(), p.text.size());
    in.pos = p.tables[t];
    ParseError e;
    int count = p.tableCounts[t];
    if (!plain) {
      sum += readWordsInRange(&in, words, count, -32768, 65535, "range", &e);
    } else {
      for (int i = 0; i < count; i++) {
        std::int32_t v;
        if (!readIntegerAsWritten(&in, &v, &e) || v < -32768 || v > 65535) break;
        prfPutWord(words + 2 * i, (std::uint16_t)v);
      }
    }
    sum += words[2 * count - 1] + in.pos;
    n += (std::size_t)count;
  }
  return n;
}

std::size_t strings(bool plain) {
  Pieces& p = pieces;
  for (std::size_t at : p.strings) {
    Source in = sourceOver(p.text.data(), p.text.size());
    in.pos = at;
    char dest[kCountedBytes];
    std::size_t length = 0;
    ParseError e;
    if (plain)
      readStringPlain(&in, dest, sizeof dest, &length, &e);
    else
      readString(&in, dest, sizeof dest, &length, &e);
    sum += length + (unsigned char)dest[0];
  }
  return p.strings.size();
}

std::size_t nameEnds(bool plain) {
  Pieces& p = pieces;
  const unsigned char* end = (const unsigned char*)p.text.data() + p.text.size();
  for (std::size_t at : p.names) {
    const unsigned char* q = (const unsigned char*)p.text.data() + at;
    sum += (std::size_t)((plain ? unquotedEndPlain(q, end) : unquotedEnd(q, end)) - q);
  }
  return p.names.size();
}

// The runs of a string's text up to each backslash, copied as the escape
// processing copies them; the escapes themselves skipped.
std::size_t runs(bool plain) {
  std::size_t n = 0;
  for (const std::string& r : pieces.raw) {
    unsigned char out[256];
    unsigned char* q = out;
    const unsigned char* p = (const unsigned char*)r.data();
    const unsigned char* end = p + r.size();
    for (;;) {
      p = plain ? copyUntilPlain(p, end, &q, out + 255, '\\')
                : copyUntil(p, end, &q, out + 255, '\\');
      n++;
      if (p == end || ++p == end) break;
      p++;
    }
    sum += (std::size_t)(q - out);
  }
  return n;
}

std::size_t numericEscapes(bool plain) {
  const Pieces& p = pieces;
  for (std::size_t i = 0; i < p.numerics.size(); i++) {
    bool odd = false;
    sum += (unsigned)(plain ? numericEscapePlain(p.numerics[i], p.numericEnds[i], &odd)
                            : numericEscape(p.numerics[i], p.numericEnds[i], &odd)) +
           odd;
  }
  return p.numerics.size();
}

// Every width written by put(q, width), which gives the end of the text,
// each table's into the same room.
template <typename Put>
std::size_t writeWidths(Put put) {
  char text[16 * 256];
  char* q = text;
  for (std::size_t i = 0; i < pieces.widths.size(); i++) {
    if (i % 256 == 0) {
      sum += (std::size_t)(q - text);
      q = text;
    }
    q = put(q, pieces.widths[i]);
  }
  return pieces.widths.size();
}

std::size_t decimals(bool plain) {
  if (plain) return writeWidths([](char* q, int v) { return q + formatDecimalPlain(q, v); });
  return writeWidths([](char* q, int v) { return putDecimalText(q, v); });
}

std::size_t decimalsAndBlanks(bool plain) {
  if (!plain) return writeWidths([](char* q, int v) { return putDecimalAndBlank(q, v); });
  return writeWidths([](char* q, int v) {
    q += formatDecimalPlain(q, v);
    *q = ' ';
    return q + 1;
  });
}

std::size_t stringForms(bool plain) {
  for (const std::uint8_t* c : pieces.counted) {
    char out[prtStringFormRoom(255)];
    std::size_t quotes;
    sum += plain ? prtStringFormPlain(out, c + 1, c[0], &quotes)
                 : prtStringForm(out, c + 1, c[0], &quotes);
    sum += quotes;
  }
  return pieces.counted.size();
}

// Of each string, the bytes written as an escape or doubled.
std::size_t byteForms(bool plain) {
  char out[kTextFormMax * 8];
  for (std::size_t i = 0; i < pieces.escaped.size(); i++) {
    unsigned char c = pieces.escaped[i];
    char* q = out + 4 * (i % 8);
    sum += (unsigned)(plain ? textFormOfByte(q, c, TextForm::kPrtString) : prtStringFormOf(q, c));
    sum += (unsigned char)q[1];
  }
  return pieces.escaped.size();
}

// The shown form of each name, as the listing and the check show them.
std::size_t textForms(bool plain) {
  const Description& d = pieces.d;
  char out[4 * kNameBytes + 1];
  for (int i = 0; i < d.fontCount; i++) {
    const DescText& t = d.fonts[i].name;
    sum += plain ? textFormOfPlain(out, sizeof out, t.bytes, t.length, TextForm::kShown)
                 : textFormOf(out, sizeof out, t.bytes, t.length, TextForm::kShown);
  }
  return (std::size_t)d.fontCount;
}

std::size_t tableWords(bool plain) {
  const Description& d = pieces.d;
  std::int16_t out[kWidthEntries];
  std::size_t n = 0;
  for (int i = 0; i < d.fontCount; i++) {
    const DescFont& f = d.fonts[i];
    if (!f.widthEntries) continue;
    if (plain)
      for (int k = 0; k < f.widthEntries; k++) out[k] = prfWordAt(f.widths + 2 * k);
    else
      prfWordsAt(out, f.widths, f.widthEntries);
    sum += (std::uint16_t)out[f.widthEntries - 1];
    n++;
  }
  return n;
}

std::size_t labels(bool plain) {
  for (const std::string& label : pieces.labels)
    sum += listLabelLayout(label, nullptr, 0, plain).size();
  return pieces.labels.size();
}

// Every reach of 39 columns of the labels, as a line's break searches it.
std::size_t breakingColumns(bool plain) {
  std::size_t n = 0;
  for (const std::string& label : pieces.labels)
    for (std::size_t at = 0; at + 39 <= label.size(); at += 39, n++)
      sum += (plain ? listBreakingColumnsPlain : listBreakingColumns)(label.data() + at, 39);
  return n;
}

std::size_t consoleLines(bool plain) {
  for (const std::string& line : pieces.lines)
    (plain ? termWriteLinesPlain : termWriteLines)(line.data(), line.size());
  termFlush();
  return pieces.lines.size();
}

// Each width table of the PRF reading, written as the text conversion
// writes it.
std::size_t prfWidthTables(bool plain) {
  const Description& d = pieces.d;
  char text[kWidthTableTextMax];
  std::size_t n = 0;
  for (int i = 0; i < d.fontCount; i++) {
    const DescFont& f = d.fonts[i];
    if (!f.widthEntries) continue;
    sum += plain ? formatPrfWidthTablePlain(f.widths, f.widthEntries, text, true)
                 : formatPrfWidthTable(f.widths, f.widthEntries, text, true);
    sum += (unsigned char)text[7];
    n++;
  }
  return n;
}

// Each name tested for the bytes that keep it from going into the text as
// it is.
std::size_t nameTests(bool plain) {
  Pieces& p = pieces;
  for (int i = 0; i < p.d.fontCount + p.d.entryCount; i++) {
    const DescText& t = i < p.d.fontCount ? p.d.fonts[i].name : p.d.entries[i - p.d.fontCount].name;
    sum += plain ? findAny(t.bytes, t.length, ' ', '\t', '\r', '\n', ';', '"', 0x1A) != t.length
                 : holdsAny(t.bytes, t.length, ' ', '\t', '\r', '\n', ';', '"', 0x1A);
  }
  return (std::size_t)(p.d.fontCount + p.d.entryCount);
}

struct Trick {
  const char* name;
  const char* items;
  std::size_t (*run)(bool plain);
};
const Trick kTricks[] = {
    {"widths", "numbers of a width table", widths},
    {"strings", "string tokens, quoted or not", strings},
    {"name-ends", "name tokens", nameEnds},
    {"runs", "runs up to a backslash", runs},
    {"numeric-escapes", "numeric escapes", numericEscapes},
    {"decimals", "widths written", decimals},
    {"decimals-and-blanks", "widths written with a blank", decimalsAndBlanks},
    {"string-forms", "counted strings", stringForms},
    {"byte-forms", "bytes escaped or doubled", byteForms},
    {"text-forms", "names shown", textForms},
    {"table-words", "width tables", tableWords},
    {"labels", "labels of the summary", labels},
    {"breaking-columns", "reaches of a line searched for a break", breakingColumns},
    {"console-lines", "console lines", consoleLines},
    {"prf-width-tables", "width tables written", prfWidthTables},
    {"name-tests", "names tested", nameTests},
};

double nsPerItem(const Trick& t, bool plain) {
  std::vector<double> rounds;
  for (int r = 0; r < 21; r++) {
    auto start = std::chrono::steady_clock::now();
    std::size_t items = 0;
    for (int k = 0; k < 20; k++) items += t.run(plain);
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    rounds.push_back(took.count() / (double)items);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::FILE* console = std::fopen("/dev/null", "w");
  if (console) termSetOutput(console);
  take();
  if (argc == 2 && std::string(argv[1]) == "--forms") {
    for (const Trick& t : kTricks) std::printf("%s %s-plain\n", t.name, t.name);
    return 0;
  }
  if (argc == 2) {
    std::string form = argv[1];
    for (const Trick& t : kTricks) {
      for (bool plain : {false, true}) {
        if (form != std::string(t.name) + (plain ? "-plain" : "")) continue;
        TOGGLE_COLLECT();
        std::size_t items = t.run(plain);
        TOGGLE_COLLECT();
        std::printf("%s %zu %s (%llu)\n", form.c_str(), items, t.items, (unsigned long long)sum);
        return 0;
      }
    }
    std::fprintf(stderr, "bench_tricks: no form %s\n", form.c_str());
    return 2;
  }
  std::printf("%-20s %10s %10s %7s  %s\n", "trick", "ns/item", "plain", "ratio", "items");
  for (const Trick& t : kTricks) {
    double mine = nsPerItem(t, false), plain = nsPerItem(t, true);
    std::printf("%-20s %10.1f %10.1f %7.2f  %s\n", t.name, mine, plain, mine / plain, t.items);
  }
  std::printf("(%llu)\n", (unsigned long long)(sum & 0xFF));
  return 0;
}
