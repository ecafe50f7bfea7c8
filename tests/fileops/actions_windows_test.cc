// The actions on Windows: the same plans and re-checks as on Linux, carried out with the
// system's own calls (a hard link by CreateHardLinkW, the Recycle Bin through the shell).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "fileops/actions.h"
#include "platform/path_text.h"
#include "run_helpers.h"
#include "temp_tree.h"

namespace twinsift::fileops {
namespace {

using testing::TempTree;

// Any failure of the call counts as absent, not just a missing name. Folders and read-only files
// have attributes too, so both count as present.
bool Exists(const PathString& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Binary mode keeps the bytes as they are, with no line-end translation. A file that cannot be
// opened reads as an empty string, so comparing it with the non-empty test content fails.
std::string Read(const PathString& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed Stat is recorded as a test failure but does not stop the test; the id returned is then
// whatever a fresh FileInfo holds.
platform::FileId IdOf(const PathString& path) {
  platform::FileInfo info;
  int error = 0;
  EXPECT_TRUE(platform::RealFileSystem().Stat(path, &info, &error)) << path;
  return info.id;
}

// Answers for the user: a skipped file is recorded and stays skipped, and every confirmation is a
// yes. The tests read skips to see which files were refused and why.
class NoQuestions : public ActionUi {
 public:
  std::vector<Outcome> skips;
  ErrorChoice OnSkip(const Outcome& outcome) override {
    skips.push_back(outcome);
    return ErrorChoice::kSkip;
  }
  Confirmation Confirm(const Outcome&) override { return Confirmation::kYes; }
};

// Two groups below a folder whose name is not ASCII: a1 a2 (one content), b1 b2 (another).
class WindowsActions : public ::testing::Test {
 public:
  PathString P(const std::string& relative) const { return tree_.Path(relative); }

 protected:
  // The groups come from a real search, so they describe the disk as it was at that moment. The
  // rule keeps what lies in "two", which leaves a1.dat and b1.txt as the files each action takes.
  void SetUp() override {
    a_ = testing::Bytes(20000, 1);
    b_ = testing::Bytes(50000, 2);
    tree_.Write("\u00c4pfel/a1.dat", a_);
    tree_.Write("two/a2.dat", a_);
    tree_.Write("\u00c4pfel/b1.txt", b_);
    tree_.Write("two/b2.txt", b_);
    engine::Search run;
    const std::optional<engine::SearchResult> result =
        testing::RunToEnd(run, {testing::Row(tree_.root())});
    ASSERT_TRUE(result);
    groups_ = GroupsOf(result->files);
    ASSERT_EQ(groups_.size(), 2u);
    // The keep rule's folder is typed with the other separator and in other case.
    PathString two = P("TWO");
    std::replace(two.begin(), two.end(), L'\\', L'/');
    for (Group& g : groups_) ApplyKeepRule(g, *ParseKeepRule("in:" + platform::PathText(two)));
  }

  // The plan is made from the groups found in SetUp, without a new search. Whatever a test changes
  // on disk before this call is therefore news to the action.
  ActionReport Run(ActionKind action, const ActionOptions& options = {}) {
    return Execute(groups_, MakePlan(groups_, action), options, ui_);
  }

  TempTree tree_;
  NoQuestions ui_;
  std::string a_, b_;
  std::vector<Group> groups_;
};

TEST_F(WindowsActions, DeleteRemovesTheCopiesEvenReadOnlyOnesAndKeepsTheRest) {
  // Windows refuses a plain delete of a file with this attribute. It is set after the search, yet
  // the file must still go.
  ASSERT_TRUE(::SetFileAttributesW(P("\u00c4pfel/b1.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  const ActionReport report = Run(ActionKind::kDelete);
  EXPECT_TRUE(ui_.skips.empty());
  EXPECT_EQ(report.DoneFiles(), 2);
  EXPECT_FALSE(Exists(P("\u00c4pfel/a1.dat")));
  EXPECT_FALSE(Exists(P("\u00c4pfel/b1.txt")));
  EXPECT_EQ(Read(P("two/a2.dat")), a_);
  EXPECT_EQ(Read(P("two/b2.txt")), b_);
}

TEST_F(WindowsActions, AFileChangedSinceTheSearchIsSkipped) {
  // The temporary stream closes at the end of this statement, so the file has grown from 20000 to
  // 20001 bytes on disk before the action starts.
  std::ofstream(std::filesystem::path(P("\u00c4pfel/a1.dat")), std::ios::binary | std::ios::app)
      << "x";
  const ActionReport report = Run(ActionKind::kDelete);
  EXPECT_EQ(report.DoneFiles(), 1);
  // Must stop the test on failure, as the lines below index the first entry.
  ASSERT_EQ(ui_.skips.size(), 1u);
  EXPECT_EQ(ui_.skips[0].path, P("\u00c4pfel/a1.dat"));
  EXPECT_EQ(ui_.skips[0].reason, kReasonChanged);
  EXPECT_TRUE(Exists(P("\u00c4pfel/a1.dat")));
}

TEST_F(WindowsActions, LinkMakesTheCopyAnotherNameOfTheKeptFile) {
  const ActionReport report = Run(ActionKind::kLink);
  EXPECT_TRUE(ui_.skips.empty());
  EXPECT_EQ(report.DoneFiles(), 2);
  EXPECT_EQ(IdOf(P("\u00c4pfel/a1.dat")), IdOf(P("two/a2.dat")));
  EXPECT_EQ(IdOf(P("\u00c4pfel/b1.txt")), IdOf(P("two/b2.txt")));
  EXPECT_EQ(Read(P("\u00c4pfel/a1.dat")), a_);
  platform::FileInfo info;
  int error = 0;
  ASSERT_TRUE(platform::RealFileSystem().Stat(P("two/a2.dat"), &info, &error));
  // The two names are a2.dat itself and a1.dat, which now leads to the same file.
  EXPECT_EQ(info.links, 2u);
}

TEST_F(WindowsActions, LinkIsRefusedWhenOnlyOneCopyIsReadOnly) {
  // Only the kept b2.txt becomes read-only while b1.txt stays writable. That pair is refused, and
  // the pair of a files is still linked, hence one file done.
  ASSERT_TRUE(::SetFileAttributesW(P("two/b2.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  const ActionReport report = Run(ActionKind::kLink);
  EXPECT_EQ(report.DoneFiles(), 1);
  ASSERT_EQ(ui_.skips.size(), 1u);
  EXPECT_EQ(ui_.skips[0].reason, kReasonOwnerOrMode);
  EXPECT_NE(IdOf(P("\u00c4pfel/b1.txt")), IdOf(P("two/b2.txt")));
}

TEST_F(WindowsActions, ReflinkIsRefusedWithAMessage) {
  const ActionReport report = Run(ActionKind::kReflink);
  EXPECT_EQ(report.DoneFiles(), 0);
  ASSERT_EQ(ui_.skips.size(), 2u);
  for (const Outcome& o : ui_.skips) EXPECT_EQ(o.reason, kReasonNoReflink) << o.path;
  EXPECT_EQ(Read(P("\u00c4pfel/a1.dat")), a_);
}

TEST_F(WindowsActions, MoveRebuildsTheFolderWithoutItsDriveAndNeverOverwrites) {
  TempTree elsewhere;
  ActionOptions options;
  // The trailing separator is deliberate: the expected paths below are built from the root without
  // it, so it must not show up doubled in the result.
  options.destination = elsewhere.root() + L"\\";
  options.keep_structure = true;
  // The first folder of the target exists already, with a file where a1 will go.
  PathString below = P("\u00c4pfel/a1.dat").substr(2);  // without "C:"
  // Write takes a path relative to its tree, so the leading separator goes too: "C:\x\a1.dat"
  // became "\x\a1.dat" above and is "x\a1.dat" here.
  elsewhere.Write(platform::PathText(below.substr(1)), "already here");
  const ActionReport report = Run(ActionKind::kMove, options);
  ASSERT_EQ(report.DoneFiles(), 2);
  // The name a1.dat is taken in the target folder, so the moved file gets a number before its
  // extension. b1.txt meets no such clash and keeps its name.
  const PathString a_target = elsewhere.root() + P("\u00c4pfel/a1 (2).dat").substr(2);
  EXPECT_EQ(report.outcomes[0].placed, a_target);
  EXPECT_EQ(Read(a_target), a_);
  EXPECT_EQ(Read(elsewhere.root() + below), "already here");
  EXPECT_EQ(Read(elsewhere.root() + P("\u00c4pfel/b1.txt").substr(2)), b_);
  EXPECT_FALSE(Exists(P("\u00c4pfel/a1.dat")));
}

TEST_F(WindowsActions, TrashMovesTheCopiesToTheRecycleBin) {
  const ActionReport report = Run(ActionKind::kTrash);
  EXPECT_TRUE(ui_.skips.empty());
  EXPECT_EQ(report.DoneFiles(), 2);
  EXPECT_FALSE(Exists(P("\u00c4pfel/a1.dat")));
  EXPECT_FALSE(Exists(P("\u00c4pfel/b1.txt")));
  EXPECT_EQ(Read(P("two/a2.dat")), a_);
}

}  // namespace
}  // namespace twinsift::fileops
