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

std::size_t prtStringForm(char* out, const unsigned char* bytes, std::size_t n,
                          std::size_t* quotes) {
  char* q = out;
  const unsigned char* p = bytes;
  const unsigned char* end = p + n;
  std::size_t found = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the chunk is copied whole, and at each byte
  // that needs a form the rest of the chunk is copied again behind it,
  // until the rest would reach past the string; the words below take it
  // from there.
  while (end - p >= 16) {
    __m128i chunk = _mm_loadu_si128((const __m128i*)p);
    _mm_storeu_si128((__m128i*)q, chunk);
    unsigned marks = prtEscapedInChunk(chunk);
    if (!marks) {
      p += 16;
      q += 16;
      continue;
    }
    // Byte i of the chunk goes to q + i, q moving on by each form's
    // length less one; the rest may be copied while 16 bytes remain
    // after a byte at i below `copied`.
    std::size_t copied = (std::size_t)(end - p) - 16;
    std::size_t i;
    do {
      i = (unsigned)__builtin_ctz(marks);
      marks &= marks - 1;
      std::uint64_t e = text_form_detail::kPrtForms.entry[p[i]];
      std::memcpy(q + i, &e, kTextFormMax);
      found += e >> text_form_detail::kPrtQuoteShift & 1;
      q += (e >> 56) - 1;
      if (i >= copied) break;
      _mm_storeu_si128((__m128i*)(q + i + 1), _mm_loadu_si128((const __m128i*)(p + i + 1)));
    } while (marks);
    if (i >= copied) {
      p += i + 1;
      q += i + 1;
      break;
    }
    p += 16;
    q += 16;
  }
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
