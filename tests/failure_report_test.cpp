#include "runtime/failure_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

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

// The report is cut to 259 characters after its line feeds become CR LF:
// the module's name gives way first, then the text's end, never half a line
// end. Each case sits at the edge: one character more would not fit.
struct EdgeCase {
  std::string message;
  std::string module;  // as the report names it, shortened
  std::string after;   // what follows the first line
};

// The message in runs, so a test's name stays readable: a*208+\n+b.
void PrintTo(const EdgeCase& c, std::ostream* os) {
  for (std::size_t at = 0; at < c.message.size();) {
    std::size_t run = c.message.find_first_not_of(c.message[at], at) - at;
    if (run > c.message.size()) run = c.message.size() - at;
    *os << (at == 0 ? "" : "+") << (c.message[at] == '\n' ? "\\n" : std::string(1, c.message[at]));
    if (run > 1) *os << '*' << run;
    at += run;
  }
}

class ReportAtTheBuffersEdge : public FailureReportTest,
                               public testing::WithParamInterface<EdgeCase> {};

TEST_P(ReportAtTheBuffersEdge, IsCutExactly) {
  Report("EConvertError", GetParam().message);
  EXPECT_EQ(os.console, "Exception EConvertError in module " + GetParam().module +
                            " at 00001234.\r\n" + GetParam().after);
}

// n letters a.
std::string A(int n) { return std::string(static_cast<std::size_t>(n), 'a'); }

INSTANTIATE_TEST_SUITE_P(Table, ReportAtTheBuffersEdge,
                         testing::Values(
                             // 258 characters composed, 259 sent: whole.
                             EdgeCase{A(202), "charset", A(202) + "."},
                             // 259 and 260 composed: the name loses one letter, then two.
                             EdgeCase{A(203), "charse", A(203) + "."},
                             EdgeCase{A(204), "chars", A(204) + "."},
                             // A line feed at the end takes two characters once sent.
                             EdgeCase{A(200) + "\n", "charset", A(200) + "\r\n."},
                             EdgeCase{A(201) + "\n", "charse", A(201) + "\r\n."},
                             // Too long even without the name: the text is cut after a whole CR LF
                             // that ends at the 259th character, or before one that would not fit,
                             // and the name takes what room that leaves.
                             EdgeCase{A(208) + "\nb", "", A(208) + "\r\n"},
                             EdgeCase{A(209) + "\nb", "c", A(209)},
                             EdgeCase{A(210) + "\nb", "", A(210)}));

// Whatever reaches the handler of last resort is reported; running out of
// memory under the program's own name for it.
struct EscapedCase {
  const char* what;
  std::function<void()> raise;
  const char* report;
};

void PrintTo(const EscapedCase& c, std::ostream* os) { *os << c.what; }

class EscapedError : public FailureReportTest, public testing::WithParamInterface<EscapedCase> {};

TEST_P(EscapedError, IsReportedWithStatusOne) {
  int status = 0;
  try {
    GetParam().raise();
  } catch (...) {
    try {
      ReportCurrentFailure();
    } catch (const FakeExit& exit) {
      status = exit.status;
    }
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(os.console, GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapedError,
    testing::Values(
        EscapedCase{"out of memory", [] { throw std::bad_alloc(); },
                    "Exception EOutOfMemory in module charset at 00001234.\r\nOut of memory."},
        EscapedCase{"the program's own error",
                    [] { throw EConvertError("'$zz00' is not a valid integer value", nullptr); },
                    "Exception EConvertError in module charset at 00001234.\r\n"
                    "'$zz00' is not a valid integer value."},
        EscapedCase{"another library error", [] { throw std::runtime_error("lost"); },
                    "Exception Exception in module charset at 00001234.\r\nlost."},
        EscapedCase{"anything else", [] { throw 42; },
                    "Exception Exception in module charset at 00001234.\r\n"}));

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
  const std::string module = std::string(400, 'm') + ".exe";
  os.location.module = module;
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
