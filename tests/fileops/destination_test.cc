// Whether a move or copy may go to a folder, asked before any file is touched.
#include "fileops/destination.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "temp_tree.h"
#include "test_mounts.h"

namespace twinsift::fileops {
namespace {

// The paths are real: a temporary tree, a read-only mount and the machine's own /usr and /. A
// refusal is text that says why, and an empty one means the folder will do.
TEST(DestinationRefusal, NamesWhyAFolderCannotTakeTheFiles) {
  testing::TempTree tree;
  tree.Write("from/a.txt", "x");
  tree.Folder("from/below");
  tree.Folder("elsewhere");
  tree.Write("plain.txt", "x");
  // The link gives from/below a second spelling, link-to-from/below. Comparing the paths as text
  // would not show that the two are one folder.
  std::filesystem::create_directory_symlink(tree.Path("from"), tree.Path("link-to-from"));
  testing::TmpfsMount read_only(tree.root());
  ASSERT_TRUE(read_only.mounted()) << read_only.why();
  // The mount goes read-only after it is made. ASSERT stops the test if the command fails, since
  // on a writable folder the read-only row would test nothing.
  ASSERT_EQ(std::system(("mount -o remount,ro " + read_only.dir()).c_str()), 0);
  // The one file leaves from, so from and what lies below it are refused for a move. A copy into
  // from is allowed.
  const std::vector<PathString> moving = {tree.Path("from/a.txt")};
  const std::vector<PathString> system = {"/usr", "/etc"};

  struct Case {
    const char* name;
    PathString folder;
    ActionKind action;
    bool protect;
    const char* refusal;  // a piece of the reason; empty when the folder will do
  };
  const Case cases[] = {
      {"a folder apart", tree.Path("elsewhere"), ActionKind::kMove, true, ""},
      {"no folder", "", ActionKind::kCopy, true, "no folder is chosen"},
      {"missing", tree.Path("missing"), ActionKind::kMove, true, "it does not exist"},
      {"a file", tree.Path("plain.txt"), ActionKind::kCopy, true, "it is not a folder"},
      {"read-only", read_only.dir(), ActionKind::kCopy, true, "new files cannot be made in it"},
      {"system folder", "/usr/lib", ActionKind::kCopy, true, "it is a system folder"},
      {"system folder, unprotected", "/usr/lib", ActionKind::kCopy, false, ""},
      {"the root", "/", ActionKind::kMove, true, "it is a system folder"},
      {"a move into the folder it leaves", tree.Path("from"), ActionKind::kMove, true,
       "a folder the files are moved from"},
      {"a move below it", tree.Path("from/below"), ActionKind::kMove, true,
       "a folder the files are moved from"},
      {"a move below it through a link", tree.Path("link-to-from/below"), ActionKind::kMove, true,
       "a folder the files are moved from"},
      {"a copy into the folder it stays in", tree.Path("from"), ActionKind::kCopy, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = DestinationRefusal(c.folder, c.action, moving, c.protect, system);
    // The empty case needs its own exact check: find("") matches at position 0 of whatever text it
    // searches, so a wrong refusal would pass below.
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
}

}  // namespace
}  // namespace twinsift::fileops
