// The swap-word computation over a file's first bytes: a row per header
// layout.
#include "tavlet/swap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/prd_image.h"

namespace {

using Image = PrdImage;

Image worked() { return workedPrd(); }

// What the tool reads of a file: no more than the computations can reach.
PrdBytes reach(const std::string& bytes) {
  return PrdBytes{(const unsigned char*)bytes.data(),
                  bytes.size() < kPrdReachBytes ? bytes.size() : kPrdReachBytes};
}

struct Row {
  const char* what;
  Image image;
  PrdFault fault;
  unsigned value;     // swapOffset, or FCDB for the FCDB fault
  unsigned position;  // of the fault
};

Image emptyTextAt(unsigned start) {
  Image m = worked();
  m.word(0x10A, start - 4 - 0x400).word(start - 2, 0).text(start, "");
  return m;
}

std::vector<Row> rows() {
  std::vector<Row> r;
  r.push_back({"worked example", worked(), PrdFault::none, 0x580, 0});
  r.push_back({"0x00 at 0x570", emptyTextAt(0x570), PrdFault::none, 0x580, 0});
  r.push_back({"0x00 at 0x56F", emptyTextAt(0x56F), PrdFault::none, 0x570, 0});
  {
    Image m = worked();
    m.word(kBlockCountPos, 1).word(0x102, 0x150).word(0x10A, 0x7777);
    r.push_back({"blockCount 1 reads 0x102", m, PrdFault::none, 0x580, 0});
  }
  {
    Image m = worked();
    m.word(kBlockCountPos, 0).word(0xFE, 0x150);
    r.push_back({"blockCount 0 reads 0xFE", m, PrdFault::none, 0x580, 0});
  }
  {
    Image m = worked();
    m.word(kFcdbPos, 0xFC00).word(0x10A, 0x950);  // 0xFC00 + 0x950 wraps to 0x550
    r.push_back({"positions wrap modulo 65536", m, PrdFault::none, 0x580, 0});
  }
  {
    Image m = worked();
    m.word(kFcdbPos, 0x408);
    r.push_back({"FCDB 0x408", m, PrdFault::fcdbNotMultiple, 0x408, kFcdbPos});
  }
  {
    Image m = worked();
    m.word(kFcdbPos, 0x1A8).word(kBlockCountPos, 0x4000);
    r.push_back({"FCDB checked before the table", m, PrdFault::fcdbNotMultiple, 0x1A8, kFcdbPos});
  }
  r.push_back({"header cut at 0xC1", Image(0xC1), PrdFault::fileTooShort, 0, 0xC0});
  {
    Image m(0x100);
    m.word(kBlockCountPos, 3).word(kFcdbPos, 0x400);
    r.push_back({"table entry past the end", m, PrdFault::fileTooShort, 0, 0x10A});
  }
  {
    Image m = worked();
    m.word(kBlockCountPos, 0x2000);  // 0x102 + 4 * 0x1FFF = 0x80FE
    r.push_back({"table entry at 0x80FE", m, PrdFault::positionTooHigh, 0, 0x80FE});
  }
  {
    Image m = worked();
    m.word(0x10A, 0x7C00);  // the block at 0x8000
    r.push_back({"recordCount at 0x8002", m, PrdFault::positionTooHigh, 0, 0x8002});
  }
  {
    Image m = worked();
    m.word(0x10A, 0x1000);
    r.push_back({"recordCount past the end", m, PrdFault::fileTooShort, 0, 0x1402});
  }
  {
    Image m(0x8010);  // recordCount 0x100, its high byte at 0x8000
    m.word(kBlockCountPos, 1).word(kFcdbPos, 0).word(0x102, 0x7FFD).word(0x7FFF, 0x100);
    r.push_back({"a word at 0x7FFF ends at 0x8000", m, PrdFault::positionTooHigh, 0, 0x9201});
  }
  {
    Image m = worked();
    m.word(0x552, 0x0700);  // 0x554 + 18 * 0x700 = 0x8354
    r.push_back({"text start at 0x8354", m, PrdFault::positionTooHigh, 0, 0x8354});
  }
  {
    Image m = worked();
    m.word(0x552, 0x10);  // 0x554 + 0x120 = 0x674
    r.push_back({"text start past the end", m, PrdFault::textPastEnd, 0, 0x674});
  }
  {
    Image m = worked();
    m.bytes[0x57B] = 'D';
    r.push_back({"no 0x00 before the end", m, PrdFault::textNoEnd, 0, 0x578});
  }
  {
    Image m = worked();
    m.bytes.resize(0x57B);  // the file ends where the 0x00 would be
    r.push_back({"file ends inside the text", m, PrdFault::textNoEnd, 0, 0x578});
  }
  {
    Image m(0x8010);
    m.word(kBlockCountPos, 1).word(kFcdbPos, 0).word(0x102, 0x7000).word(0x7002, 0);
    r.push_back({"text runs past 0x7FFF", m, PrdFault::textTooLong, 0, 0x7004});
  }
  {
    Image m(0x8010);
    m.word(kBlockCountPos, 1).word(kFcdbPos, 0).word(0x102, 0x7000).word(0x7002, 0);
    m.text(0x7FFF, "");
    r.push_back({"0x00 at 0x7FFF rounds to 0x8000", m, PrdFault::positionTooHigh, 0, 0x8000});
  }
  {
    Image m(0x8010);
    m.word(kBlockCountPos, 1).word(kFcdbPos, 0).word(0x102, 0x7000).word(0x7002, 0);
    m.text(0x7FEF, "");
    r.push_back({"0x00 at 0x7FEF gives 0x7FF0", m, PrdFault::none, 0x7FF0, 0});
  }
  return r;
}

TEST(TavletSwap, ComputeSwapOffsetTable) {
  for (Row& row : rows()) {
    SCOPED_TRACE(row.what);
    PrdResult r = computeSwapOffset(reach(row.image.bytes));
    EXPECT_EQ((int)r.fault, (int)row.fault);
    if (row.fault == PrdFault::none || row.fault == PrdFault::fcdbNotMultiple) {
      EXPECT_EQ(r.value, row.value);
    }
    if (row.fault != PrdFault::none) {
      EXPECT_EQ(r.position, row.position);
    }
  }
}

TEST(TavletSwap, ReadSwapOffsetAt0xDA) {
  Image m = worked();
  m.word(kSwapOffsetPos, 0x0580);
  PrdResult r = readSwapOffset(reach(m.bytes));
  EXPECT_EQ((int)r.fault, (int)PrdFault::none);
  EXPECT_EQ(r.value, 0x580u);

  Image cut(0xDB);  // one byte of the word only
  r = readSwapOffset(reach(cut.bytes));
  EXPECT_EQ((int)r.fault, (int)PrdFault::fileTooShort);
  EXPECT_EQ(r.position, kSwapOffsetPos);
}

TEST(TavletSwap, PrdFaultMessageTexts) {
  char buf[160];
  prdFaultMessage({PrdFault::fcdbNotMultiple, 0x1A8, kFcdbPos}, buf, sizeof buf);
  EXPECT_STREQ(buf, "Error in the .prd file: FCDB (1A8 hex) is not an even multiple of 16\n");
  prdFaultMessage({PrdFault::none, 0, 0}, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(prdFaultStatus(PrdFault::fcdbNotMultiple), 255);
  EXPECT_EQ(prdFaultStatus(PrdFault::textNoEnd), 1);
  EXPECT_EQ(prdFaultStatus(PrdFault::none), 0);
}

}  // namespace
