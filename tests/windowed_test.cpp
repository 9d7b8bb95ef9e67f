// The windowed program: its failure report in an "Application Error" box,
// its messages in "charset" boxes only when it has no standard output.
#include <gtest/gtest.h>

#include "runtime/failure_report.h"
#include "runtime/text_output.h"
#include "tests/expected_output.h"
#include "tests/fake_os.h"

namespace {

constexpr BoxKind kReportBox = BoxKind::kFailureReport;
constexpr BoxKind kErrorBox = BoxKind::kError;

// One row of the table: the "what" text names the case, "windowed" and "hasStandardOutput" shape
// the fake, and the remaining fields are the expected exit status, console text and boxes after
// running "args".
struct Case {
  const char* what;
  bool windowed;
  bool hasStandardOutput;
  std::vector<std::string> args;
  int status;
  std::string console;
  std::vector<FakeOs::Box> boxes;
};

// Makes gtest print a failing parameter as its "what" text instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

constexpr char kReport[] =
    "Exception EConvertError in module charset at 00001234.\r\n"
    "'$zz00' is not a valid integer value.";

class UserMessages : public testing::TestWithParam<Case> {};

// The page name is taken by a folder, so creating it fails, wherever a case
// gets that far with 05.
TEST_P(UserMessages, GoWhereTheProgramCanShowThem) {
  const Case& c = GetParam();
  FakeOs os;
  os.windowed = c.windowed;
  // Without standard output the fake's handle becomes kInvalidHandle, the state the program must
  // detect before choosing a box.
  if (!c.hasStandardOutput) os.standardOutput = kInvalidHandle;
  os.createErrors[PageName("05")] = 5;
  EXPECT_EQ(os.Run(c.args), c.status);
  EXPECT_EQ(os.console, c.console);
  EXPECT_EQ(os.boxes, c.boxes);
}

// A failure report is a box whenever the program is windowed; every other message is a box only
// when windowed with no standard output, and then loses its last two characters compared with the
// console text.
INSTANTIATE_TEST_SUITE_P(
    Table, UserMessages,
    testing::Values(
        Case{"windowed report",
             true,
             true,
             {"zz"},
             1,
             "",
             {{kReport, "Application Error", kReportBox}}},
        Case{"windowed report without standard output",
             true,
             false,
             {"zz"},
             1,
             "",
             {{kReport, "Application Error", kReportBox}}},
        Case{"windowed page", true, false, {"04"}, 0, "", {}},
        Case{"windowed argument message to standard output",
             true,
             true,
             {},
             1,
             std::string(kArgumentRequired),
             {}},
        Case{"windowed argument message in a box",
             true,
             false,
             {},
             1,
             "",
             {{"Une valeur hexa comprise entre 00 et FF est requise.", "charset", kErrorBox}}},
        Case{"windowed creation failure to standard output",
             true,
             true,
             {"05"},
             1,
             std::string(kCreationFailed),
             {}},
        Case{"windowed creation failure in a box",
             true,
             false,
             {"05"},
             1,
             "",
             {{std::string(kCreationFailed.substr(0, kCreationFailed.size() - 2)), "charset",
               kErrorBox}}},
        Case{"console program without standard output shows no box", false, false, {}, 1, "", {}},
        Case{"console report", false, true, {"zz"}, 1, kReport, {}}));

TEST(WindowedReport, WriteFailureWithoutStandardOutputIsABox) {
  FakeOs os;
  os.windowed = true;
  os.standardOutput = kInvalidHandle;
  // Fails each write of exactly 128 bytes with 28 and returns 0 for every other call.
  os.fault = [](const FakeOs::Call& call) {
    return call.op == "write" && call.size == 128 ? 28 : 0;
  };
  EXPECT_EQ(os.Run({"04"}), 1);
  // After the failed write no file may be left behind.
  EXPECT_TRUE(os.files.empty());
  ASSERT_EQ(os.boxes.size(), 1u);
  EXPECT_EQ(os.boxes[0].text, kWriteFailed.substr(0, kWriteFailed.size() - 2));
  EXPECT_EQ(os.boxes[0].kind, kErrorBox);
}

TEST(WindowedReport, FailureWhileReportingShowsNoSecondBox) {
  FakeOs os;
  os.windowed = true;
  // Installs the fake for the direct ReportFailure calls below, which run outside Run.
  SetOs(os);
  // The hook clears itself first, so the nested report happens once rather than recursing on every
  // locate.
  os.onLocateCode = [&os] {
    os.onLocateCode = nullptr;
    ReportFailure("Exception", "inner", nullptr);
  };
  int status = 0;
  // The exit arrives as a thrown FakeExit carrying the status.
  try {
    ReportFailure("EConvertError", "outer", nullptr);
  } catch (const FakeExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 1);
  // Neither the outer nor the inner failure may produce a box or console output.
  EXPECT_TRUE(os.boxes.empty());
  EXPECT_EQ(os.console, "");
}

}  // namespace
