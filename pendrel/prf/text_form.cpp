#include "pendrel/prf/text_form.h"

#include <cstring>

#include "pendrel/console/console.h"

namespace {
// The text form of all n bytes where there is room for every form.
template <TextForm kForm>
std::size_t wholeTextForm(char* out, const unsigned char* text, std::size_t n) {
  char* q = out;
  for (const unsigned char* end = text + n; text < end; text++)
    q += textFormOfByte(q, *text, kForm);
  *q = '\0';
  return (std::size_t)(q - out);
}
}  // namespace

std::size_t textFormOf(char* out, std::size_t capacity, const unsigned char* text, std::size_t n,
                       TextForm form) {
  if (capacity > kTextFormMax * n) {
    switch (form) {
      case TextForm::kPrtString: return wholeTextForm<TextForm::kPrtString>(out, text, n);
      case TextForm::kShown: return wholeTextForm<TextForm::kShown>(out, text, n);
    }
  }
  return textFormOfPlain(out, capacity, text, n, form);
}

std::size_t textFormOfPlain(char* out, std::size_t capacity, const unsigned char* text,
                            std::size_t n, TextForm form) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < n; i++) {
    char one[kTextFormMax];
    int k = textFormOfByte(one, text[i], form);
    if (length + (std::size_t)k + 1 > capacity) break;
    std::memcpy(out + length, one, (std::size_t)k);
    length += (std::size_t)k;
  }
  out[length] = '\0';
  return length;
}

#if defined(__SSE2__)
namespace {
// The string form of the sixteen bytes at *p at *q, both moved on past
// them. The chunk is copied whole, and at each byte that needs a form the
// rest of the chunk is copied again behind it. Away from the string's end
// (32 bytes or more from *p) each quote is counted in its lane of *counts;
// near it, in *found, and the rest is copied only while sixteen bytes
// remain after the byte: where they do not, *p and *q are moved past that
// byte alone, the words taking the rest.
template <bool kNearEnd>
void prtChunkForm(const unsigned char** pp, char** qp, const unsigned char* end, __m128i* counts,
                  std::size_t* found) {
  using text_form_detail::kPrtForms;
  using text_form_detail::kPrtQuoteShift;
  const unsigned char* p = *pp;
  char* q = *qp;
  __m128i chunk = _mm_loadu_si128((const __m128i*)p);
  _mm_storeu_si128((__m128i*)q, chunk);
  if (!kNearEnd) *counts = _mm_sub_epi8(*counts, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')));
  unsigned marks = prtEscapedInChunk(chunk);
  std::size_t copied = kNearEnd ? (std::size_t)(end - p) - 16 : 16;
  while (marks) {
    // Byte i goes to q + i, q moving on by each form's length less one.
    std::size_t i = (unsigned)__builtin_ctz(marks);
    marks &= marks - 1;
    std::uint64_t e = kPrtForms.entry[p[i]];
    std::memcpy(q + i, &e, kTextFormMax);
    if (kNearEnd) *found += e >> kPrtQuoteShift & 1;
    q += (e >> 56) - 1;
    if (kNearEnd && i >= copied) {
      *pp = p + i + 1;
      *qp = q + i + 1;
      return;
    }
    _mm_storeu_si128((__m128i*)(q + i + 1), _mm_loadu_si128((const __m128i*)(p + i + 1)));
  }
  *pp = p + 16;
  *qp = q + 16;
}
}  // namespace
#endif

std::size_t prtStringForm(char* out, const unsigned char* bytes, std::size_t n,
                          std::size_t* quotes) {
  char* q = out;
  const unsigned char* p = bytes;
  const unsigned char* end = p + n;
  std::size_t found = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while 32 remain, so that a chunk's rest can be
  // copied after any of its bytes; in blocks of 255 chunks, the most that
  // a lane of the quotes' counts holds.
  for (std::size_t chunks = n >= 32 ? (n - 16) / 16 : 0; chunks;) {
    std::size_t block = chunks < 255 ? chunks : 255;
    chunks -= block;
    __m128i counts = _mm_setzero_si128();
    for (; block; block--) prtChunkForm<false>(&p, &q, end, &counts, &found);
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    found += (std::size_t)_mm_cvtsi128_si32(sums) + (std::size_t)_mm_extract_epi16(sums, 4);
  }
  if (end - p >= 16) prtChunkForm<true>(&p, &q, end, nullptr, &found);
#endif
  while (kWordScan && end - p >= 8) {
    std::uint64_t word = wordAt(p);
    std::memcpy(q, &word, 8);
    std::uint64_t escaped = prtEscapedInWord(word);
    if (!escaped) {
      p += 8;
      q += 8;
      continue;
    }
    int kept = wordFirstMarked(escaped);
    p += kept;
    q += kept;
    found += *p == '"';
    q += prtStringFormOf(q, *p++);
  }
  for (; p < end; p++) {
    if (prtStringKeeps(*p)) {
      *q++ = (char)*p;
    } else {
      found += *p == '"';
      q += prtStringFormOf(q, *p);
    }
  }
  *quotes = found;
  return (std::size_t)(q - out);
}

std::size_t prtStringFormPlain(char* out, const unsigned char* bytes, std::size_t n,
                               std::size_t* quotes) {
  char* q = out;
  std::size_t found = 0;
  for (std::size_t i = 0; i < n; i++) {
    found += bytes[i] == '"';
    q += textFormOfByte(q, bytes[i], TextForm::kPrtString);
  }
  *quotes = found;
  return (std::size_t)(q - out);
}

void consoleShowBytes(const unsigned char* bytes, std::size_t n, bool layout) {
  const unsigned char* end = bytes + n;
  while (bytes < end) {
    // A run that needs no text form goes as it is.
    const unsigned char* run = bytes;
    while (bytes < end &&
           (!textFormEscapes(*bytes, TextForm::kShown) ||
            (layout && (*bytes == '\r' || *bytes == '\n' || *bytes == '\t'))))
      bytes++;
    consoleWrite(run, (std::size_t)(bytes - run));
    if (bytes == end) break;
    char form[kTextFormMax];
    consoleWrite(form, (std::size_t)textFormOfByte(form, *bytes++, TextForm::kShown));
  }
}
