// Linux: the program run by users other than root, who cannot pass over a
// file's permissions, and by one user in another's folders.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/harness.h"

namespace {

// Linux: a user other than root, who cannot pass over a file's permissions.
// The suite runs as root and as an ordinary user (tests/as_user.sh); these
// cases need root, to be two users, one after the other.
class OrdinaryUser : public EndToEnd {
 protected:
  static constexpr uid_t kUser = 4242;   // runs the program
  static constexpr uid_t kOther = 4343;  // made a page before
  void SetUp() override {
    if (IsWindows()) GTEST_SKIP() << "Linux only";
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be two users";
    EndToEnd::SetUp();
    fs::permissions(dir, static_cast<fs::perms>(0755));
    // A copy the user may run, wherever the build lies (a folder only root
    // may enter, as a package build's is).
    fs::create_directory(dir / "program");
    program = dir / "program" / fs::path(Program()).filename();
    fs::copy_file(Program(), program);
    fs::permissions(program, static_cast<fs::perms>(0755));
  }
  // A folder in the test's, with this owner and mode.
  void Folder(const std::string& name, uid_t owner, unsigned mode) {
    fs::create_directory(dir / name);
    EXPECT_EQ(chown((dir / name).c_str(), owner, owner), 0);
    EXPECT_EQ(chmod((dir / name).c_str(), mode), 0);
  }
  void Page(const fs::path& path, uid_t owner, unsigned mode, const std::string& bytes) {
    WriteFile(path, bytes);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
  }
  Setting AsUser(const std::string& folder) {
    Setting setting;
    setting.user = kUser;
    setting.folder = folder;
    setting.program = program;
    return setting;
  }
  fs::path program;
};

// 0666 less the umask, whatever the umask, 000 and 777 included; the page
// belongs to whoever ran the program.
TEST_F(OrdinaryUser, NewPageModeIsWhatTheUmaskLeaves) {
  Folder("mine", kUser, 0755);
  for (auto [mask, mode] : {std::pair{000, 0666},
                            {002, 0664},
                            {022, 0644},
                            {027, 0640},
                            {077, 0600},
                            {0277, 0400},
                            {0777, 0000}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    Setting setting = AsUser("mine");
    setting.umask = static_cast<mode_t>(mask);
    Result r = Run({"04"}, setting);
    EXPECT_EQ(r.status, 0);
    const fs::path page = dir / "mine" / "SET0400-04FF.htm";
    struct stat st = {};
    ASSERT_EQ(stat(page.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode));
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(ReadFile(page), ReadGolden("SET0400-04FF.htm"));
    fs::remove(page);
  }
}

struct Ownership {
  const char* what;
  uid_t folderOwner;
  unsigned folderMode;
  uid_t pageOwner;  // 0: no page there before
  unsigned pageMode;
  bool replaced;  // the page is written; otherwise the creation message
};

// A page is replaced in place, as the user may write it: it keeps its owner
// and mode. What the user may not write is left as it was, never removed and
// made anew, even in a folder where the user could do that.
TEST_F(OrdinaryUser, PagesAndFoldersOfOthersAreTakenAsTheirRightsSay) {
  constexpr uid_t kUserId = kUser;
  constexpr uid_t kOtherId = kOther;
  const Ownership cases[] = {
      {"another user's page that all may write, in a shared folder", 0, 0777, kOtherId, 0666, true},
      {"another user's page, in a shared folder", 0, 0777, kOtherId, 0644, false},
      {"another user's page, in a sticky folder such as /tmp", 0, 01777, kOtherId, 0644, false},
      {"the user's own page, in a sticky folder", 0, 01777, kUserId, 0600, true},
      {"the user's own read-only page", kUserId, 0755, kUserId, 0444, false},
      {"the user's own folder, made read-only", kUserId, 0555, 0, 0, false},
      {"a folder of root's", 0, 0755, 0, 0, false},
      {"a folder the user may not enter", kOtherId, 0700, 0, 0, false},
  };
  int n = 0;
  for (const Ownership& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "case" + std::to_string(++n);
    Folder(folder, c.folderOwner, c.folderMode);
    const fs::path page = dir / folder / "SET0400-04FF.htm";
    if (c.pageOwner != 0) Page(page, c.pageOwner, c.pageMode, "their page");
    Result r = Run({"04"}, AsUser(folder));
    if (c.replaced) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadFile(page), ReadGolden("SET0400-04FF.htm"));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, CreationFailed());
      if (c.pageOwner != 0) {
        EXPECT_EQ(ReadFile(page), "their page");
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(page)));
      }
    }
    if (c.pageOwner != 0) {
      struct stat st = {};
      ASSERT_EQ(stat(page.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, c.pageOwner);
      EXPECT_EQ(st.st_mode & 07777, c.pageMode);
    }
  }
}

}  // namespace
