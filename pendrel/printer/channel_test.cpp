#include "pendrel/printer/channel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
  std::remove("quilprn.cap");
  prOpenCapture();  // in the test's working directory
  prPrintf("A\nB");
  prPutc(0x0A);
  prPutc(0x00);
  prPutc(0x9B);
  prFinish();
  std::FILE* f = std::fopen("quilprn.cap", "rb");
  ASSERT_NE(f, nullptr);
  char buf[64];
  std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::remove("quilprn.cap");
  EXPECT_EQ(std::string(buf, n), std::string("A\r\nB\n\0\x9b", 7));
  EXPECT_EQ(memorySink().writes + memorySink().finishes, 0);  // nothing reached a device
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

std::string dialogue(const std::string& where) {
  return "\nThe printer on " + where + " is not ready.\n" +
         "Device memory: refused.\n"
         "Printing will continue automatically when it is ready.\n"
         "Type CTRL-C or CTRL-BREAK if you wish to abort printing (takes a few seconds).\n"
         "Resuming printing.\n";
}

TEST(Channel, NotReadyDialogueRetriesTheSameBytesUntilTheyGo) {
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
    SCOPED_TRACE(r.where);
    SinkPrinter printer(0x115, r.port);
    ConsoleCapture console;
    prPutc('a');
    EXPECT_EQ(printer.take(), "a");
    memorySink().refuse = 3;  // the write and two retries fail
    prPuts("bc");
    EXPECT_EQ(printer.take(), "bc");
    EXPECT_EQ(memorySink().writes, 5);
    EXPECT_EQ(memorySink().lastKind, r.kind);
    EXPECT_EQ(memorySink().lastUnit, r.unit);
    EXPECT_EQ(memorySink().pauses, (std::vector<int>{kPrPauseMs, kPrRetryMs, kPrRetryMs}));
    EXPECT_EQ(console.text(), crlf(dialogue(r.where))) << r.where;
  }
}

TEST(Channel, EveryStallGetsTheWholeDialogue) {
  SinkPrinter printer(0x115, 0x80);
  ConsoleCapture console;
  memorySink().refuse = 1;
  prPutc('1');
  EXPECT_EQ(printer.take(), "1");
  memorySink().refuse = 1;
  prPutc('2');
  EXPECT_EQ(printer.take(), "2");
  EXPECT_EQ(console.text(), crlf(dialogue("parallel port LPT1") + dialogue("parallel port LPT1")));
  EXPECT_EQ(memorySink().pauses, (std::vector<int>{kPrPauseMs, kPrPauseMs}));
}

TEST(Channel, BytesGoOutInBlocksAndShortWritesLoseNothing) {
  SinkPrinter printer(0x115, 0x41);
  ConsoleCapture console;
  memorySink().chunk = 1000;
  std::string sent;
  for (std::size_t i = 0; i < 2 * kPrBlockBytes + 10; i++) {
    sent += (char)(i * 7);
    prPutc(i * 7);
  }
  // Two full blocks, each in five short writes; the rest waits for the end.
  EXPECT_EQ(memorySink().writes, 10);
  EXPECT_EQ(memorySink().bytes, sent.substr(0, 2 * kPrBlockBytes));
  EXPECT_EQ(printer.take(), sent);
  EXPECT_EQ(memorySink().writes, 11);
  EXPECT_EQ(memorySink().finishes, 1);
  EXPECT_EQ(console.text(), "");
}

TEST(Channel, FailuresNoWaitMendsEndTheRun) {
  struct Row {
    const char* what;
    int port;
    DeviceKind kind;
    DeviceStatus write, finish;
    const char* message;
  };
  const Row rows[] = {
      {"setting that can never work", 0x80, DeviceKind::Parallel, DeviceStatus::BadSetting, DeviceStatus::Accepted,
       "\nThe printer setting PENDREL_TEST=\"memory\" can never work: refused.\n"},
      {"connection lost during the job", 0x40, DeviceKind::Serial, DeviceStatus::Lost, DeviceStatus::Accepted,
       "\nPrinting on memory failed: refused.\n"},
      {"end of the job not confirmed", 0x81, DeviceKind::Parallel, DeviceStatus::Accepted, DeviceStatus::Lost,
       "\nPrinting on memory failed: refused.\n"},
      // Every other value is the standard device, which reports no status.
      {"standard device", 0, DeviceKind::Standard, DeviceStatus::NotReady, DeviceStatus::Accepted,
       "\nCan't print on the printer device memory: refused.\n"},
      {"standard device, port 2", 2, DeviceKind::Standard, DeviceStatus::NotReady, DeviceStatus::Accepted,
       "\nCan't print on the printer device memory: refused.\n"},
      {"standard device, port 0x20", 0x20, DeviceKind::Standard, DeviceStatus::NotReady, DeviceStatus::Accepted,
       "\nCan't print on the printer device memory: refused.\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SinkPrinter printer(0x115, r.port);
    ConsoleCapture console;
    if (r.write != DeviceStatus::Accepted) {
      memorySink().refuse = 1;
      memorySink().refusal = r.write;
    }
    memorySink().finishStatus = r.finish;
    prPutc('x');
    try {
      printer.take();
      FAIL() << "no exit";
    } catch (const ProgramExited& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(console.text(), crlf(r.message));
    EXPECT_EQ(memorySink().pauses.size(), 0u);
    EXPECT_EQ(memorySink().lastKind, r.kind);
  }
}
}  // namespace
