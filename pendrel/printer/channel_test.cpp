#include "pendrel/printer/channel.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pendrel/printer/printer_test_sink.h"
#include "tests/support/exit_trap.h"

namespace {
TEST(Channel, LineFeedsGetACarriageReturnAndNulEndsFormattedText) {
  SinkPrinter printer;
  prPrintf("A\nB");
  EXPECT_EQ(printer.take(), "\x41\x0d\x0a\x42");
  prPuts("x\r\ny\n\n");
  EXPECT_EQ(printer.take(), "x\r\r\ny\r\n\r\n");
  prPrintf("a%cb", 0);
  EXPECT_EQ(printer.take(), "a");
  prPutc(0x0A);
  prPutc(0);
  prPutc(0x1FF);  // the low byte
  EXPECT_EQ(printer.take(), std::string("\n\0\xff", 3));
}

TEST(Channel, LongFormattedTextIsNotCut) {
  SinkPrinter printer;
  std::string name(300, 'n');
  prPrintf(".prf file: %s  (", name.c_str());
  EXPECT_EQ(printer.take(), ".prf file: " + name + "  (");
}

TEST(Channel, CaptureFileGetsExactlyThePrinterBytes) {
  SinkPrinter printer(0x115, 1);
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* fp = open_memstream(&buf, &len);
  captureFile = streamAdopt(fp, "quilprn.cap");
  prPrintf("A\nB");
  prPutc(0x0A);
  prPutc(0x00);
  prPutc(0x9B);
  streamFlush(captureFile);
  EXPECT_EQ(std::string(buf, len), std::string("A\r\nB\n\0\x9b", 7));
  EXPECT_EQ(printer.take(), "");  // nothing reached a device
  streamClose(captureFile);
  captureFile = nullptr;
  std::free(buf);
}

TEST(Channel, CaptureConnectionWithoutAFileEndsTheRun) {
  SinkPrinter printer(0x115, 1);
  ConsoleCapture console;
  try {
    prPutc('x');
    FAIL() << "no exit";
  } catch (const ProgramExited& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(console.text(), "\r\nThe capture file is not open: nothing can be printed.\r\n");
}

TEST(Channel, NotReadyDialogueRetriesTheSameByteUntilItGoes) {
  struct Row {
    int port;
    DeviceKind kind;
    int unit;
    const char* where;
  };
  const Row rows[] = {
      {0x80, DeviceKind::Parallel, 0, "parallel port LPT1"},
      {0x82, DeviceKind::Parallel, 2, "parallel port LPT3"},
      {0x40, DeviceKind::Serial, 0, "serial port COM1"},
      {0x41, DeviceKind::Serial, 1, "serial port COM2"},
  };
  for (const Row& r : rows) {
    SinkPrinter printer(0x115, r.port);
    ConsoleCapture console;
    prPutc('a');
    memorySink().refuse = 3;  // the send and two retries fail
    prPutc('b');
    prPutc('c');
    EXPECT_EQ(printer.take(), "abc") << r.where;
    EXPECT_EQ(memorySink().sends, 6) << r.where;
    EXPECT_EQ(memorySink().lastKind, r.kind) << r.where;
    EXPECT_EQ(memorySink().lastUnit, r.unit) << r.where;
    EXPECT_EQ(memorySink().pauses, (std::vector<int>{kPrPauseMs, kPrRetryMs, kPrRetryMs}));
    EXPECT_EQ(console.text(),
              crlf(std::string("\nThe printer on ") + r.where + " is not ready.\n" +
                       "Printing will continue automatically when it is ready.\n"
                       "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few "
                       "seconds).\n"
                       "Resuming printing.\n"))
        << r.where;
  }
}

TEST(Channel, EveryFailedByteGetsTheWholeDialogue) {
  SinkPrinter printer(0x115, 0x80);
  ConsoleCapture console;
  memorySink().refuse = 1;
  prPutc('1');
  memorySink().refuse = 1;
  prPutc('2');
  EXPECT_EQ(printer.take(), "12");
  std::string text = console.text();
  std::size_t first = text.find("is not ready");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("is not ready", first + 1), std::string::npos);
  EXPECT_EQ(memorySink().pauses, (std::vector<int>{kPrPauseMs, kPrPauseMs}));
}

TEST(Channel, StandardDeviceTestsNoStatusButAFailedWriteEndsTheRun) {
  for (int port : {0, 2, 0x20}) {  // every other value is the standard device
    SinkPrinter printer(0x115, port);
    ConsoleCapture console;
    prPutc('x');
    EXPECT_EQ(printer.take(), "x");
    EXPECT_EQ(memorySink().lastKind, DeviceKind::Standard);
    setenv("PENDREL_PRN", "/no/such/printer", 1);
    memorySink().refuse = 1;
    try {
      prPutc('y');
      FAIL() << "no exit";
    } catch (const ProgramExited& e) {
      EXPECT_EQ(e.status, 1);
    }
    unsetenv("PENDREL_PRN");
    EXPECT_EQ(console.text().rfind("\r\nCan't print on the printer device /no/such/printer: ", 0), 0u)
        << console.text();
    EXPECT_EQ(console.text().find("not ready"), std::string::npos);
    EXPECT_EQ(memorySink().pauses.size(), 0u);
  }
}
}  // namespace
