// A page that cannot be created, or written whole: the message, status 1,
// and nothing of a partial page left anywhere, whatever way the system
// fails: a folder at the page's name, a full disk, a file size limit, a file
// system that takes part of each write, takes nothing and says nothing of it,
// or fails only at close.
#include <sys/resource.h>

#include "tests/e2e/harness.h"

namespace {

TEST_F(EndToEnd, FolderNamedLikeThePageGetsTheCreationMessage) {
  fs::create_directory(dir / "SET0400-04FF.htm");
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, CreationFailed());
  EXPECT_TRUE(fs::is_directory(dir / "SET0400-04FF.htm"));
}

// The page name leads to a full device: nothing is written anywhere, and the
// link, which is the user's, and the device stay as they were. The removal
// of a partial page is seen under a file size limit, below.
TEST_F(EndToEnd, FullDiskGetsTheWriteMessageAndTouchesNothingElse) {
  const std::string full = FullDevice();
  fs::create_symlink(full, dir / "SET0400-04FF.htm");
  Result r = Run({"04"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, WriteFailed());
  EXPECT_TRUE(fs::is_symlink(dir / "SET0400-04FF.htm"));
  EXPECT_TRUE(fs::is_character_file(full));
}

// The page goes out in blocks of 128 bytes, and the system may take only
// part of one: a limit at the first byte, inside the second block, on a
// block's edge and ten bytes short of the whole page.
TEST_F(EndToEnd, FileSizeLimitGetsTheWriteMessageAndLeavesNoPage) {
  // Under Wine the limit would reach a wineserver the program starts: have
  // one running first, outside the limit (it stays a few seconds).
  if (IsWindows()) Run({"4"});
  for (rlim_t bytes : {rlim_t{1}, rlim_t{129}, rlim_t{8192}, rlim_t{ExpectedPageLength(4) - 10}}) {
    SCOPED_TRACE("limit " + std::to_string(bytes));
    Setting limited;
    limited.fileSizeLimit = bytes;
    Result r = Run({"04"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, WriteFailed());
    EXPECT_TRUE(Files().empty());
    for (const std::string& name : Files()) fs::remove(dir / name);
  }
}

// The page's name is a link the user made: the page is written where it
// leads, and the link stays. Should the write fail, no part of the page is
// left under either name, and the link is left as it was.
TEST_F(LinuxOnly, PageNameThatIsALink) {
  fs::create_directory(dir / "elsewhere");
  const fs::path page = dir / "SET0400-04FF.htm";
  const fs::path target = dir / "elsewhere" / "page.htm";
  fs::create_symlink("elsewhere/page.htm", page);

  EXPECT_EQ(Run({"04"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(page));
  EXPECT_EQ(ReadFile(target), ReadGolden("SET0400-04FF.htm"));

  Setting limited;
  limited.fileSizeLimit = 8192;
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "leading to an older page" : "leading to no file yet");
    if (!existing) fs::remove(target);
    Result r = Run({"04"}, limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, WriteFailed());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(page));
    EXPECT_EQ(fs::read_symlink(page), "elsewhere/page.htm");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"SET0400-04FF.htm", "elsewhere"}));
}

// A page that is also known by another name (a hard link) keeps nothing of a
// failed write under that name either.
TEST_F(LinuxOnly, PageWithASecondNameKeepsNoPartOfAFailedWrite) {
  const fs::path page = dir / "SET0400-04FF.htm";
  WriteFile(page, "an older page");
  fs::create_hard_link(page, dir / "copy.htm");
  Setting limited;
  limited.fileSizeLimit = 8192;
  Result r = Run({"04"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, WriteFailed());
  EXPECT_EQ(Files(), std::vector<std::string>{"copy.htm"});
  EXPECT_EQ(ReadFile(dir / "copy.htm"), "");
}

// Any run of writes the system takes a part of at a time, interrupted or
// not, gives the whole page, and the message and report whole on standard
// output.
TEST_F(EndToEnd, WritesTakenInPartGiveTheWholePage) {
  std::vector<std::string> interruptions = {"0"};
  // Only Linux interrupts a write by a signal.
  if (!IsWindows()) interruptions.push_back("1");
  for (const char* counts : {"1", "2", "7", "127", "128", "129", "1,128,5", "100,3,1000"}) {
    for (const std::string& interrupted : interruptions) {
      SCOPED_TRACE(std::string("writes of ") + counts + " bytes, interrupted " + interrupted);
      Setting s = Faulty({std::string("FAULT_WRITES=") + counts, "FAULT_EINTR=" + interrupted});
      if (skipped) GTEST_SKIP() << "no program with the fault shim";
      Result r = Run({"04"}, s);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFile(dir / "SET0400-04FF.htm"), ReadGolden("SET0400-04FF.htm"));
      r = Run({"4"}, s);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, kArgumentRequired);
      ExpectReport(Run({"zz"}, s), "$zz00");
      for (const std::string& name : Files()) fs::remove(dir / name);
    }
  }
}

// Each way a write of the page may fail at the system's edge is a failed
// write: the message, status 1, and no page, an older one included.
TEST_F(EndToEnd, HowAWriteFailsIsAFailedWrite) {
  const char* faults[] = {
      "FAULT_WRITES=0",         // the system takes nothing and reports no error
      "FAULT_WRITES=200,0",     // takes part of the page, then nothing
      "FAULT_CLOSE_ERROR=5",    // fails at close: an I/O error (EIO; on Windows, access denied)
      "FAULT_CLOSE_ERROR=28",   // no space left (ENOSPC)
      "FAULT_CLOSE_ERROR=122",  // over the disk quota (EDQUOT)
  };
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    Setting s = Faulty({fault});
    if (skipped) GTEST_SKIP() << "no program with the fault shim";
    WriteFile(dir / "SET0400-04FF.htm", "an older page");
    // Standard output is left alone: only the page's writes fail.
    if (std::string(fault).rfind("FAULT_WRITES", 0) == 0) s.environment.push_back("FAULT_PAGE_ONLY=1");
    Result r = Run({"04"}, s);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, WriteFailed());
    EXPECT_TRUE(Files().empty());
  }
}

}  // namespace
