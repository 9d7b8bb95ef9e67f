// Fails each call a page run makes on its file, one at a time, the way
// SQLite's I/O error tests do, and checks that no run leaves a partial page
// or a wrong word behind.
#include <gtest/gtest.h>

#include "tests/expected_output.h"
#include "tests/fake_os.h"

namespace {

constexpr char kPage[] = "SET0400-04FF.htm";

bool OnThePage(const FakeOs::Call& call) {
  return call.op == "create" || (call.handle != FakeOs::kStdout && call.op != "remove");
}

int PageCalls() {
  FakeOs os;
  os.Run({"04"});
  int count = 0;
  for (const FakeOs::Call& call : os.calls) count += OnThePage(call);
  return count;
}

TEST(FaultInjection, EveryFailedPageCallEndsCleanly) {
  const int total = PageCalls();
  // A create, a write per 128 bytes, the rest, an empty write and a close.
  ASSERT_EQ(total, 1 + static_cast<int>(ExpectedPageLength(4) / 128) + 2 + 1);
  for (int code : {28 /* disk full */, 5 /* I/O error */}) {
    for (int k = 1; k <= total; ++k) {
      SCOPED_TRACE("failing page call " + std::to_string(k) + " with code " + std::to_string(code));
      FakeOs os;
      os.files[kPage] = "an older page";
      int seen = 0;
      os.fault = [&](const FakeOs::Call& call) {
        return OnThePage(call) && ++seen == k ? code : 0;
      };
      EXPECT_EQ(os.Run({"04"}), 1);
      EXPECT_EQ(os.files.count(kPage), k == 1 ? 1u : 0u);
      if (k == 1) {
        EXPECT_EQ(os.console, kCreationFailed);
        EXPECT_EQ(os.files[kPage], "an older page");
      } else {
        EXPECT_EQ(os.console, kWriteFailed);
        EXPECT_EQ(os.removed, std::vector<std::string>{kPage});
      }
      EXPECT_EQ(os.WriteSizes(FakeOs::kStdout).front(), os.console.size());
    }
  }
}

TEST(FaultInjection, FailingStandardOutputDoesNotSpoilThePage) {
  FakeOs os;
  os.fault = [](const FakeOs::Call& call) { return call.handle == FakeOs::kStdout ? 5 : 0; };
  EXPECT_EQ(os.Run({"04"}), 0);
  EXPECT_EQ(os.files[kPage], ReadGolden(kPage));
}

TEST(FaultInjection, FailedRemovalStillReportsTheFailure) {
  FakeOs os;
  os.fault = [](const FakeOs::Call& call) {
    return call.op == "close" && call.handle != FakeOs::kStdout ? 5 : call.op == "remove" ? 13 : 0;
  };
  EXPECT_EQ(os.Run({"04"}), 1);
  EXPECT_EQ(os.console, kWriteFailed);
}

}  // namespace
