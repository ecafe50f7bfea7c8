// How a run turns listed files into numbered groups: sizes, CRC values, byte comparison.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/crc32.h"
#include "engine/search.h"
#include "fs/size_text.h"
#include "run_helpers.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::Bytes;
using testing::Groups;
using testing::Row;
using testing::RunToEnd;
using testing::TempTree;
using GroupMap = std::map<std::int64_t, std::set<PathString>>;

std::string ChangedAt(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

// bytes with its 4 bytes at pos chosen so that its CRC-32 is target. CRC-32 is affine over
// GF(2), so the 32 bits of the patch are found by elimination.
std::string ForgeCrc(std::string bytes, std::size_t pos, std::uint32_t target) {
  for (std::size_t k = 0; k < 4; ++k) bytes[pos + k] = 0;
  auto crc = [](const std::string& b) { return Crc32Update(0, b.data(), b.size()); };
  const std::uint32_t base = crc(bytes);
  std::uint32_t vec_of[32] = {}, combo_of[32] = {};  // by highest set bit
  auto reduce = [&](std::uint32_t* vec, std::uint32_t* combo) {
    while (*vec != 0) {
      const int top = 31 - __builtin_clz(*vec);
      if (vec_of[top] == 0) return top;
      *vec ^= vec_of[top];
      *combo ^= combo_of[top];
    }
    return -1;
  };
  for (int k = 0; k < 32; ++k) {
    std::string probe = bytes;
    probe[pos + static_cast<std::size_t>(k / 8)] ^= static_cast<char>(1 << (k % 8));
    std::uint32_t vec = crc(probe) ^ base, combo = 1u << k;
    const int top = reduce(&vec, &combo);
    if (top >= 0) {
      vec_of[top] = vec;
      combo_of[top] = combo;
    }
  }
  std::uint32_t rest = target ^ base, patch = 0;
  reduce(&rest, &patch);
  EXPECT_EQ(rest, 0u);
  for (int k = 0; k < 32; ++k) {
    if ((patch >> k) & 1)
      bytes[pos + static_cast<std::size_t>(k / 8)] ^= static_cast<char>(1 << (k % 8));
  }
  return bytes;
}

class GroupingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The folders held open while their files were read are closed with the search.
    EXPECT_EQ(fs_.folders_open, 0);
  }
  // Searches the rows and keeps the result and the last progress told.
  bool RunRows(std::vector<CriteriaRow> rows, const RunOptions& options = {}) {
    testing::SearchEvents events;
    EXPECT_TRUE(run_.Start(std::move(rows), options, events.Callbacks()));
    if (!events.WaitForEnd() || !events.Result()) return false;
    result_ = std::move(*events.Result());
    progress_ = events.LastProgress().value_or(ProgressValues{});
    return true;
  }
  GroupMap Run(const RunOptions& options = {}) {
    EXPECT_TRUE(RunRows({Row(tree_.root())}, options));
    return Groups(result_);
  }
  PathString P(const std::string& relative) { return tree_.Path(relative); }

  TempTree tree_;
  testing::FaultyFileSystem fs_;
  Search run_{fs_};
  SearchResult result_;      // of the last search
  ProgressValues progress_;  // the last told by it
};

TEST_F(GroupingTest, SizesAscendEmptyFilesNeverGroup) {
  tree_.Write("s5a", "aaaaa");
  tree_.Write("s5b", "aaaaa");
  tree_.Write("s7a", "bbbbbbb");
  tree_.Write("x/s7b", "bbbbbbb");
  tree_.Write("y/s7c", "bbbbbbb");
  tree_.Write("e1", "");
  tree_.Write("e2", "");
  tree_.Write("lonely", "123456");
  GroupMap want = {{1, {P("s5a"), P("s5b")}}, {2, {P("s7a"), P("x/s7b"), P("y/s7c")}}};
  EXPECT_EQ(Run(), want);
#ifndef _WIN32
  // Through their folders' handles, by their names alone.
  EXPECT_EQ(fs_.opened_through_folders, 5);
#endif
  EXPECT_EQ(result_.group_count, 2);
  EXPECT_EQ(result_.duplicate_files, 5);
  EXPECT_EQ(result_.duplicate_bytes, 5 * 2 + 7 * 3);
  EXPECT_EQ(result_.extra_files, 3);
  EXPECT_EQ(result_.extra_bytes, 5 + 7 * 2);
  const auto& files = result_.files;
  EXPECT_EQ(files[2].name, testing::P("s7a"));
  EXPECT_EQ(files[2].folder, tree_.root() + platform::kPathDelimiter);
  EXPECT_EQ(files[2].size, 7);
}

TEST_F(GroupingTest, OnlyEqualContentGroups) {
  // Pairs that look alike to a cheap test but differ somewhere.
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t differs_at;
  };
  const Case cases[] = {
      {"under16k_at_9000", 10000, 9000},     // quick CRC already covers the whole file
      {"middle_of_1MiB", 1 << 20, 1 << 19},  // quick CRCs equal, full CRCs differ
      {"last_byte", 50000, 49999},
      {"first_byte", 70000, 0},
  };
  GroupMap want;
  std::int64_t group = 0;
  for (const Case& c : cases) {
    std::string a = Bytes(c.size, static_cast<std::uint32_t>(c.size)), b = a;
    b[c.differs_at] ^= 0x55;
    tree_.Write(std::string(c.name) + "_a", a);
    tree_.Write(std::string(c.name) + "_b", b);
    // An identical copy of a in another folder must still pair with it.
    tree_.Write(std::string("copies/") + c.name, a);
    want[++group] = {P(std::string(c.name) + "_a"), P(std::string("copies/") + c.name)};
  }
  GroupMap got = Run({false, true, true});
  ASSERT_EQ(got.size(), 4u);
  std::set<std::set<PathString>> got_sets, want_sets;
  for (auto& [g, files] : got) got_sets.insert(files);
  for (auto& [g, files] : want) want_sets.insert(files);
  EXPECT_EQ(got_sets, want_sets);
  EXPECT_EQ(Run({false, true, false}), got);  // without byte comparison: the same
}

TEST_F(GroupingTest, OneFileReachedTwiceIsReadOnceAndNeverItsOwnDuplicate) {
  const std::string content = Bytes(40000, 3);
  tree_.Write("a/file", content);
  tree_.Write("b/copy", content);
  ASSERT_TRUE(testing::MakeHardLink(P("a/file"), P("a/hardlink")));
  tree_.Write("c/alone", Bytes(40000, 4));
  ASSERT_TRUE(testing::MakeHardLink(P("c/alone"), P("c/alone-link")));
  // Three rows reach a/file: the whole tree, folder a, and a/ spelled with a trailing slash.
  ASSERT_TRUE(RunRows({Row(tree_.root()), Row(P("a")), Row(P("a") + platform::PathChar{'/'})}));
  GroupMap got = Groups(result_);
  ASSERT_EQ(got.size(), 1u);
  const std::set<PathString>& group = got.begin()->second;
  EXPECT_EQ(group.size(), 2u);
  EXPECT_EQ(group.count(P("b/copy")), 1u);
  EXPECT_EQ(result_.files.size(), 2u);
  // The inode behind a/file and a/hardlink was opened for one quick CRC and one full CRC.
  EXPECT_EQ(fs_.opens[P("a/file")] + fs_.opens[P("a/hardlink")], 2);
}

TEST_F(GroupingTest, UnreadFilesNeverJoinAndAreNamed) {
  const std::string content = Bytes(30000, 9);
  for (const char* name : {"ok1", "ok2", "locked", "breaks", "late"}) tree_.Write(name, content);
  // Every CRC and hash of every file is forced equal, so only the read state can keep files
  // apart.
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 42u; },
                     [](const PathString&, Hash128) {
                       return Hash128{1, 2};
                     }});
  GroupMap want = {{1, {P("late"), P("ok1"), P("ok2")}}};
  for (bool byte_compare : {false, true}) {
    SCOPED_TRACE(byte_compare);
    fs_.unopenable = {P("locked")};
    fs_.bad_ranges[P("breaks")] = {15000, 15001};  // head and tail read, the full read fails
    EXPECT_EQ(Run({false, true, byte_compare}), want);
    std::map<PathString, std::pair<NotCheckedReason, int>> told;
    for (const NotChecked& item : result_.not_checked) told[item.path] = {item.reason, item.error};
    EXPECT_EQ(told, (std::map<PathString, std::pair<NotCheckedReason, int>>{
                        {P("locked"), {NotCheckedReason::kCannotOpen, EACCES}},
                        {P("breaks"), {NotCheckedReason::kReadError, EIO}}}));
  }
}

TEST_F(GroupingTest, FilesThatChangeAfterTheListingAreNamedNotGrouped) {
  // keep1 and keep2 stay; the victim equals them when listed and then meets its fate.
  using Hooks = std::map<PathString, std::function<void()>>;
  struct Case {
    const char* name;
    std::size_t size;
    bool while_reading;  // the change comes after the first read instead of before the open
    std::function<void(TempTree&, const PathString&)> change;
    NotCheckedReason reason;
  };
  auto remove = [](TempTree&, const PathString& p) { std::filesystem::remove(p); };
  auto shrink = [](TempTree&, const PathString& p) { std::filesystem::resize_file(p, 10); };
  // Same size, new bytes, new time: only the time tells.
  auto rewrite = [](TempTree& tree, const PathString& p) {
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(p));
    tree.Write(platform::PathText(p.substr(tree.root().size() + 1)), Bytes(size, 77));
  };
  // Same size, new bytes, and the time put back: only the change time tells. ext4's clock is
  // coarse, so the rewrite is repeated until that time has really moved.
  auto rewrite_time_back = [](TempTree& tree, const PathString& p) {
    const std::string relative = platform::PathText(p.substr(tree.root().size() + 1));
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(p));
    platform::FileInfo before, after;
    int error = 0;
    ASSERT_TRUE(platform::RealFileSystem().Stat(p, &before, &error));
    do {
      tree.Write(relative, Bytes(size, 78));
      tree.SetModified(relative, 1'600'000'000);
      ASSERT_TRUE(platform::RealFileSystem().Stat(p, &after, &error));
    } while (after.changed == before.changed);
    ASSERT_EQ(after.modified, before.modified);
  };
  const Case cases[] = {
      {"deleted, small", 5000, false, remove, NotCheckedReason::kVanished},
      {"deleted, large", 50000, false, remove, NotCheckedReason::kVanished},
      {"shrunk, small", 5000, false, shrink, NotCheckedReason::kChangedSinceListed},
      {"shrunk, large", 50000, false, shrink, NotCheckedReason::kChangedSinceListed},
      {"rewritten, small", 5000, false, rewrite, NotCheckedReason::kChangedSinceListed},
      {"rewritten, large", 50000, false, rewrite, NotCheckedReason::kChangedSinceListed},
      {"rewritten while read, small", 5000, true, rewrite, NotCheckedReason::kChangedWhileRead},
      {"rewritten while read, large", 50000, true, rewrite, NotCheckedReason::kChangedWhileRead},
      {"shrunk while read, large", 50000, true, shrink, NotCheckedReason::kChangedWhileRead},
      {"rewritten while read, time put back, small", 5000, true, rewrite_time_back,
       NotCheckedReason::kChangedWhileRead},
      {"rewritten while read, time put back, large", 50000, true, rewrite_time_back,
       NotCheckedReason::kChangedWhileRead},
  };
  int round = 0;
  for (const Case& c : cases) {
    for (bool byte_compare : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byte_compare ? ", byte compare" : ""));
      const std::string folder = "r" + std::to_string(++round) + "/";
      const std::string content = Bytes(c.size, static_cast<std::uint32_t>(round));
      for (const char* name : {"keep1", "keep2", "victim"}) {
        tree_.Write(folder + name, content);
        tree_.SetModified(folder + name, 1'600'000'000);
      }
      const PathString victim = P(folder + "victim");
#ifdef _WIN32
      // Windows keeps others from writing a file while it is read: it cannot change then.
      if (c.while_reading) continue;
#endif
      Hooks& hooks = c.while_reading ? fs_.after_first_read : fs_.before_open;
      hooks[victim] = [&, victim] { c.change(tree_, victim); };
      ASSERT_TRUE(RunRows({Row(P(folder))}, {false, true, byte_compare}));
      EXPECT_EQ(Groups(result_), (GroupMap{{1, {P(folder + "keep1"), P(folder + "keep2")}}}));
      ASSERT_EQ(result_.not_checked.size(), 1u);
      EXPECT_EQ(result_.not_checked[0].path, victim);
      EXPECT_EQ(result_.not_checked[0].reason, c.reason);
      fs_.before_open.clear();
      fs_.after_first_read.clear();
    }
  }
}

TEST_F(GroupingTest, ForcedCollisionsAndByteComparison) {
  // Same size, same forced CRC: x1 = x2, y1 = y2, z alone; in path order x1 x2 y1 y2 z.
  const std::string x = Bytes(20000, 1), y = Bytes(20000, 2), z = Bytes(20000, 3);
  tree_.Write("x1", x);
  tree_.Write("x2", x);
  tree_.Write("y1", y);
  tree_.Write("y2", y);
  tree_.Write("z", z);
  // Another size with the same forced CRC must not continue the last group.
  tree_.Write("w1", "wwww");
  tree_.Write("w2", "wwww");
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 7u; }, nullptr});

  // Within one size and CRC, groups follow the content hash, so x and y may come either way.
  auto sets = [](const GroupMap& groups) {
    std::set<std::set<PathString>> out;
    for (const auto& [g, files] : groups) out.insert(files);
    return out;
  };
  GroupMap confirmed = {{1, {P("w1"), P("w2")}}, {2, {P("x1"), P("x2")}}, {3, {P("y1"), P("y2")}}};
  GroupMap got = Run({false, true, true});
  EXPECT_EQ(sets(got), sets(confirmed));
  EXPECT_EQ(got[1], confirmed[1]);
  EXPECT_EQ(result_.extra_files, 3);
  // Without byte comparison the content hash keeps the CRC twins apart.
  EXPECT_EQ(sets(Run({false, true, false})), sets(confirmed));

  // Only when the hash collides as well (which its secret key makes infeasible to arrange) is
  // byte comparison the one thing that still tells them apart.
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 7u; },
                     [](const PathString&, Hash128) {
                       return Hash128{3, 4};
                     }});
  EXPECT_EQ(Run({false, true, true}), confirmed);
  GroupMap believed = {{1, {P("w1"), P("w2")}}, {2, {P("x1"), P("x2"), P("y1"), P("y2"), P("z")}}};
  EXPECT_EQ(Run({false, true, false}), believed);
}

TEST_F(GroupingTest, CrcTwinsInEveryOrder) {
  // a and c are identical; b is a different file forged to share their size and CRC-32. Each
  // order of the three in the path order is tried, with and without byte comparison, and with
  // the content hash forced equal too, so that only the comparisons can split the run.
  for (std::size_t size : {47u, 30000u}) {
    const std::string a = Bytes(size, 31);
    const std::string b =
        ForgeCrc(ChangedAt(a, size / 3), size / 2, Crc32Update(0, a.data(), size));
    ASSERT_NE(a, b);
    ASSERT_EQ(Crc32Update(0, b.data(), size), Crc32Update(0, a.data(), size));
    const std::string* contents[] = {&a, &b, &a};  // files "A", "B", "C"
    std::vector<int> order = {0, 1, 2};
    int round = 0;
    do {
      for (bool force_hash : {false, true}) {
        for (bool byte_compare : {false, true}) {
          if (force_hash && !byte_compare) continue;  // a forged hash is believed without it
          const std::string folder = "t" + std::to_string(size) + "_" + std::to_string(++round);
          SCOPED_TRACE(folder + (force_hash ? " forced hash" : "") + (byte_compare ? " -b" : ""));
          // order[k] is the content of the k-th name in path order.
          for (int k = 0; k < 3; ++k)
            tree_.Write(folder + "/" + std::to_string(k),
                        *contents[order[static_cast<std::size_t>(k)]]);
          std::set<PathString> twins;
          for (int k = 0; k < 3; ++k)
            if (order[static_cast<std::size_t>(k)] != 1)
              twins.insert(P(folder + "/" + std::to_string(k)));
          run_.SetTestSeams({nullptr, force_hash
                                          ? std::function<Hash128(const PathString&, Hash128)>(
                                                [](const PathString&, Hash128) {
                                                  return Hash128{5, 6};
                                                })
                                          : nullptr});
          ASSERT_TRUE(RunRows({Row(P(folder))}, {false, true, byte_compare}));
          EXPECT_EQ(Groups(result_), (GroupMap{{1, twins}}));
        }
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(GroupingTest, InterleavedClassesOfOneRunAreAllFound) {
  // Two contents under one forced CRC and hash, interleaved in path order: p q p q p.
  const std::string p = Bytes(3000, 41), q = Bytes(3000, 42);
  const char* names[] = {"1", "2", "3", "4", "5"};
  for (int k = 0; k < 5; ++k) tree_.Write(names[k], k % 2 ? q : p);
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 5u; },
                     [](const PathString&, Hash128) {
                       return Hash128{7, 8};
                     }});
  EXPECT_EQ(Run({false, true, true}),
            (GroupMap{{1, {P("1"), P("3"), P("5")}}, {2, {P("2"), P("4")}}}));
  EXPECT_EQ(result_.extra_files, 3);
}

TEST_F(GroupingTest, RunOfThreeWhereOnlyTheFirstTwoAreEqual) {
  const std::string a = Bytes(20000, 5);
  tree_.Write("1", a);
  tree_.Write("2", a);
  tree_.Write("3", Bytes(20000, 6));
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 9u; }, nullptr});
  EXPECT_EQ(Run({false, true, true}), (GroupMap{{1, {P("1"), P("2")}}}));
  EXPECT_EQ(result_.duplicate_files, 2);
}

TEST_F(GroupingTest, GroupsEqualTheTruthOnRandomTrees) {
  // The truth: sets of two or more distinct inodes with equal bytes. Files come in a few sizes
  // and a few contents per size, some hard-linked, in random folders and names; the run must
  // find exactly the truth, also when CRC and hash are forced to collide across contents and
  // only the comparisons can tell them apart.
  std::mt19937 random(2026);
  const std::size_t sizes[] = {1, 2, 700, 16384, 16385, 40000};
  std::map<std::string, std::set<platform::FileId>> by_content;
  for (int i = 0; i < 160; ++i) {
    const std::size_t size = sizes[random() % std::size(sizes)];
    std::string bytes = Bytes(size, static_cast<std::uint32_t>(size));
    bytes[(random() % 3) * (size - 1) / 2] ^= static_cast<char>(random() % 4);  // 4 variants
    const std::string name = "d" + std::to_string(random() % 7) + "/f" + std::to_string(i);
    PathString path = tree_.Write(name, bytes);
    if (random() % 8 == 0) {
      const PathString link = P("d" + std::to_string(random() % 7) + "/link" + std::to_string(i));
      ASSERT_TRUE(testing::MakeHardLink(path, link));
    }
    platform::FileInfo info;
    int error = 0;
    ASSERT_TRUE(platform::RealFileSystem().Stat(path, &info, &error));
    by_content[bytes].insert(info.id);
  }
  std::set<std::set<platform::FileId>> truth;
  for (const auto& [bytes, inodes] : by_content) {
    if (inodes.size() >= 2) truth.insert(inodes);
  }
  ASSERT_GE(truth.size(), 10u);
  auto found = [&] {
    std::map<std::int64_t, std::set<platform::FileId>> groups;
    for (const DuplicateFile& r : result_.files) {
      platform::FileInfo info;
      int error = 0;
      EXPECT_TRUE(platform::RealFileSystem().Stat(r.Path(), &info, &error));
      EXPECT_TRUE(groups[r.group].insert(info.id).second) << "an inode listed twice";
    }
    std::set<std::set<platform::FileId>> out;
    for (const auto& [group, inodes] : groups) out.insert(inodes);
    return out;
  };
  const struct {
    const char* name;
    TestSeams seams;
    bool byte_compare;
  } cases[] = {
      {"as computed", {}, false},
      {"as computed, byte compare", {}, true},
      {"CRC forced to collide",
       {[](const PathString&, std::uint32_t) { return 1u; }, nullptr},
       false},
      {"CRC and hash forced to collide, byte compare",
       {[](const PathString&, std::uint32_t) { return 1u; },
        [](const PathString&, Hash128) { return Hash128{}; }},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_.SetTestSeams(c.seams);
    ASSERT_TRUE(RunRows({Row(tree_.root())}, {false, true, c.byte_compare}));
    EXPECT_EQ(found(), truth);
    EXPECT_TRUE(result_.not_checked.empty());
  }
}

TEST_F(GroupingTest, SizeGroupsLargerThanOldCapacity) {
  // 20,000 one-byte files of two contents: two groups of 10,000.
  for (int i = 0; i < 20000; ++i) {
    tree_.Write("many/" + std::to_string(i), i % 2 ? "a" : "b");
  }
  GroupMap got = Run();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].size(), 10000u);
  EXPECT_EQ(got[2].size(), 10000u);
  EXPECT_EQ(result_.extra_files, 19998);
}

// Quick reads of many small size groups are made together: each result must still reach its
// own file, and the groups come out in size order as before.
TEST_F(GroupingTest, ManySmallSizeGroupsKeepTheirOwnResults) {
  GroupMap want;
  std::map<PathString, std::pair<NotCheckedReason, int>> want_told;
  std::int64_t group = 0;
  for (std::uint32_t i = 0; i < 70; ++i) {
    // Some sizes above the quick read, so that the full pass follows batched quick reads.
    const std::size_t size = i < 55 ? 100 + 7 * i : 20000 + 7 * i;
    const std::string tag = std::to_string(i);
    const std::string content = Bytes(size, i);
    tree_.Write("a/" + tag, content);
    tree_.Write("b/" + tag, content);
    tree_.Write("c/" + tag, ChangedAt(content, size - 1));  // same size, other bytes
    tree_.Write("lone/" + tag, Bytes(size + 1, i));         // a size of its own between groups
    if (i % 9 == 4) {
      tree_.Write("d/" + tag, content);
      fs_.unopenable.insert(P("d/" + tag));
      want_told[P("d/" + tag)] = {NotCheckedReason::kCannotOpen, EACCES};
    }
    want[++group] = {P("a/" + tag), P("b/" + tag)};
  }
  EXPECT_EQ(Run(), want);
  std::map<PathString, std::pair<NotCheckedReason, int>> told;
  for (const NotChecked& item : result_.not_checked) told[item.path] = {item.reason, item.error};
  EXPECT_EQ(told, want_told);
  EXPECT_EQ(progress_.done, progress_.total);
}

// The progress keeps the size of the last group that had candidates (the 3,000-byte files all
// differ in their first block).
TEST_F(GroupingTest, ProgressKeepsLastSizeWithCandidates) {
  tree_.Write("p1", std::string(2000, 'p'));
  tree_.Write("p2", std::string(2000, 'p'));
  tree_.Write("q1", Bytes(3000, 1));
  tree_.Write("q2", Bytes(3000, 2));
  tree_.Write("lone", Bytes(1000, 3));  // no other file of its size: never read
  Run();
  ProgressValues p = progress_;
  EXPECT_EQ(p.phase, SearchPhase::kComparing);
  EXPECT_EQ(p.total, 5);
  EXPECT_EQ(p.done, 5);
  EXPECT_EQ(p.bytes_total, 2 * 2000 + 2 * 3000);
  EXPECT_EQ(p.bytes_done, p.bytes_total);
  EXPECT_EQ(p.current_size, 0);
  ASSERT_TRUE(p.last_group.has_value());
  EXPECT_EQ(p.last_group->group_size, 2000);
  EXPECT_EQ(fs::CompareProgressLine(p.last_group->done, p.last_group->total, p.last_group->percent,
                                    p.last_group->group_size, {}),
            "Searching of Files 5 in 5 of size 1.95KB (100.0%)");
}

// More copies than are read side by side at once: the second batch's files lean on one
// comparison with the model, and on their own when that one fails.
TEST(ManyCopiesTest, LaterBatchesShareOneComparison) {
  const std::string bytes = Bytes(20'000, 3);
  const std::size_t copies = kMaxLockStepFiles + 4;
  auto name = [](std::size_t i) { return "d/f" + std::to_string(100 + i); };
  for (const bool fail_first_of_batch : {false, true}) {
    SCOPED_TRACE(fail_first_of_batch ? "first of the second batch changes" : "all stay");
    TempTree tree;
    for (std::size_t i = 0; i < copies; ++i) tree.Write(name(i), bytes);
    testing::FaultyFileSystem fs;
    const PathString first_of_batch = tree.Path(name(kMaxLockStepFiles));
    if (fail_first_of_batch) {
      // Read for its quick checksum, read side by side, then rewritten before the comparison.
      fs.before_open[first_of_batch] = [&] {
        fs.before_open[first_of_batch] = [&] {
          fs.before_open[first_of_batch] = [&] { tree.Write(name(kMaxLockStepFiles), "x"); };
        };
      };
    }
    Search run(fs, {});
    RunOptions options;
    options.ByteCompare = true;
    const std::optional<engine::SearchResult> result = RunToEnd(run, {Row(tree.root())}, options);
    ASSERT_TRUE(result);
    std::set<PathString> expected;
    for (std::size_t i = 0; i < copies; ++i) {
      if (!(fail_first_of_batch && i == kMaxLockStepFiles)) expected.insert(tree.Path(name(i)));
    }
    EXPECT_EQ(Groups(*result), (GroupMap{{1, expected}}));
    ASSERT_EQ(result->not_checked.size(), fail_first_of_batch ? 1u : 0u);
    if (fail_first_of_batch) {
      EXPECT_EQ(result->not_checked[0].path, first_of_batch);
    } else {
      // Quick checksum and side by side; the model and the second batch's first file once more.
      for (const auto& [path, opens] : fs.opens) {
        const bool compared = path == tree.Path(name(0)) || path == first_of_batch;
        EXPECT_EQ(opens, compared ? 3 : 2) << path;
      }
    }
  }
}

// A file whose bytes part from every other file of its size and quick CRC is read no further:
// a bad sector past the point where it parted is never met.
TEST(NearMissTest, FileThatPartsFromTheRestIsNotReadToItsEnd) {
  const std::size_t size = 200'000;  // small enough to be read by one worker, not in halves
  const std::string bytes = Bytes(size, 5);
  for (const bool byte_compare : {false, true}) {
    SCOPED_TRACE(byte_compare ? "byte comparison" : "checksums");
    TempTree tree;
    tree.Write("a", bytes);
    tree.Write("b", bytes);
    const PathString near = tree.Write("c", ChangedAt(bytes, 10'000));
    testing::FaultyFileSystem fs;
    fs.bad_ranges[near] = {150'000, 180'000};
    Search run(fs, {});
    RunOptions options;
    options.ByteCompare = byte_compare;
    const std::optional<engine::SearchResult> result = RunToEnd(run, {Row(tree.root())}, options);
    ASSERT_TRUE(result);
    EXPECT_EQ(Groups(*result), (GroupMap{{1, {tree.Path("a"), tree.Path("b")}}}));
    EXPECT_TRUE(result->not_checked.empty());
  }
}

}  // namespace
}  // namespace twinsift::engine
