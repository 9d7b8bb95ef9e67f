/*
 * Tests the text output streams against FakeOs, which records each system call and, per handle,
 * the byte count of every write. The tests show disk files going out in 128-byte blocks, the
 * console at each line end, and pipes at each statement end. A failed call leaves its code pending
 * until TakeIoError returns it, and while a code is pending, writes to every stream are skipped.
 */
#include "runtime/text_output.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fake_os.h"

namespace {

using Sizes = std::vector<std::size_t>;

class TextOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    // The fake must be in place before any stream opens, and TakeIoError then discards any code
    // left pending before these opens.
    SetOs(os);
    TakeIoError();
    // An empty name makes out the console, whose writes are recorded under FakeOs::kStdout.
    AssignText(out, "");
    OpenForOutput(out);
    AssignText(file, "page.htm");
    OpenForOutput(file);
    ASSERT_EQ(TakeIoError(), 0);
    // The handle is kept so the file's writes can still be looked up after it is closed.
    page = file.handle;
  }

  FakeOs os;
  TextOutputFile out;
  TextOutputFile file;
  OsHandle page = kInvalidHandle;
};

TEST_F(TextOutputTest, DiskFileGoesOutIn128ByteBlocksThenTheRestThenNothingAtClose) {
  WriteString(file, std::string(300, 'x'));
  EndLine(file);
  EXPECT_EQ(os.WriteSizes(page), (Sizes{128, 128}));
  FlushText(file);
  CloseText(file);
  // The 302 bytes (300 plus CR LF) go out as two full blocks of 128, then 46 at the flush, then a
  // zero-byte write at close.
  EXPECT_EQ(os.WriteSizes(page), (Sizes{128, 128, 46, 0}));
  EXPECT_EQ(os.files["page.htm"], std::string(300, 'x') + "\r\n");
  EXPECT_EQ(os.calls.back().op, "close");
  EXPECT_EQ(TakeIoError(), 0);
}

TEST_F(TextOutputTest, FlushOfAFullMultipleWritesZeroBytes) {
  WriteString(file, std::string(256, 'x'));
  FlushText(file);
  // 256 bytes is exactly two blocks, so the flush still makes one write, of zero bytes.
  EXPECT_EQ(os.WriteSizes(page), (Sizes{128, 128, 0}));
}

TEST_F(TextOutputTest, ConsoleLineGoesOutInOneCallWithItsLineEnd) {
  WriteString(out, "Une ");
  WriteChar(out, 'l');
  WriteString(out, "igne");
  EXPECT_TRUE(os.WriteSizes(FakeOs::kStdout).empty());
  EndLine(out);
  EXPECT_EQ(os.WriteSizes(FakeOs::kStdout), (Sizes{11}));
  EXPECT_EQ(os.console, "Une ligne\r\n");
}

TEST_F(TextOutputTest, EndStatementFlushesPipesButNotDiskFiles) {
  os.devices = {"pipe"};
  TextOutputFile pipe;
  AssignText(pipe, "pipe");
  OpenForOutput(pipe);
  WriteString(pipe, "ab");
  EndStatement(pipe);
  WriteString(file, "ab");
  EndStatement(file);
  EXPECT_EQ(os.WriteSizes(pipe.handle), (Sizes{2}));
  EXPECT_TRUE(os.WriteSizes(page).empty());
}

TEST_F(TextOutputTest, FailedWriteSkipsEveryStreamUntilTaken) {
  os.fault = [](const FakeOs::Call& call) { return call.op == "write" ? 28 : 0; };
  WriteString(file, std::string(200, 'x'));  // the first block fails, the rest is buffered
  os.fault = nullptr;
  WriteString(file, "more");
  WriteString(out, "message");
  EndLine(out);
  // The pending code from the file's failed write also skips the console's line.
  EXPECT_EQ(os.console, "");
  EXPECT_EQ(TakeIoError(), 28);
  FlushText(file);  // the failed block was dropped, the other 72 bytes remain
  // Of the 200 bytes, the failed first block of 128 is lost, and "more" was skipped while the code
  // was pending.
  EXPECT_EQ(os.WriteSizes(page), (Sizes{128, 72}));
  EXPECT_EQ(os.files["page.htm"], std::string(72, 'x'));
}

TEST_F(TextOutputTest, FlushAndCloseRunDespiteAPendingError) {
  WriteString(file, "abc");
  PendingIoError = 28;
  FlushText(file);
  CloseText(file);
  EXPECT_EQ(os.files["page.htm"], "abc");
  EXPECT_FALSE(file.open);
  EXPECT_EQ(TakeIoError(), 28);
}

TEST_F(TextOutputTest, ClosedStreamGives105OnWriteAnd103OnFlushOrClose) {
  CloseText(file);
  WriteString(file, "x");
  EXPECT_EQ(TakeIoError(), kIoFileNotOpenForOutput);
  WriteChar(file, 'x');
  EXPECT_EQ(TakeIoError(), kIoFileNotOpenForOutput);
  FlushText(file);
  EXPECT_EQ(TakeIoError(), kIoFileNotOpen);
  CloseText(file);
  EXPECT_EQ(TakeIoError(), kIoFileNotOpen);
  EXPECT_EQ(os.WriteSizes(page), (Sizes{0}));  // only the real close wrote
}

TEST_F(TextOutputTest, OpenFailureLeavesTheSystemCodeAndAClosedStream) {
  os.createErrors["missing/page.htm"] = 2;
  TextOutputFile bad;
  AssignText(bad, "missing/page.htm");
  OpenForOutput(bad);
  EXPECT_FALSE(bad.open);
  EXPECT_EQ(TakeIoError(), 2);
}

TEST_F(TextOutputTest, ReopeningClosesFirstAndTruncates) {
  WriteString(file, "old");
  OpenForOutput(file);
  // Reopening writes out "old", closes the file, then creates it again empty.
  EXPECT_EQ(os.calls[os.calls.size() - 3].op, "write");
  EXPECT_EQ(os.calls[os.calls.size() - 2].op, "close");
  EXPECT_EQ(os.calls.back().op, "create");
  CloseText(file);
  EXPECT_EQ(os.files["page.htm"], "");
}

TEST_F(TextOutputTest, WidthPadsWithLeadingBlanks) {
  WriteString(out, "ab", 5);
  // A width shorter than the text pads nothing and cuts nothing.
  WriteString(out, "abc", 2);
  WriteString(out, "", 0);
  WriteChar(out, 'x', 3);
  WriteChar(out, 'y', 0);
  EndStatement(out);
  EXPECT_EQ(os.console, "   ababc  xy");
}

TEST_F(TextOutputTest, NameIsCutAt259Characters) {
  std::string name(300, 'n');
  TextOutputFile f;
  AssignText(f, name.c_str());
  EXPECT_EQ(std::string(f.name), name.substr(0, 259));
}

}  // namespace
