// The life of a search: its phases and where they run, what it tells its caller, Stop and
// Abort, and searches one after another.
#include "engine/search.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "engine/content_hash.h"
#include "engine/crc32.h"
#include "fs/path_utils.h"
#include "run_helpers.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::Groups;
using testing::Row;
using testing::RunToEnd;
using testing::SearchEvents;
using testing::TempTree;

TEST(SearchTest, NothingStartsWithoutRows) {
  Search run;
  SearchEvents events;
  EXPECT_FALSE(run.Start({}, {}, events.Callbacks()));
  EXPECT_FALSE(run.Running());
  EXPECT_TRUE(events.Phases().empty());
}

// Everything of a search runs on its own threads: the caller's thread is free from Start on,
// and each callback comes from elsewhere.
TEST(SearchTest, PhasesComeInOrderFromTheSearchsThreads) {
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
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::thread::id> told_from;
  std::vector<SearchPhase> phases;
  std::promise<std::optional<SearchResult>> ended;
  SearchCallbacks callbacks;
  callbacks.progress_interval = std::chrono::milliseconds(1);
  callbacks.phase_changed = [&](SearchPhase phase) {
    std::lock_guard<std::mutex> lock(mutex);
    phases.push_back(phase);
    told_from.insert(std::this_thread::get_id());
  };
  callbacks.progressed = [&](const ProgressValues&) {
    std::lock_guard<std::mutex> lock(mutex);
    told_from.insert(std::this_thread::get_id());
  };
  callbacks.finished = [&](std::optional<SearchResult> result) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      told_from.insert(std::this_thread::get_id());
    }
    ended.set_value(std::move(result));
  };
  Search run;
  ASSERT_TRUE(run.Start({Row(tree.root())}, {}, callbacks));
  EXPECT_TRUE(run.Running());
  EXPECT_FALSE(run.Start({Row(tree.root())}, {}, callbacks));  // one search at a time
  std::future<std::optional<SearchResult>> end = ended.get_future();
  ASSERT_EQ(end.wait_for(testing::kRunTimeLimit), std::future_status::ready);
  const std::optional<SearchResult> result = end.get();
  EXPECT_FALSE(run.Running());
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(phases, (std::vector<SearchPhase>{SearchPhase::kListing, SearchPhase::kSorting,
                                                SearchPhase::kComparing}));
    EXPECT_FALSE(told_from.empty());
    EXPECT_FALSE(told_from.contains(caller));
  }
  ASSERT_TRUE(result);
  ASSERT_EQ(result->files.size(), 2u);
  const DuplicateFile& first = result->files[0];
  EXPECT_EQ(first.name, testing::P("a"));
  EXPECT_EQ(first.modified, when);
  // And the change time each file had when listed, which putting a time back cannot hide.
  for (const DuplicateFile& r : result->files) {
    platform::FileInfo info;
    int error = 0;
    ASSERT_TRUE(platform::RealFileSystem().Stat(r.Path(), &info, &error));
    ASSERT_TRUE(r.changed.has_value());
    EXPECT_EQ(*r.changed, info.changed);
  }
}

TEST(SearchTest, StopDuringListingEndsBeforeSorting) {
  TempTree tree;
  for (int i = 0; i < 50; ++i)
    tree.Write("d" + std::to_string(i % 5) + "/" + std::to_string(i), "x");
  testing::FaultyFileSystem fs;
  std::promise<void> listing, release;
  std::shared_future<void> released = release.get_future().share();
  bool first = true;
  // The listing of the first folder waits until Stop has been pressed.
  fs.before_list[tree.root()] = [&] {
    if (!first) return;
    first = false;
    listing.set_value();
    released.wait();
  };
  Search run(fs);
  SearchEvents events;
  ASSERT_TRUE(run.Start({Row(tree.root()), Row(tree.root())}, {}, events.Callbacks()));
  EXPECT_EQ(listing.get_future().wait_for(testing::kRunTimeLimit), std::future_status::ready);
  run.Cancel();
  release.set_value();
  ASSERT_TRUE(events.WaitForEnd());
  // The listing still finished every row, then the search ended without a result.
  EXPECT_FALSE(events.Result().has_value());
  EXPECT_EQ(events.Phases(), std::vector<SearchPhase>{SearchPhase::kListing});
  EXPECT_EQ(fs.listings[tree.root()], 2);
  EXPECT_FALSE(run.Running());
}

TEST(SearchTest, StopDuringCompareEndsBeforeTheNextBatch) {
  TempTree tree;
  // Forty sizes with a pair each: more than one batch of quick reads.
  for (int size = 10; size < 50; ++size) {
    tree.Write("a" + std::to_string(size), std::string(static_cast<std::size_t>(size), 'a'));
    tree.Write("b" + std::to_string(size), std::string(static_cast<std::size_t>(size), 'a'));
  }
  Search run;
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> groups_read{0};
  bool first = true;
  run.SetTestSeams({[&](const PathString&, std::uint32_t crc) {
                      if (first) {
                        first = false;
                        entered.set_value();
                        released.wait();
                      }
                      ++groups_read;
                      return crc;
                    },
                    nullptr});
  SearchEvents events;
  ASSERT_TRUE(run.Start({Row(tree.root())}, {}, events.Callbacks()));
  // No early return: the seam must be released whatever happens, or the search never ends.
  EXPECT_EQ(entered.get_future().wait_for(testing::kRunTimeLimit), std::future_status::ready);
  run.Cancel();
  release.set_value();
  ASSERT_TRUE(events.WaitForEnd());
  EXPECT_FALSE(events.Result().has_value());
  // The batch under way was finished; the batches after it were never read.
  EXPECT_GT(groups_read.load(), 0);
  EXPECT_LT(groups_read.load(), 80);
  EXPECT_FALSE(run.Running());
}

// The last word on progress comes once the result is complete, and none after finished.
TEST(SearchTest, ProgressEndsComplete) {
  TempTree tree;
  tree.Write("p1", std::string(2000, 'p'));
  tree.Write("p2", std::string(2000, 'p'));
  tree.Write("lone", std::string(1000, 'l'));
  Search run;
  std::mutex mutex;
  std::vector<ProgressValues> heard;
  bool ended = false, heard_after_end = false;
  std::promise<void> done;
  SearchCallbacks callbacks;
  callbacks.progress_interval = std::chrono::hours(1);  // only the last word
  callbacks.progressed = [&](const ProgressValues& p) {
    std::lock_guard<std::mutex> lock(mutex);
    heard_after_end |= ended;
    heard.push_back(p);
  };
  callbacks.finished = [&](std::optional<SearchResult>) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended = true;
    }
    done.set_value();
  };
  ASSERT_TRUE(run.Start({Row(tree.root())}, {}, callbacks));
  ASSERT_EQ(done.get_future().wait_for(testing::kRunTimeLimit), std::future_status::ready);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard_after_end);
  EXPECT_EQ(heard[0].phase, SearchPhase::kComparing);
  EXPECT_EQ(heard[0].done, 3);
  EXPECT_EQ(heard[0].total, 3);
  EXPECT_EQ(heard[0].bytes_done, heard[0].bytes_total);
}

TEST(SearchTest, SecondRunStartsClean) {
  TempTree one, two;
  one.Write("x", "first run");
  one.Write("y", "first run");
  two.Write("p", "second");
  two.Write("q", "second");
  two.Write("r", "other!");
  Search run;
  const std::optional<SearchResult> first = RunToEnd(run, {Row(one.root())});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->group_count, 1);
  const std::optional<SearchResult> result = RunToEnd(run, {Row(two.root())});
  ASSERT_TRUE(result);
  EXPECT_EQ(Groups(*result),
            (std::map<std::int64_t, std::set<PathString>>{{1, {two.Path("p"), two.Path("q")}}}));
  EXPECT_EQ(result->listed_files, 3u);
  EXPECT_EQ(result->duplicate_files, 2);
  EXPECT_EQ(result->extra_files, 1);
  EXPECT_EQ(result->extra_bytes, 6);
}

// Each group carries the CRC-32 and hash of its content, whether the files were read whole by
// the quick pass (small) or by the full pass (large), and whether byte comparison formed it.
TEST(SearchTest, EachGroupCarriesItsContentsDigests) {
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
    Search run;
    run.SetHashKey(key);
    RunOptions options;
    options.ByteCompare = byte_compare;
    const std::optional<SearchResult> result = RunToEnd(run, {Row(tree.root())}, options);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->group_count, 2);
    ASSERT_EQ(result->digests.size(), 2u);
    // Groups run by size: the small one first.
    for (const auto& [group, content] : {std::pair{1, small}, std::pair{2, large}}) {
      std::uint32_t crc = 0;
      const Hash128 hash = hasher.HashWhole(content.data(), content.size(), &crc);
      const GroupDigest& digest = result->digests[static_cast<std::size_t>(group - 1)];
      EXPECT_EQ(digest.crc, Crc32Update(0, content.data(), content.size())) << group;
      EXPECT_EQ(digest.crc, crc) << group;
      EXPECT_EQ(digest.hash, hash) << group;
    }
  }
}

TEST(SearchTest, EmptyResultStillCompletes) {
  TempTree tree;
  tree.Write("empty1", "");
  tree.Write("empty2", "");
  Search run;
  const std::optional<SearchResult> result =
      RunToEnd(run, {Row(tree.root()), Row(tree.Path("missing"))});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->files.empty());
  EXPECT_EQ(result->group_count, 0);
  ASSERT_EQ(result->not_checked.size(), 1u);
  EXPECT_EQ(result->not_checked[0].path, tree.Path("missing"));
}

TEST(SearchTest, FailedRowDoesNotStopTheNext) {
  TempTree tree;
  tree.Write("bad/a", "dup");
  tree.Write("good/a", "dup");
  tree.Write("good/b", "dup");
  testing::FaultyFileSystem fs;
  fs.unlistable.insert(tree.Path("bad"));
  Search run(fs);
  const std::optional<SearchResult> result =
      RunToEnd(run, {Row(tree.Path("bad")), Row(tree.Path("good"))});
  ASSERT_TRUE(result);
  EXPECT_EQ(Groups(*result), (std::map<std::int64_t, std::set<PathString>>{
                                 {1, {tree.Path("good/a"), tree.Path("good/b")}}}));
}

// Abort, and destroying a search, stop it wherever it stands; nothing is told after it.
TEST(SearchTest, AbortStopsAtOnceAndTellsNothingMore) {
  TempTree tree;
  for (int i = 0; i < 200; ++i)
    tree.Write(std::to_string(i % 10) + "/" + std::to_string(i), std::string(100000, 'z'));
  for (SearchPhase wait_for : {SearchPhase::kListing, SearchPhase::kComparing}) {
    for (bool destroy : {false, true}) {
      SCOPED_TRACE(static_cast<int>(wait_for) * 2 + destroy);
      auto run = std::make_unique<Search>();
      std::atomic<bool> aborted{false}, told_after{false};
      SearchEvents events;
      SearchCallbacks callbacks = events.Callbacks(std::chrono::milliseconds(1));
      callbacks.progressed = [&](const ProgressValues&) { told_after = told_after || aborted; };
      auto finished = callbacks.finished;
      callbacks.finished = [&, finished](std::optional<SearchResult> r) {
        told_after = told_after || aborted;
        finished(std::move(r));
      };
      ASSERT_TRUE(run->Start({Row(tree.root())}, {false, true, true}, callbacks));
      EXPECT_TRUE(events.WaitForPhase(wait_for));
      if (destroy) {
        run.reset();  // joins whatever still runs
      } else {
        run->Abort();
        EXPECT_FALSE(run->Running());
      }
      aborted = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(told_after.load());
    }
  }
}

}  // namespace
}  // namespace twinsift::engine
