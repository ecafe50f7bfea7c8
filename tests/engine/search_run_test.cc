// The life of a run: start, the hand-overs between phases, Stop, and runs one after another.
#include "engine/search_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "engine/content_hash.h"
#include "engine/crc32.h"
#include "fs/path_utils.h"
#include "run_helpers.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::DriveUntilEvent;
using testing::Groups;
using testing::Row;
using testing::RunToEnd;
using testing::TempTree;

TEST(SearchRunTest, NothingStartsWithoutRows) {
  SearchRun run;
  EXPECT_FALSE(run.Start({}, {}));
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(run.Advance(), DriverEvent::kNone);
}

TEST(SearchRunTest, PhasesHandOverInOrder) {
  TempTree tree;
  tree.Write("a", "same");
  tree.Write("b", "same");
  // The record keeps the listed time to the nanosecond.
#ifdef _WIN32
  const platform::FileTime when = {1'700'000'000, 123'456'700};  // NTFS keeps 100 ns
#else
  const platform::FileTime when = {1'700'000'000, 123'456'789};
#endif
  ASSERT_TRUE(testing::SetModifiedExactly(tree.Path("a"), when));
  SearchRun run;
  ASSERT_TRUE(run.Start({Row(tree.root())}, {}));
  EXPECT_TRUE(run.Running());
  EXPECT_FALSE(run.Start({Row(tree.root())}, {}));  // one run at a time
  EXPECT_EQ(DriveUntilEvent(run), DriverEvent::kCompareStarted);
  EXPECT_EQ(run.Phase(), RunPhase::kComparing);
  EXPECT_EQ(DriveUntilEvent(run), DriverEvent::kCompleted);
  EXPECT_EQ(run.Phase(), RunPhase::kFinished);
  EXPECT_FALSE(run.Running());
  ASSERT_EQ(run.Duplicates().size(), 2u);
  const DuplicateFile& first = run.Duplicates()[0];
  EXPECT_EQ(first.FileName, testing::P("a"));
  EXPECT_EQ(first.Marked, 0);
  EXPECT_EQ(first.Modified, when);
  // And the change time each file had when listed, which putting a time back cannot hide.
  for (const DuplicateFile& r : run.Duplicates()) {
    platform::FileInfo info;
    int error = 0;
    ASSERT_TRUE(platform::RealFileSystem().Stat(r.Folder + r.FileName, &info, &error));
    ASSERT_TRUE(r.Changed.has_value());
    EXPECT_EQ(*r.Changed, info.changed);
  }
  // Later ticks do nothing.
  EXPECT_EQ(run.Advance(), DriverEvent::kNone);
}

TEST(SearchRunTest, StopDuringScanEndsBeforeSorting) {
  TempTree tree;
  for (int i = 0; i < 50; ++i)
    tree.Write("d" + std::to_string(i % 5) + "/" + std::to_string(i), "x");
  SearchRun run;
  ASSERT_TRUE(run.Start({Row(tree.root()), Row(tree.root())}, {}));
  run.Cancel();
  EXPECT_EQ(DriveUntilEvent(run), DriverEvent::kCancelled);
  // The scan still finished every row; no group was formed.
  EXPECT_EQ(run.FileCount(), 100u);
  EXPECT_TRUE(run.Duplicates().empty());
  EXPECT_EQ(run.Phase(), RunPhase::kSorting);
  EXPECT_FALSE(run.Running());
}

TEST(SearchRunTest, StopDuringCompareFinishesTheGroupInProgress) {
  TempTree tree;
  // Three sizes with a pair each.
  for (int size : {10, 20, 30}) {
    tree.Write("a" + std::to_string(size), std::string(static_cast<std::size_t>(size), 'a'));
    tree.Write("b" + std::to_string(size), std::string(static_cast<std::size_t>(size), 'a'));
  }
  SearchRun run;
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  bool first = true;
  run.SetTestSeams({[&](const PathString&, std::uint32_t crc) {
                      if (first) {
                        first = false;
                        entered.set_value();
                        released.wait();
                      }
                      return crc;
                    },
                    nullptr});
  ASSERT_TRUE(run.Start({Row(tree.root())}, {}));
  EXPECT_EQ(DriveUntilEvent(run), DriverEvent::kCompareStarted);
  // No early return: the seam must be released whatever happens, or the worker never ends.
  EXPECT_EQ(entered.get_future().wait_for(testing::kRunTimeLimit), std::future_status::ready);
  run.Cancel();
  release.set_value();
  EXPECT_EQ(DriveUntilEvent(run), DriverEvent::kCancelled);
  // Only the first size group was done.
  EXPECT_EQ(run.GroupCount(), 1);
  EXPECT_EQ(run.Progress().done, 2);
  EXPECT_NE(run.Phase(), RunPhase::kFinished);
}

TEST(SearchRunTest, SecondRunStartsClean) {
  TempTree one, two;
  one.Write("x", "first run");
  one.Write("y", "first run");
  two.Write("p", "second");
  two.Write("q", "second");
  two.Write("r", "other!");
  SearchRun run;
  ASSERT_EQ(RunToEnd(run, {Row(one.root())}), DriverEvent::kCompleted);
  EXPECT_EQ(run.GroupCount(), 1);
  ASSERT_EQ(RunToEnd(run, {Row(two.root())}), DriverEvent::kCompleted);
  EXPECT_EQ(Groups(run),
            (std::map<std::int64_t, std::set<PathString>>{{1, {two.Path("p"), two.Path("q")}}}));
  EXPECT_EQ(run.FileCount(), 3u);
  EXPECT_EQ(run.DupFiles(), 2);
  EXPECT_EQ(run.ExtraFiles(), 1);
  EXPECT_EQ(run.ExtraBytes(), 6);
}

// Each group carries the CRC-32 and hash of its content, whether the files were read whole by
// the quick pass (small) or by the full pass (large), and whether byte comparison formed it.
TEST(SearchRunTest, EachGroupCarriesItsContentsDigests) {
  const std::string small(100, 's'), large(100000, 'L');
  TempTree tree;
  tree.Write("a/small", small);
  tree.Write("b/small", small);
  tree.Write("a/large", large);
  tree.Write("b/large", large);
  tree.Write("c/large", std::string(99999, 'L') + "x");
  platform::HashKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 7 + 1);
  const ContentHasher hasher(key);
  for (bool byte_compare : {false, true}) {
    SCOPED_TRACE(byte_compare);
    SearchRun run;
    run.SetHashKey(key);
    RunOptions options;
    options.ByteCompare = byte_compare;
    ASSERT_EQ(RunToEnd(run, {Row(tree.root())}, options), DriverEvent::kCompleted);
    ASSERT_EQ(run.GroupCount(), 2);
    ASSERT_EQ(run.GroupDigests().size(), 2u);
    // Groups run by size: the small one first.
    for (const auto& [group, content] : {std::pair{1, small}, std::pair{2, large}}) {
      std::uint32_t crc = 0;
      const Hash128 hash = hasher.HashWhole(content.data(), content.size(), &crc);
      const GroupDigest& digest = run.GroupDigests()[static_cast<std::size_t>(group - 1)];
      EXPECT_EQ(digest.crc, Crc32Update(0, content.data(), content.size())) << group;
      EXPECT_EQ(digest.crc, crc) << group;
      EXPECT_EQ(digest.hash, hash) << group;
    }
  }
}

TEST(SearchRunTest, EmptyResultStillCompletes) {
  TempTree tree;
  tree.Write("empty1", "");
  tree.Write("empty2", "");
  SearchRun run;
  ASSERT_EQ(RunToEnd(run, {Row(tree.root()), Row(tree.Path("missing"))}), DriverEvent::kCompleted);
  EXPECT_TRUE(run.Duplicates().empty());
  EXPECT_EQ(run.GroupCount(), 0);
  EXPECT_EQ(run.Progress().total, 0);
  ASSERT_EQ(run.NotCheckedItems().size(), 1u);
  EXPECT_EQ(run.NotCheckedItems()[0].path, tree.Path("missing"));
}

TEST(SearchRunTest, FailedRowDoesNotStopTheNext) {
  TempTree tree;
  tree.Write("bad/a", "dup");
  tree.Write("good/a", "dup");
  tree.Write("good/b", "dup");
  testing::FaultyFileSystem fs;
  fs.unlistable.insert(tree.Path("bad"));
  SearchRun run(fs);
  ASSERT_EQ(RunToEnd(run, {Row(tree.Path("bad")), Row(tree.Path("good"))}),
            DriverEvent::kCompleted);
  EXPECT_EQ(Groups(run), (std::map<std::int64_t, std::set<PathString>>{
                             {1, {tree.Path("good/a"), tree.Path("good/b")}}}));
}

TEST(SearchRunTest, DestroyingARunningSearchIsSafe) {
  TempTree tree;
  for (int i = 0; i < 200; ++i)
    tree.Write(std::to_string(i % 10) + "/" + std::to_string(i), std::string(100000, 'z'));
  for (int stage = 0; stage < 3; ++stage) {
    auto run = std::make_unique<SearchRun>();
    ASSERT_TRUE(run->Start({Row(tree.root())}, {false, true, true}));
    if (stage >= 1) {
      EXPECT_EQ(DriveUntilEvent(*run), DriverEvent::kCompareStarted);
    }
    if (stage == 2) run->Abort();
    run.reset();  // joins whatever worker still runs
  }
  SUCCEED();
}

}  // namespace
}  // namespace twinsift::engine
