#include "runtime/failure_report.h"

#include <gtest/gtest.h>

#include "runtime/text_output.h"
#include "tests/fake_os.h"

namespace {

class FailureReportTest : public testing::Test {
 protected:
  void SetUp() override {
    SetOs(os);
    TakeIoError();
    AssignText(StandardOutput, "");
    OpenForOutput(StandardOutput);
  }

  // Reports and returns the exit status.
  int Report(std::string_view className, std::string_view message) {
    try {
      ReportFailure(className, message, nullptr);
    } catch (const FakeExit& exit) {
      return exit.status;
    }
  }

  FakeOs os;
};

struct ReportCase {
  const char* message;
  std::uint32_t offset;
  const char* report;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << testing::PrintToString(c.message); }

class ReportText : public FailureReportTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(ReportText, IsComposedExactlyAndEndsWithStatusOne) {
  os.location.offset = GetParam().offset;
  EXPECT_EQ(Report("EConvertError", GetParam().message), 1);
  EXPECT_EQ(os.console, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportText,
    testing::Values(
        ReportCase{"'$zz00' is not a valid integer value", 0x1234,
                   "Exception EConvertError in module charset at 00001234.\r\n"
                   "'$zz00' is not a valid integer value."},
        ReportCase{"ends with a full stop.", 0xABCDEF01,
                   "Exception EConvertError in module charset at ABCDEF01.\r\n"
                   "ends with a full stop."},
        ReportCase{"", 0, "Exception EConvertError in module charset at 00000000.\r\n"},
        ReportCase{"two\nlines", 0xff,
                   "Exception EConvertError in module charset at 000000FF.\r\ntwo\r\nlines."}));

TEST_F(FailureReportTest, GoesOutInOneWriteAheadOfWhatStandardOutputHolds) {
  WriteString(StandardOutput, "waiting");  // not yet at a statement end
  Report("EConvertError", "bad");
  std::vector<std::size_t> sizes = os.WriteSizes(FakeOs::kStdout);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0], os.console.size() - 7);
  EXPECT_EQ(os.console.substr(os.console.size() - 7), "waiting");
}

TEST_F(FailureReportTest, FailureWhileReportingGivesNoSecondReport) {
  os.onLocateCode = [this] {
    os.onLocateCode = nullptr;
    ReportFailure("Exception", "inner", nullptr);
  };
  EXPECT_EQ(Report("EConvertError", "outer"), 1);
  EXPECT_EQ(os.console, "");
  // The guard ends with the report: a later failure is reported again.
  EXPECT_EQ(Report("EConvertError", "later"), 1);
  EXPECT_NE(os.console.find("later."), std::string::npos);
}

TEST_F(FailureReportTest, OverlongModuleNameIsShortenedToKeepTheMessage) {
  os.location.module = std::string(400, 'm') + ".exe";
  Report("EConvertError", "'$zz00' is not a valid integer value");
  EXPECT_EQ(os.console.size(), 259u);
  EXPECT_EQ(os.console.substr(0, 27), "Exception EConvertError in ");
  const std::string end = "mmm at 00001234.\r\n'$zz00' is not a valid integer value.";
  EXPECT_EQ(os.console.substr(os.console.size() - end.size()), end);
}

TEST_F(FailureReportTest, OverlongMessageIsCutWithinTheBuffer) {
  Report("EConvertError", std::string(200, 'a') + std::string(100, '\n'));
  EXPECT_LE(os.console.size(), 259u);
  EXPECT_EQ(os.console.back(), '\n');  // never half a line end
  EXPECT_EQ(os.console[os.console.size() - 2], '\r');
}

}  // namespace
