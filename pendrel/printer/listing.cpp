#include "pendrel/printer/listing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pendrel/console/console.h"
#include "pendrel/prf/layout.h"
#include "pendrel/printer/channel.h"
#include "pendrel/printer/commands.h"
#include "runtime/bytes.h"
#include "runtime/exit.h"
#include "runtime/stream.h"

namespace {
using OutFn = void (*)(const char* format, ...);

void* (*allocate)(std::size_t) = std::malloc;

constexpr int kLineDots = 50;  // one printed line, 1/6 inch

// One load: the input, where the text goes, and how to report damage.
struct Load {
  Source* in;
  bool cut;  // the file goes on past the largest valid one
  const char* name;
  bool printer;  // level 3
  OutFn out;
  bool consoleMidLine;  // level 1 is echoing the commentary
};

constexpr char kNotAvailable[] = "native fonts not available.\n";

// The file is cut short: nothing it would have told can be trusted.
bool endedEarly(Load& ld) {
  if (ld.consoleMidLine) consolePutc('\n');
  if (ld.cut)
    consolePrintf("The .prf file '%s' is longer than any valid one, %s", ld.name, kNotAvailable);
  else
    consolePrintf("The .prf file '%s' ends too early, %s", ld.name, kNotAvailable);
  return false;
}

void newline(Load& ld) { listNewline(ld.printer); }

// One byte of text, as "%c" through the level's output gives it, without a
// formatted print per byte of every name.
void outByte(Load& ld, int c) {
  if (ld.printer) {
    const char text[2] = {(char)c, 0};
    prPuts(text);
  } else {
    consolePutc(c);
  }
}

// A terminated text; on the printer each byte is shown.
bool readText(Load& ld) {
  for (;;) {
    int c = prfReadByte(ld.in);
    if (c < 0) return endedEarly(ld);
    if (c == 0) return true;
    if (ld.printer) outByte(ld, c);
  }
}

// A counted string into a fresh allocation owned by *slot.
bool readCounted(Load& ld, std::uint8_t** slot, const char* what) {
  int length = prfReadByte(ld.in);
  if (length < 0) return endedEarly(ld);
  std::uint8_t* s = (std::uint8_t*)allocate(length + 1);
  if (!s) {
    consolePrintf("%s: No more room in memory\n", what);
    programExit(1);
  }
  *slot = s;
  s[0] = (std::uint8_t)length;
  for (int i = 1; i <= length; i++) {
    int c = prfReadByte(ld.in);
    if (c < 0) return endedEarly(ld);
    s[i] = (std::uint8_t)c;
  }
  return true;
}

bool skipCounted(Load& ld) {
  int length = prfReadByte(ld.in);
  if (length < 0) return endedEarly(ld);
  for (int i = 0; i < length; i++)
    if (prfReadByte(ld.in) < 0) return endedEarly(ld);
  return true;
}

bool readFont(Load& ld, int i, int version) {
  NativeFont& font = nativeFontTable.entries[i];
  if (ld.printer) {
    if (i <= 9)
      ld.out("\\fn\\f%c is: ", '0' + i);
    else
      ld.out("\\fn\\fx%02d is: ", i);
  }
  if (!readText(ld)) return false;

  int height = prfReadByte(ld.in);
  if (height < 0) return endedEarly(ld);
  font.height = (std::uint16_t)height;
  if (ld.printer) ld.out(", %d points, ", height * 72 / 300);

  int style = prfReadByte(ld.in);
  if (style < 0) return endedEarly(ld);
  if (ld.printer) ld.out("%s", style == 0 ? "" : style == 1 ? "italic, " : "bold, ");

  int extra = prfReadWord(ld.in);
  int pitchWord = extra < 0 ? -1 : prfReadWord(ld.in);
  if (pitchWord < 0) return endedEarly(ld);
  font.extraWord = (std::int16_t)extra;
  int pitch = (std::int16_t)pitchWord;
  font.pitch = (std::int16_t)pitch;
  int widthTables = nativeWidthTables.widthTableCount;
  if (pitch <= 0 && -pitch >= widthTables) {
    consolePrintf("The .prf file '%s' is damaged (font %d uses width table %d of %d), %s",
                  ld.name, i, -pitch, widthTables, kNotAvailable);
    return false;
  }
  if (ld.printer) {
    if (pitch >= 1)
      ld.out("%4.1f cpi", 300.0 / pitch);
    else
      ld.out("proportional");
  }

  int modeFlag = prfReadByte(ld.in);
  if (modeFlag < 0) return endedEarly(ld);
  font.modeFlag = (std::uint8_t)modeFlag;
  if (!readCounted(ld, &font.selectString, "Native Font String")) return false;

  if (ld.printer) {
    ld.out("\r");
    ld.out("%56d: ", i);
    prSelectFont(i);
    ld.out("Quillotype");
    prSelectFont(0);
    prSelectFont(-1);
    newline(ld);
  }
  if (!skipCounted(ld)) return false;

  if (pitch <= 0) {
    std::int16_t* table = nativeWidthTables.tables[-pitch];
    int entries = prfTableEntries(version);
    for (int e = 0; e < entries; e++) {
      int w = prfReadWord(ld.in);
      if (w < 0) return endedEarly(ld);
      table[e] = (std::int16_t)w;
    }
    for (int e = entries; e < kNativeTableEntries; e++) table[e] = 0;
  }
  return true;
}

bool readColorAttr(Load& ld, int j) {
  NativeColorAttr& entry = nativeColorAttrTable.entries[j];
  int label = j < 10 ? '0' + j : 'a' + (j - 10);
  if (ld.printer) ld.out("\\e%c is: ", label);
  if (!readText(ld)) return false;
  int number = prfReadByte(ld.in);
  if (number < 0) return endedEarly(ld);
  entry.number = (std::uint8_t)number;
  if (!readCounted(ld, &entry.attrString, "Color/General Attributes String")) return false;
  if (ld.printer) {
    ld.out("\r");
    ld.out("%56c: ", label);
    prSelectAttr(j);
    ld.out("Quillotype");
    prSelectAttr(0);
    newline(ld);
  }
  return skipCounted(ld);
}

// Everything after the open; false when the file was rejected (the message
// has been shown).
bool loadFile(Load& ld) {
  if (ld.printer) {
    prInit();
    prSelectFont(-1);
    ld.out(".prf file: %s  (", ld.name);
  }
  ld.consoleMidLine = !ld.printer;
  for (;;) {
    int c = prfReadByte(ld.in);
    if (c < 0) return endedEarly(ld);
    if (c == 0) break;
    outByte(ld, c);
  }
  ld.consoleMidLine = false;
  if (ld.printer) {
    ld.out(")");
    newline(ld);
    newline(ld);
    ld.out("The native font numbers for this .prf file are as follows");
    newline(ld);
  }
  newline(ld);

  int mark = prfReadByte(ld.in);
  int version = mark < 0 ? -1 : prfReadByte(ld.in);
  if (version < 0) return endedEarly(ld);
  int minor = prfHasMinorVersion(version) ? prfReadByte(ld.in) : 0;
  if (version > kPrfMaxVersion) {
    consolePrintf("Incompatible PRF file version (%d), native fonts not available.\n", version);
    return false;
  }
  if (minor < 0) return endedEarly(ld);

  int fonts = prfReadByte(ld.in);
  int widthTables = fonts < 0 ? -1 : prfReadByte(ld.in);
  if (widthTables < 0) return endedEarly(ld);
  if (fonts > kNativeMaxFonts) {
    consolePrintf("The .prf file '%s' is damaged (%d fonts, at most %d), %s", ld.name, fonts,
                  kNativeMaxFonts, kNotAvailable);
    return false;
  }
  if (widthTables != 0) {
    std::size_t bytes = (std::size_t)widthTables * sizeof *nativeWidthTables.tables;
    void* block = allocate(bytes);
    if (!block) {
      consolePrintf("Native Width Tables: No more room in memory\n");
      programExit(1);
    }
    std::memset(block, 0, bytes);
    nativeWidthTables.tables = (std::int16_t(*)[kNativeTableEntries])block;
    nativeWidthTables.widthTableCount = (std::int16_t)widthTables;
  }
  nativeFontTable.fontCount = (std::int16_t)fonts;
  for (int i = 0; i < fonts; i++)
    if (!readFont(ld, i, version)) return false;
  if (ld.printer) newline(ld);

  if (!prfHasColorAttrs(version)) return true;
  int count = prfReadByte(ld.in);  // the section may be missing
  if (count < 0) count = 0;
  if (count > kNativeMaxColorAttrs) {
    consolePrintf("The .prf file '%s' is damaged (%d colors/general attributes, at most %d), %s",
                  ld.name, count, kNativeMaxColorAttrs, kNotAvailable);
    return false;
  }
  nativeColorAttrTable.colorAttrCount = (std::int16_t)count;
  if (ld.printer && count != 0) {
    ld.out("The Color/Attribute numbers for this .prf file are as follows");
    newline(ld);
  }
  newline(ld);
  for (int j = 0; j < count; j++)
    if (!readColorAttr(ld, j)) return false;
  return true;
}
}  // namespace

void listNewline(bool onPrinter) {
  if (onPrinter) {
    prPutc('\r');
    prMoveVert(kLineDots);
  } else {
    consolePutc('\n');
  }
}

void setListingAllocator(void* (*alloc)(std::size_t)) { allocate = alloc ? alloc : std::malloc; }

void loadNativeFonts(const char* prfName, int level) {
  Stream* file = openFile(prfName, "r");
  if (!file) {
    consolePrintf("Can't find the .prf file '%s'.  Not using multiple native fonts.\n", prfName);
    nativeFontTable.fontCount = 0;
    return;
  }
  // No valid file is longer, so no more is read: a device or an endless
  // input ends here too.
  static Bytes bytes;
  bool cut = !readInput(file, prfName, &bytes, kPrfMaxBytes);
  streamClose(file);
  Source in = sourceOver(bytes.data, bytes.size);
  clearNativeTables();
  Load ld;
  ld.in = &in;
  ld.cut = cut;
  ld.name = prfName;
  ld.printer = level == 3;
  ld.out = ld.printer ? prPrintf : consolePrintf;
  ld.consoleMidLine = false;
  bool loaded = loadFile(ld);
  if (!loaded) {
    // Nothing of a rejected file stays selectable; the page is left as is.
    clearNativeTables();
    return;
  }
  if (ld.printer) {
    newline(ld);
    prFormFeed();
    prReset();
  }
}
