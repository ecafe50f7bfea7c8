// The file operation on Windows' own files: numbered names, moves between volumes, read-only
// files in a deleted tree and renames.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileops/file_operation.h"
#include "platform/file_operations.h"
#include "temp_tree.h"

namespace twinsift::fileops {
namespace {

using platform::PathString;
using testing::TempTree;

bool Exists(const PathString& path) {
  // A failure for whatever reason, not just a missing file, counts as not existing.
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Read(const PathString& path) {
  // Binary mode keeps the runtime from turning CR LF into LF. A file that cannot be opened reads
  // as empty.
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Agrees to everything and records nothing. These tests judge by results and files, not by
// questions.
class Yes : public FileOperationUi {
 public:
  Answer Confirm(const std::string&) override { return Answer::kYes; }
  Answer ConfirmMakeFolder(const PathString&) override { return Answer::kYes; }
  void ProgressBegin(const std::string&) override {}
  void ProgressUpdate(double) override {}
  void ProgressEnd() override {}
};

// The steps build on one another: the copy takes "a (2).jpg" and leaves the source, so the move
// that follows has to end at "a (3).jpg". The old a.jpg must outlast both.
TEST(WindowsFileOperations, MoveAndCopyNeverReplaceAndNumberTheNewName) {
  TempTree tree;
  tree.Write("a.jpg", "new");
  tree.Write("dest/a.jpg", "old");
  Yes ui;
  PathString placed;
  FileOperation copy{FileOpKind::kCopy, tree.Path("a.jpg"), tree.Path("dest/a.jpg"),
                     OpFlags::kAskNothing | OpFlags::kRenameOnCollision, ""};
  // The third argument receives the path where the file really ended up, which differs from the
  // requested one when the name was taken.
  ASSERT_EQ(RunFileOperation(copy, ui, &placed), 0);
  EXPECT_EQ(placed, tree.Path("dest/a (2).jpg"));
  FileOperation move{FileOpKind::kMove, tree.Path("a.jpg"), tree.Path("dest/a.jpg"),
                     OpFlags::kAskNothing, ""};
  // Without the rename flag the move fails, and the source stays in place for the next attempt.
  EXPECT_EQ(RunFileOperation(move, ui, &placed), EEXIST);
  move.flags |= OpFlags::kRenameOnCollision;
  ASSERT_EQ(RunFileOperation(move, ui, &placed), 0);
  EXPECT_EQ(placed, tree.Path("dest/a (3).jpg"));
  EXPECT_EQ(Read(tree.Path("dest/a.jpg")), "old");
  EXPECT_EQ(Read(tree.Path("dest/a (2).jpg")), "new");
  EXPECT_EQ(Read(tree.Path("dest/a (3).jpg")), "new");
  EXPECT_FALSE(Exists(tree.Path("a.jpg")));
  // Missing folders of the target are made.
  FileOperation deeper{FileOpKind::kMove, tree.Path("dest/a (3).jpg"),
                       tree.Path("x/y/\u00e9t\u00e9.jpg"), OpFlags::kAskNothing, ""};
  // Neither x nor x/y exists; kAskNothing is enough to have them made, and the name has letters
  // outside ASCII.
  ASSERT_EQ(RunFileOperation(deeper, ui, &placed), 0);
  EXPECT_EQ(Read(tree.Path("x/y/\u00e9t\u00e9.jpg")), "new");
}

TEST(WindowsFileOperations, AMoveToAnotherVolumeCopiesThenRemovesTheSource) {
  // Under Wine, Z:\\dev\\shm is a tmpfs, another file system than the temporary folder's.
  const PathString other = L"Z:\\dev\\shm";
  platform::FileInfo info;
  int error = 0;
  if (!platform::RealFileSystem().Stat(other, &info, &error) ||
      info.kind != platform::EntryKind::kFolder) {
    GTEST_SKIP() << "no second volume here";
  }
  TempTree tree;
  const std::string bytes = testing::Bytes(100000, 9);
  const PathString from = tree.Write("a.bin", bytes);
  // The folder is shared with other programs, so the process id keeps two runs of the test from
  // using the same name.
  const PathString to =
      other + L"\\twinsift-move-" + std::to_wstring(::GetCurrentProcessId()) + L".bin";
  // Occupies the target first, so the move must both cross volumes and pick a numbered name.
  std::ofstream(std::filesystem::path(to), std::ios::binary) << "taken";
  Yes ui;
  PathString placed;
  FileOperation move{FileOpKind::kMove, from, to,
                     OpFlags::kAskNothing | OpFlags::kRenameOnCollision, ""};
  ASSERT_EQ(RunFileOperation(move, ui, &placed), 0);
  // Strips the extension and adds the number before it: twinsift-move-42.bin becomes
  // "twinsift-move-42 (2).bin".
  const PathString numbered = std::filesystem::path(to).replace_extension().native() + L" (2).bin";
  EXPECT_EQ(placed, numbered);
  EXPECT_EQ(Read(numbered), bytes);
  EXPECT_EQ(Read(to), "taken");
  EXPECT_FALSE(Exists(from));
  // Both files lie outside the TempTree, so the test has to delete them itself.
  EXPECT_EQ(platform::DeleteFileForGood(to).value(), 0);
  EXPECT_EQ(platform::DeleteFileForGood(numbered).value(), 0);
  // Nothing of the copy's temporary name is left beside the target.
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::RealFileSystem().ListFolder(other, &entries, &error));
  // rfind with position 0 can match only at the very start, so this tests for the prefix and not
  // for the text somewhere in the name.
  for (const platform::DirEntry& e : entries)
    EXPECT_EQ(e.name.rfind(L".twinsift-", 0), PathString::npos);
}

TEST(WindowsFileOperations, DeleteRemovesAFolderTreeWithReadOnlyFilesButNeverARoot) {
  TempTree tree;
  tree.Write("gone/a.txt", "a");
  tree.Write("gone/sub/b.txt", "b");
  // Windows refuses to delete a file with the read-only attribute, so deleting the tree works only
  // if that attribute is dealt with on the way.
  ASSERT_TRUE(::SetFileAttributesW(tree.Path("gone/sub/b.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  Yes ui;
  FileOperation del{FileOpKind::kDelete, tree.Path("gone"), {}, OpFlags::kAskNothing, ""};
  EXPECT_EQ(RunFileOperation(del, ui), 0);
  EXPECT_FALSE(Exists(tree.Path("gone")));
  del.from = L"C:\\";
  // A drive root must be refused with EBUSY even though nothing is asked.
  EXPECT_EQ(RunFileOperation(del, ui), EBUSY);
  tree.Write("one.txt", "1");
  EXPECT_EQ(platform::DeleteFileForGood(tree.Path("one.txt")).value(), 0);
  // A second delete of the same path reports ENOENT rather than success, so callers can tell the
  // two apart.
  EXPECT_EQ(platform::DeleteFileForGood(tree.Path("one.txt")).value(), ENOENT);
}

TEST(WindowsFileOperations, RenameRefusesATakenName) {
  TempTree tree;
  tree.Write("a.txt", "a");
  tree.Write("b.txt", "b");
  Yes ui;
  FileOperation rename{FileOpKind::kRename, tree.Path("a.txt"), tree.Path("b.txt"),
                       OpFlags::kAskNothing, ""};
  // The refused rename must leave both files alone; the same source is then renamed to a free
  // name, and b.txt is read at the end to show it was not replaced.
  EXPECT_EQ(RunFileOperation(rename, ui), EEXIST);
  rename.to = tree.Path("c.txt");
  EXPECT_EQ(RunFileOperation(rename, ui), 0);
  EXPECT_EQ(Read(tree.Path("c.txt")), "a");
  EXPECT_EQ(Read(tree.Path("b.txt")), "b");
}

}  // namespace
}  // namespace twinsift::fileops
