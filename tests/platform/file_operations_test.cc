/*
 * Pins the path splitting and the file calls that copies, renames and folder checks rest on, run
 * against real files in a temporary tree. Calls that can fail return a std::error_code, which is
 * true on failure, so ASSERT_FALSE around a call means it must succeed. Copies go through a
 * CopySource that is opened once and then handed to each copy call. Expected errors are exact
 * errno values, not just any failure.
 */
#include "platform/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "temp_tree.h"

namespace twinsift::platform {
namespace {

using testing::TempTree;

// A file that cannot be opened reads as an empty string, so comparing with non-empty bytes also
// catches a missing file.
std::string ReadBytes(const PathString& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PathSyntax, SplitsPathsTheWayRenamesAndMovesNeedThem) {
  struct Case {
    PathString path;
    PathString without_trailing;
    PathString folder;
    PathString name;
    PathString prefix;
  };
  // Only WithoutTrailingSeparators drops the last slash: "/a/b/" as it stands has folder "/a/b"
  // and an empty name. A bare name lies in ".", so folder prefix plus name is still a usable path.
  const Case cases[] = {
      {"/a/b.jpg", "/a/b.jpg", "/a", "b.jpg", "/a/"},
      {"/a/b/", "/a/b", "/a/b", "", "/a/b/"},
      {"/b.jpg", "/b.jpg", "/", "b.jpg", "/"},
      {"b.jpg", "b.jpg", ".", "b.jpg", "./"},
      {"/", "/", "/", "", "/"},
      {"//", "/", "/", "", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WithoutTrailingSeparators(c.path), c.without_trailing);
    EXPECT_EQ(FolderOf(c.path), c.folder);
    EXPECT_EQ(NameOf(c.path), c.name);
    EXPECT_EQ(FolderPrefixOf(c.path), c.prefix);
  }
  EXPECT_TRUE(IsRootPath("/"));
  EXPECT_FALSE(IsRootPath("//a"));
  EXPECT_FALSE(IsRootPath(""));
}

TEST(FileCalls, LookAtWhatIsThereWithoutFollowingTheLastLink) {
  TempTree tree;
  tree.Write("file", "x");
  tree.Folder("folder");
  std::filesystem::create_symlink(tree.Path("folder"), tree.Path("link-to-folder"));
  struct Case {
    const char* name;
    std::error_code entry;  // IsFolderEntry
    bool folder;
    std::error_code check;  // CheckFolder
  };
  const std::error_code ok;
  // The link row tells the two calls apart: IsFolderEntry judges the link itself and says no
  // folder, while CheckFolder follows it and succeeds.
  const Case cases[] = {
      {"file", ok, false, ErrnoCode(ENOTDIR)},
      {"folder", ok, true, ok},
      {"link-to-folder", ok, false, ok},
      {"missing", ErrnoCode(ENOENT), false, ErrnoCode(ENOENT)},
      {"file/below", ErrnoCode(ENOTDIR), false, ErrnoCode(ENOTDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool folder = false;
    EXPECT_EQ(IsFolderEntry(tree.Path(c.name), &folder), c.entry);
    // The flag is compared only after success; on an error just the code counts.
    if (!c.entry) {
      EXPECT_EQ(folder, c.folder);
    }
    EXPECT_EQ(CheckFolder(tree.Path(c.name)), c.check);
  }
}

TEST(FileCalls, NothingThatExistsIsWrittenToOrReplaced) {
  TempTree tree;
  const PathString source = tree.Write("a.jpg", "new");
  const PathString taken = tree.Write("taken.jpg", "old");
  CopySource open;
  ASSERT_FALSE(open.Open(source));
  EXPECT_EQ(CopyToNewFile(open, taken, {}), ErrnoCode(EEXIST));
  EXPECT_EQ(RenameNoReplace(source, taken), ErrnoCode(EEXIST));
  EXPECT_EQ(ReadBytes(taken), "old");
  EXPECT_EQ(ReadBytes(source), "new");
}

TEST(FileCalls, EveryCopyFromOneSourceIsWhole) {
  TempTree tree;
  // 1048593 bytes: the odd 17 at the end leave a partial last block for any power-of-two block
  // size above one byte.
  const std::string bytes = testing::Bytes((1 << 20) + 17, 9);
  CopySource source;
  ASSERT_FALSE(source.Open(tree.Write("big.bin", bytes)));
  ASSERT_FALSE(CopyToNewFile(source, tree.Path("one.bin"), {}));
  PathString temporary;
  // The second copy from the same open source must again start at the first byte, not where the
  // first copy stopped.
  ASSERT_FALSE(CopyToTemporary(source, tree.root(), &temporary, {}));
  EXPECT_TRUE(ReadBytes(tree.Path("one.bin")) == bytes);
  EXPECT_TRUE(ReadBytes(temporary) == bytes);
  // Hidden, in the folder asked for.
  EXPECT_EQ(FolderOf(temporary), tree.root());
  EXPECT_EQ(NameOf(temporary).rfind(".twinsift-", 0), 0u);
}

TEST(FileCalls, OnlyARegularFileCanBeACopySource) {
  TempTree tree;
  tree.Folder("folder");
  tree.Write("file", "x");
  std::filesystem::create_symlink(tree.Path("file"), tree.Path("link"));
  struct Case {
    const char* name;
    int error;
  };
  // The link is refused with ELOOP although its target is a regular file that could be copied.
  const Case cases[] = {{"folder", EISDIR}, {"link", ELOOP}, {"missing", ENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopySource source;
    EXPECT_EQ(source.Open(tree.Path(c.name)), ErrnoCode(c.error));
    // A source that did not open copies nothing.
    EXPECT_EQ(CopyToNewFile(source, tree.Path("copy"), {}), ErrnoCode(EBADF));
    // A refused copy must not leave an empty destination behind.
    EXPECT_FALSE(std::filesystem::exists(tree.Path("copy")));
  }
}

TEST(IsRootOrMountPoint, KnowsTheRootAndMountPointsAndNothingElse) {
  TempTree tree;
  tree.Write("sub/file.txt", "x");
  EXPECT_TRUE(IsRootOrMountPoint("/"));
  EXPECT_TRUE(IsRootOrMountPoint("//"));
  EXPECT_TRUE(IsRootOrMountPoint("/proc"));
  EXPECT_TRUE(IsRootOrMountPoint("/proc/"));
  EXPECT_FALSE(IsRootOrMountPoint(tree.root()));
  EXPECT_FALSE(IsRootOrMountPoint(tree.Path("sub")));
  EXPECT_FALSE(IsRootOrMountPoint(tree.Path("sub/")));
  EXPECT_FALSE(IsRootOrMountPoint(tree.Path("sub/file.txt")));
  EXPECT_FALSE(IsRootOrMountPoint(tree.Path("missing")));
  EXPECT_FALSE(IsRootOrMountPoint(""));
  // /dev/shm is tested only where its device number differs from that of /dev, which shows it is a
  // mount of its own; elsewhere the check is passed over.
  struct stat shm {};
  struct stat dev {};
  if (::stat("/dev/shm", &shm) == 0 && ::stat("/dev", &dev) == 0 && shm.st_dev != dev.st_dev) {
    EXPECT_TRUE(IsRootOrMountPoint("/dev/shm"));
  }
}

}  // namespace
}  // namespace twinsift::platform
