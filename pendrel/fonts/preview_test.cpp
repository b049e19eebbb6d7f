// The preview read back by real readers: poppler's pdfinfo, pdffonts and
// pdftotext for the PDF (skipped where poppler-utils is missing), cairo's
// own PNG reader for the pictures. The jobs are the shipped examples'
// captures and listings made here by the listing code.
#include "pendrel/fonts/preview.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pendrel/fonts/draw.h"
#include "pendrel/printer/listing.h"
#include "tests/support/prf_builder.h"
#include "tests/support/sink_printer.h"

namespace {

// A printer dot is 1/300 inch and a PDF point 1/72 inch, so a dot is 0.24 points: 75 dots are 18
// points.
constexpr double kDotPt = 72.0 / 300;

// A file that can't be opened reads as an empty string, so a missing capture shows up in the
// checks on its preview.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps test processes that run at once apart. Within one process the same name
// gives the same path, so two PdfFile objects alive together need different names.
std::string scratch(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/preview_test_" + std::to_string(getpid()) +
         "_" + name;
}

// Reads until the command closes its end. The exit status is dropped, so callers judge a command
// by its text alone, and a pipe that can't be opened gives an empty string.
std::string output(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool havePoppler() {
  return std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null && "
                     "command -v pdffonts >/dev/null") == 0;
}

// Runs makePreview once in the constructor and owns what it made until the destructor frees it.
// Keep it as a local and don't copy it, since a copy would hold the same buffers and free them
// again.
struct Preview {
  PreviewOutput out = {};
  bool made = false;
  std::string why;
  Preview(const std::string& job, PrinterFamily family, PreviewFormat format,
          Paper paper = Paper::kLetter, const std::vector<TickFont>& widths = {},
          long long date = -1, int dpi = kDefaultDpi) {
    PreviewJob j;
    // Borrowed, not copied: the job, like the width fonts below, has to live until makePreview
    // returns.
    j.bytes = (const unsigned char*)job.data();
    j.size = job.size();
    j.family = family;
    j.paper = paper;
    j.format = format;
    j.dpi = dpi;
    j.widthFonts = widths.empty() ? nullptr : widths.data();
    j.widthFontCount = (int)widths.size();
    j.prfName = "ljii.prf";
    j.date = date;
    // Starts empty so that why is a proper string even when nothing is written to it.
    char reason[512] = "";
    made = makePreview(&j, &out, reason, sizeof reason);
    why = reason;
  }
  ~Preview() { freePreview(&out); }
  std::string pdf() const { return std::string((const char*)out.pdf.data, out.pdf.size); }
  std::string notes() const { return std::string((const char*)out.notes.data, out.notes.size); }
};

// The PDF in a file for poppler's tools; removed with the object.
struct PdfFile {
  std::string path;
  explicit PdfFile(const std::string& bytes, const std::string& name = "out.pdf")
      : path(scratch(name)) {
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before a poppler tool opens it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~PdfFile() { std::remove(path.c_str()); }
  // Errors join the output, so a PDF that pdfinfo rejects gives text without the fields, which
  // field reports as "(none)".
  std::string info() const { return output("pdfinfo '" + path + "' 2>&1"); }
};

// A field of pdfinfo's output, its value without the padding.
std::string field(const std::string& info, const std::string& key) {
  // A key counts only at the start of a line, so a title holding the same word can't match. The
  // first line has no line feed before it and is tested apart.
  std::size_t at = info.find("\n" + key + ":");
  if (info.compare(0, key.size() + 1, key + ":") == 0) at = 0;
  else if (at == std::string::npos) return "(none)";
  else at++;
  // Skips the colon, then the padding: "Pages:     1" gives "1". A line feed isn't padding, so an
  // empty value stays empty and doesn't run into the next line.
  at = info.find_first_not_of(' ', at + key.size() + 1);
  return info.substr(at, info.find('\n', at) - at);
}

// The box is in points with y growing down the page, and page counts from 0.
struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
  int page;
};

// The words pdftotext finds, in its order, with their boxes in points.
std::vector<Word> words(const PdfFile& pdf) {
  std::string html = output("pdftotext -bbox '" + pdf.path + "' - 2>/dev/null");
  std::vector<Word> found;
  int page = -1;
  // Takes whichever tag comes next, a page or a word, so each word gets the number of the page tag
  // last passed. Starting from -1 makes the first page 0.
  for (std::size_t at = 0;;) {
    std::size_t w = html.find("<word ", at), p = html.find("<page ", at);
    if (p != std::string::npos && (w == std::string::npos || p < w)) {
      page++;
      // One past the tag's start is enough to keep the search from finding the same page again.
      at = p + 1;
      continue;
    }
    if (w == std::string::npos) break;
    Word word;
    std::sscanf(html.c_str() + w, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">",
                &word.xMin, &word.yMin, &word.xMax, &word.yMax);
    std::size_t open = html.find('>', w) + 1, close = html.find("</word>", open);
    // Taken as it stands in the HTML, with characters such as & still escaped.
    word.text = html.substr(open, close - open);
    word.page = page;
    found.push_back(word);
    at = close;
  }
  return found;
}

// The listing's job as the list mode makes it, for a PRF file.
std::string listingJob(const std::string& prf, int printerType) {
  SinkPrinter printer(printerType, 0x80);
  static ListedFile listed;
  listRead(&listed, (const unsigned char*)prf.data(), prf.size(), "test.prf");
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and wouldn't
  // compile in a function that returns a string.
  EXPECT_TRUE(listFontSummary(printer, listed, false));
  return printer.take();
}

// Where each label line begins in the listing's job, in dots down the
// page, by the job's own moves: its lines are ended by CR and moves of
// ESC * p + N Y (Canon: CSI N e), its pages by FF.
std::vector<double> labelLines(const std::string& job, double home) {
  std::vector<double> lines;
  double y = home;
  for (std::size_t i = 0; i < job.size(); i++) {
    char* end;
    if (job.compare(i, 3, "\x1b*p") == 0) {
      // The sign is at i + 3 and the digits start at i + 4, so "ESC * p + 300 Y" adds 300. The
      // closing letter isn't read: the sum holds for jobs whose ESC * p moves are all vertical and
      // relative.
      y += std::atoi(job.c_str() + i + 4) * (job[i + 3] == '-' ? -1 : 1);
    } else if (job[i] == '\x9b' && (std::strtol(job.c_str() + i + 1, &end, 10), *end == 'e')) {
      y += std::atoi(job.c_str() + i + 1);
    } else if (job[i] == '\f') {
      y = home;
    } else if (job.compare(i, 4, "\\fn\\") == 0) {
      // These are four literal characters, backslash, f, n, backslash, and not a form feed; a
      // label's line is where the moves so far have led.
      lines.push_back(y);
    }
  }
  return lines;
}

std::string capture(const char* name) { return readFile(std::string(FIXTURES_DIR) + "/" + name); }

TEST(Preview, ThePdfAsReadersSeeIt) {
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  struct Row {
    const char* capture;
    PrinterFamily family;
  } rows[] = {{"ljii-list.cap", PrinterFamily::kHp}, {"canon-list.cap", PrinterFamily::kCanon}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capture);
    std::string job = capture(row.capture);
    Preview p(job, row.family, PreviewFormat::kPdf);
    ASSERT_TRUE(p.made) << p.why;
    PdfFile pdf(p.pdf());
    std::string info = pdf.info();
    EXPECT_EQ(field(info, "Pages"), "1");
    EXPECT_EQ(field(info, "Page size"), "612 x 792 pts (letter)");
    EXPECT_EQ(field(info, "Title"), "Font summary of ljii.prf");
    EXPECT_EQ(field(info, "Creator"), "pendrel 2.0");
    // No date was asked for (-1), so the PDF must carry none, not the time of the run.
    EXPECT_EQ(field(info, "CreationDate"), "(none)");

    std::string fonts = output("pdffonts '" + pdf.path + "'");
    std::istringstream lines(fonts);
    std::string line;
    int faces = 0;
    for (int n = 0; std::getline(lines, line); n++) {
      if (n < 2) continue;  // the heading
      faces++;
      EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;  // embedded, subset
    }
    EXPECT_GE(faces, 3);

    // Each label line where the job's moves put it, the first word at the
    // logical page's left edge, the number at its column.
    std::vector<Word> found = words(pdf);
    std::vector<double> labels;
    for (const Word& w : found) {
      // Picks out the labels: a sample or an entry doesn't start with these five characters.
      if (w.text.compare(0, 5, "\\fn\\f") != 0) continue;
      labels.push_back(w.yMax);
      EXPECT_NEAR(w.xMin, 75 * kDotPt, 0.01) << w.text;
    }
    // Home can be 0 because only the distances between labels are compared, and where the first
    // line falls drops out.
    std::vector<double> moves = labelLines(job, 0);
    ASSERT_EQ(labels.size(), moves.size());
    ASSERT_EQ(labels.size(), 9u);
    // Bottom edges are compared as differences, so the gap between baseline and box cancels out. A
    // move of 50 dots must show as 12 points, give or take one dot (0.24).
    for (std::size_t i = 1; i < labels.size(); i++)
      EXPECT_NEAR(labels[i] - labels[i - 1], (moves[i] - moves[i - 1]) * kDotPt, kDotPt) << i;
    int numbers = 0;
    for (const Word& w : found) {
      // Keeps the two-character words "0:" to "8:", the numbers printed beside the fonts and the
      // entries.
      if (w.text.size() != 2 || w.text[1] != ':' || w.text[0] < '0' || w.text[0] > '8') continue;
      // The column is 55 cells of 30 dots from the left edge at 75: 1725 dots, or 414 points.
      EXPECT_NEAR(w.xMin, (75 + 55 * 30) * kDotPt, 0.01) << w.text;
      numbers++;
    }
    EXPECT_EQ(numbers, 9 + 5);  // the fonts' and the entries'
    EXPECT_NE(output("pdftotext -layout '" + pdf.path + "' -").find("Quillotype"),
              std::string::npos);
  }
}

TEST(Preview, ThePdfIsTheSameEachTimeAndDatedAsAsked) {
  std::string job = capture("ljii-list.cap");
  Preview a(job, PrinterFamily::kHp, PreviewFormat::kPdf);
  Preview b(job, PrinterFamily::kHp, PreviewFormat::kPdf);
  ASSERT_TRUE(a.made && b.made);
  // Compared inside EXPECT_TRUE so that a mismatch reports false and doesn't print two whole PDFs.
  EXPECT_TRUE(a.pdf() == b.pdf());
  // 1700000000 seconds are 14 November 2023, 22:13:20 UTC. The bytes are searched first, so this
  // much is checked even where poppler is missing.
  Preview dated(job, PrinterFamily::kHp, PreviewFormat::kPdf, Paper::kLetter, {}, 1700000000);
  EXPECT_NE(dated.pdf().find("/CreationDate (D:20231114221320Z)"), std::string::npos);
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  EXPECT_EQ(field(PdfFile(dated.pdf()).info(), "CreationDate"), "Tue Nov 14 22:13:20 2023 UTC");
}

// The length must not change, since a PDF's cross-reference table holds byte offsets. In the first
// row the value shrinks from 22 characters to 19 and three spaces fill the gap. A value that
// already has its D: is left alone, a date of -1 blanks the entry with spaces, and a dictionary
// without the entry stays as it is.
TEST(Preview, DateFixedInPlace) {
  struct Row {
    const char* written;
    long long date;
    const char* fixed;
  } rows[] = {
      {"<< /CreationDate (20231114221320+00'00) >>", 1700000000,
       "<< /CreationDate (D:20231114221320Z)    >>"},
      {"<< /CreationDate (D:20231114221320+00'00) >>", 1700000000,
       "<< /CreationDate (D:20231114221320+00'00) >>"},
      {"<< /CreationDate (D:2026) /Title (x) >>", -1, "<<                        /Title (x) >>"},
      {"<< /Title (x) >>", -1, "<< /Title (x) >>"},
  };
  for (const Row& r : rows) {
    Bytes b;
    ASSERT_TRUE(bytesReserve(&b, std::strlen(r.written)));
    std::memcpy(b.data, r.written, std::strlen(r.written));
    // The size is set by hand after the copy and leaves out the terminating NUL, so the buffer
    // holds just the PDF text.
    b.size = std::strlen(r.written);
    fixPdfDate(&b, r.date);
    EXPECT_EQ(std::string((const char*)b.data, b.size), r.fixed);
    bytesFree(&b);
  }
  long long s = 0;
  EXPECT_TRUE(previewDate("1700000000", &s));
  EXPECT_EQ(s, 1700000000);
  // Empty, signed, followed by a letter, and too large: 20 digits overflow a long long, which ends
  // at 9223372036854775807.
  for (const char* bad : {"", "-5", "12x", "99999999999999999999"})
    EXPECT_FALSE(previewDate(bad, &s));
  EXPECT_FALSE(previewDate(nullptr, &s));
}

// A PNG page as pixels: 0 white to 255 black.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> ink;
  // Decodes the PNG from memory through cairo's read callback. The lambda captures nothing, as a C
  // function pointer requires, so its position in the bytes travels in the closure argument.
  explicit Picture(const Bytes& png) {
    struct Reader {
      const Bytes* png;
      std::size_t at;
    } r = {&png, 0};
    auto read = [](void* closure, unsigned char* data, unsigned int n) {
      Reader* r = (Reader*)closure;
      // Cairo wants exactly n bytes for each call, so a truncated PNG has to fail here and not be
      // read past its end.
      if (r->at + n > r->png->size) return CAIRO_STATUS_READ_ERROR;
      std::memcpy(data, r->png->data + r->at, n);
      r->at += n;
      return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &r);
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    // A row may be padded beyond 4 bytes a pixel, so rows are stepped by the stride, never by the
    // width.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    ink.resize((std::size_t)width * height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        std::uint32_t px;
        // Copies the pixel out as one native 32-bit value, whose low byte is blue whatever the
        // byte order. White (0xFFFFFFFF) becomes 0 and black (0xFF000000) 255. Blue stands for all
        // three channels, which suits black and grey pages.
        std::memcpy(&px, data + (std::size_t)y * stride + 4 * x, 4);
        ink[(std::size_t)y * width + x] = (unsigned char)(255 - (px & 0xFF));
      }
    cairo_surface_destroy(s);
  }
  // No bounds check: x and y must lie within the picture.
  int at(int x, int y) const { return ink[(std::size_t)y * width + x]; }
  // The rows with ink between columns x0 and x1: first and last, or -1.
  void inkRows(int x0, int x1, int y0, int y1, int* first, int* last) const {
    *first = *last = -1;
    // The far edges x1 and y1 are left out. Only pixels more than half dark count, so the faint
    // rim of a smoothed letter doesn't stretch the range.
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++)
        if (at(x, y) > 128) {
          if (*first < 0) *first = y;
          *last = y;
        }
  }
};

TEST(Preview, RefusesNothingHere) {
  ASSERT_TRUE(previewBuilt());
  Preview p(capture("ljii-list.cap"), PrinterFamily::kHp, PreviewFormat::kPdf);
  ASSERT_TRUE(p.made) << p.why;
  EXPECT_EQ(p.out.pages, 1);
  EXPECT_STREQ(p.out.notShown, "");
  EXPECT_EQ(p.notes(), "");
  // A lone reset prints nothing and must still give one page. The literal is split because E is a
  // hex digit and would otherwise join the \x1b escape.
  Preview blank("\x1b" "E", PrinterFamily::kHp, PreviewFormat::kPng, Paper::kA4, {}, -1, 50);
  ASSERT_TRUE(blank.made) << blank.why;
  ASSERT_EQ(blank.out.pages, 1);
  // A4 is 297 mm high, which at 50 dpi is 584.6 pixels, rounded up to 585.
  EXPECT_EQ(Picture(blank.out.pngs[0]).height, 585);  // 11.69 inches
}

TEST(Preview, PngPagesOfThePaper) {
  std::string job = capture("ljii-list.cap");
  Preview p(job, PrinterFamily::kHp, PreviewFormat::kPng, Paper::kA4, {}, -1, 100);
  ASSERT_TRUE(p.made) << p.why;
  ASSERT_EQ(p.out.pages, 1);
  Picture page(p.out.pngs[0]);
  EXPECT_EQ(page.width, 827);
  EXPECT_EQ(page.height, 1169);
  // Ink inside the logical page only, none in the paper's edges; white
  // around it.
  int inked = 0;
  for (int y = 0; y < page.height; y++)
    for (int x = 0; x < page.width; x++) {
      if (page.at(x, y) == 0) continue;
      inked++;
      // At 100 dpi a pixel covers three dots, so the 71-dot margin is 23 pixels: ink may lie from
      // column 22, one pixel of slack for smoothing, up to column 803.
      EXPECT_TRUE(x >= 71 / 3 - 1 && x < page.width - 71 / 3 && y > 25) << x << "," << y;
      // Stops at the first stray pixel; a shifted page would otherwise report thousands.
      if (HasFailure()) return;
    }
  EXPECT_GT(inked, 1000);
  // One step outside each end of the range. The lower limit itself is accepted below, where 8.5
  // inches at 36 dpi make 306 pixels.
  for (int dpi : {kMinDpi - 1, kMaxDpi + 1}) {
    Preview refused(job, PrinterFamily::kHp, PreviewFormat::kPng, Paper::kA4, {}, -1, dpi);
    EXPECT_FALSE(refused.made);
    EXPECT_EQ(refused.why, kDpiRange);
  }
  Preview small(job, PrinterFamily::kHp, PreviewFormat::kPng, Paper::kLetter, {}, -1, kMinDpi);
  ASSERT_TRUE(small.made);
  EXPECT_EQ(Picture(small.out.pngs[0]).width, 306);  // 8.5 inches
  Preview again(job, PrinterFamily::kHp, PreviewFormat::kPng, Paper::kA4, {}, -1, 100);
  EXPECT_EQ(std::string((const char*)again.out.pngs[0].data, again.out.pngs[0].size),
            std::string((const char*)p.out.pngs[0].data, p.out.pngs[0].size));
}

TEST(Preview, TallSamplesAndWidthTicks) {
  // Two samples of Helvetica at 12 and 30 points on lines 1 inch apart,
  // the second a font with a width table of its own.
  std::string twelve = "\x1b(s1p12v4T", thirty = "\x1b(s1p30v4T";
  // The carriage return goes back to the left edge and the move goes down 300 dots, so the
  // baselines are at 187.5 and 487.5.
  std::string job = "\x1b" "E" + twelve + "Quillotype\r\x1b*p+300Y" + thirty + "Quillotype\f";
  std::vector<std::int16_t> widths(256, 0);
  int sum = 0;
  std::vector<int> edges = {0};
  for (char c : std::string("Quillotype")) {
    // Uneven widths from 10 to 64 dots, so that ticks set at the face's own advances would miss. Q
    // (81) gets 10 + 4 * 9 = 46 and u (117) gets 55, which puts edges at 0, 46 and 101.
    widths[(unsigned char)c] = (std::int16_t)(10 + (c % 7) * 9);
    edges.push_back(sum += widths[(unsigned char)c]);
  }
  // The first font has a null width table and so must show no ticks. The entries point into the
  // strings and the vector above, which outlive the preview.
  std::vector<TickFont> fonts = {{(const unsigned char*)twelve.data(), (int)twelve.size(), nullptr},
                                 {(const unsigned char*)thirty.data(), (int)thirty.size(),
                                  widths.data()}};
  Preview p(job, PrinterFamily::kHp, PreviewFormat::kPng, Paper::kLetter, fonts, -1, 300);
  ASSERT_TRUE(p.made) << p.why;
  Picture page(p.out.pngs[0]);
  // At 300 dpi a pixel is a dot. The first baseline is at 187.5.
  int top12, bottom12, top30, bottom30;
  page.inkRows(75, 600, 100, 188, &top12, &bottom12);  // above the baselines
  page.inkRows(75, 900, 300, 488, &top30, &bottom30);
  ASSERT_GE(top12, 0);
  ASSERT_GE(top30, 0);
  // The true ratio is 30 to 12, or 2.5; asking for more than 2 leaves room for rounding to whole
  // rows.
  EXPECT_GT(bottom30 - top30, 2 * (bottom12 - top12));
  // Under the 30-point sample's descenders, ticks at the table's advances
  // from its start; none under the 12-point one.
  int tickRow = 487 + 125 / 4 + 5;
  std::vector<int> ticks;
  // A tick smoothed over two neighbouring columns is counted once, at its left one.
  for (int x = 0; x < page.width; x++)
    if (page.at(x, tickRow) > 100 && (ticks.empty() || ticks.back() < x - 1)) ticks.push_back(x);
  // Ten letters have eleven edges, the start included. The counts must agree before the loop below
  // indexes both lists.
  ASSERT_EQ(ticks.size(), edges.size());
  for (std::size_t i = 0; i < edges.size(); i++) EXPECT_NEAR(ticks[i], 75 + edges[i], 1) << i;
  int clear = 0;
  // The same place under the 12-point sample, 50 dots high: row 204. Despite its name, clear
  // counts inked pixels and must stay 0.
  for (int x = 0; x < page.width; x++) clear += page.at(x, 187 + 50 / 4 + 5) > 100;
  EXPECT_EQ(clear, 0);
}

TEST(Preview, HundredFontsPageByPage) {
  std::vector<TestFont> fonts;
  for (int i = 0; i < 100; i++) {
    TestFont f;
    f.name = "Font" + std::to_string(i);
    // Gives a hundred different heights between 17 and 254 dots in mixed order, since 37 and 238
    // share no factor: 17, 54, 91 and so on.
    f.height = 17 + (i * 37) % 238;
    f.style = i % 3;
    f.extraWord = 0;
    // Even fonts are fixed at 30 dots, odd ones proportional with a width table. The select string
    // gives the height in whole points, so 54 dots become 12.
    f.pitch = i % 2 ? 0 : 30;
    f.modeFlag = 0;
    f.select = i % 2 ? "\x1b(s1p" + std::to_string(f.height * 72 / 300) + "v5T"
                     : "\x1b(s0p10h" + std::to_string(f.height * 72 / 300) + "v3T";
    if (f.pitch == 0) f.widths = widthRun(256, 20);
    fonts.push_back(f);
  }
  std::string prf = prfFile(4, "A hundred fonts", fonts);
  std::string job = listingJob(prf, 0x115);
  // The job ends each page with a form feed, so their count is the number of pages the preview
  // must have.
  int ends = 0;
  for (char c : job) ends += c == '\f';
  Preview p(job, PrinterFamily::kHp, PreviewFormat::kPdf);
  ASSERT_TRUE(p.made) << p.why;
  EXPECT_EQ(p.out.pages, ends);
  EXPECT_GT(ends, 3);
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  PdfFile pdf(p.pdf());
  EXPECT_EQ(field(pdf.info(), "Pages"), std::to_string(ends));
  // Every label on its page, each page's labels where the moves put them.
  std::vector<Word> found = words(pdf);
  int labels = 0;
  for (const Word& w : found) {
    if (w.text.compare(0, 5, "\\fn\\f") != 0) continue;
    labels++;
    EXPECT_NEAR(w.xMin, 75 * kDotPt, 0.01);
    // Letter paper is 792 points high, so a larger value would be a label run off the foot of its
    // page.
    EXPECT_LT(w.yMax, 792);
  }
  EXPECT_EQ(labels, 100);
}

TEST(Preview, StringsThatTurnThePageOrUnderline) {
  // A select string that turns the page to landscape and underlines: the
  // sample starts a page of its own, and the labels after it print turned.
  std::vector<TestFont> fonts = {
      {"Plain", 50, 0, 0, 30, 0, "\x1b(s0p10h12v3T", "", {}},
      {"Turned", 50, 0, 0, 30, 0, "\x1b&l1O\x1b&dD", "", {}},
  };
  std::string job = listingJob(prfFile(4, "Turns", fonts), 0x115);
  Preview p(job, PrinterFamily::kHp, PreviewFormat::kPdf);
  ASSERT_TRUE(p.made) << p.why;
  EXPECT_EQ(p.out.pages, 2);
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  PdfFile pdf(p.pdf());
  std::vector<Word> found = words(pdf);
  // Page 1 is the second page. A word printed upright is wider than it is high; turned by a
  // quarter, its box is higher than it is wide.
  bool turned = false;
  for (const Word& w : found)
    if (w.page == 1 && w.text == "Quillotype") turned = w.yMax - w.yMin > w.xMax - w.xMin;
  EXPECT_TRUE(turned);
}

// With no fonts at all, in a process of its own (the libraries are
// loaded once a process).
TEST(PreviewDeathTest, RefusedWithoutAFont) {
  // In this style the child runs the test program afresh, so fontconfig is not yet loaded when the
  // variable below is set. The child has its own process id and so writes its own configuration
  // file.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string config = scratch("fonts.conf");
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/nonexistent</dir>"
                           "<cachedir>/nonexistent</cachedir></fontconfig>\n";
  auto run = [&] {
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    Preview p("A\f", PrinterFamily::kHp, PreviewFormat::kPdf);
    // Removed here because the exit below ends the child before it could reach the last line of
    // the test; that line removes the parent's file.
    std::remove(config.c_str());
    // The brackets let the pattern match the whole message, with nothing before or after it.
    std::fprintf(stderr, "[%s]", p.why.c_str());
    std::exit(p.made ? 0 : 3);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3),
              "\\[no font for the preview; install fonts-urw-base35\\]");
  std::remove(config.c_str());
}

TEST(Preview, SkippedAndNoStandIn) {
  std::string job = "\x1b" "E\x1b*t300R\x1b*r1A\x1b*v2SAB\x1b(s1p52TCD\x1b(s0p52TE\x1b(s1p4TF\f";
  Preview p(job, PrinterFamily::kHp, PreviewFormat::kPdf);
  ASSERT_TRUE(p.made) << p.why;
  EXPECT_STREQ(p.out.notShown, "not shown: 2 raster graphics commands, 1 colour command");
  EXPECT_EQ(p.notes(), "typeface 52 has no stand-in of its own: shown in Nimbus Sans\n");
  // With no count at 0, the line names each kind in the array's order. Only the word "command"
  // takes the plural, and 1 keeps it singular.
  int all[kSkipKinds] = {1, 2, 1, 1, 1, 3};
  char line[256];
  notShownLine(all, line, sizeof line);
  EXPECT_STREQ(line, "not shown: 1 raster graphics command, 2 rectangles and patterns commands, "
                     "1 colour command, 1 macros command, 1 soft fonts command, 3 other commands");
}

}  // namespace
