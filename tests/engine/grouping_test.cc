// How a run turns listed files into numbered groups: sizes, CRC values, byte comparison.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/search_run.h"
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

class GroupingTest : public ::testing::Test {
 protected:
  GroupMap Run(const RunOptions& options = {}) {
    EXPECT_EQ(RunToEnd(run_, {Row(tree_.root())}, options), DriverEvent::kCompleted);
    return Groups(run_);
  }
  PathString P(const std::string& relative) { return tree_.Path(relative); }

  TempTree tree_;
  testing::FaultyFileSystem fs_;
  SearchRun run_{fs_};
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
  EXPECT_EQ(run_.GroupCount(), 2);
  EXPECT_EQ(run_.DupFiles(), 5);
  EXPECT_EQ(run_.DupBytes(), 5 * 2 + 7 * 3);
  EXPECT_EQ(run_.ExtraFiles(), 3);
  EXPECT_EQ(run_.ExtraBytes(), 5 + 7 * 2);
  const auto& rcds = run_.ResultRcds();
  for (std::size_t i = 0; i < rcds.size(); ++i)
    EXPECT_EQ(rcds[i].Index, static_cast<std::int64_t>(i));
  EXPECT_EQ(rcds[2].FileName, "s7a");
  EXPECT_EQ(rcds[2].Folder, tree_.root() + "/");
  EXPECT_EQ(rcds[2].Size, 7);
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
  ASSERT_EQ(::link(P("a/file").c_str(), P("a/hardlink").c_str()), 0);
  tree_.Write("c/alone", Bytes(40000, 4));
  ASSERT_EQ(::link(P("c/alone").c_str(), P("c/alone-link").c_str()), 0);
  // Three rows reach a/file: the whole tree, folder a, and a/ spelled with a trailing slash.
  ASSERT_EQ(RunToEnd(run_, {Row(tree_.root()), Row(P("a")), Row(P("a") + "/")}),
            DriverEvent::kCompleted);
  GroupMap got = Groups(run_);
  ASSERT_EQ(got.size(), 1u);
  const std::set<PathString>& group = got.begin()->second;
  EXPECT_EQ(group.size(), 2u);
  EXPECT_EQ(group.count(P("b/copy")), 1u);
  EXPECT_EQ(run_.ResultRcds().size(), 2u);
  // The inode behind a/file and a/hardlink was opened for one quick CRC and one full CRC.
  EXPECT_EQ(fs_.opens[P("a/file")] + fs_.opens[P("a/hardlink")], 2);
}

TEST_F(GroupingTest, UnreadFilesNeverJoin) {
  const std::string content = Bytes(30000, 9);
  for (const char* name : {"ok1", "ok2", "locked", "breaks", "late"}) tree_.Write(name, content);
  fs_.unopenable.insert(P("locked"));
  fs_.bad_ranges[P("breaks")] = {15000, 15001};  // head and tail read, the full read fails
  // Every CRC of every file is forced equal, so only the read state can keep files apart.
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 42u; }});
  GroupMap want = {{1, {P("late"), P("ok1"), P("ok2")}}};
  EXPECT_EQ(Run(), want);
  EXPECT_EQ(Run({false, true, true}), want);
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
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 7u; }});

  GroupMap confirmed = {{1, {P("w1"), P("w2")}}, {2, {P("x1"), P("x2")}}, {3, {P("y1"), P("y2")}}};
  EXPECT_EQ(Run({false, true, true}), confirmed);
  EXPECT_EQ(run_.ExtraFiles(), 3);

  // Without byte comparison, equal size and CRC are enough: the collision is believed.
  GroupMap believed = {{1, {P("w1"), P("w2")}}, {2, {P("x1"), P("x2"), P("y1"), P("y2"), P("z")}}};
  EXPECT_EQ(Run({false, true, false}), believed);
}

TEST_F(GroupingTest, RunOfThreeWhereOnlyTheFirstTwoAreEqual) {
  const std::string a = Bytes(20000, 5);
  tree_.Write("1", a);
  tree_.Write("2", a);
  tree_.Write("3", Bytes(20000, 6));
  run_.SetTestSeams({[](const PathString&, std::uint32_t) { return 9u; }});
  EXPECT_EQ(Run({false, true, true}), (GroupMap{{1, {P("1"), P("2")}}}));
  EXPECT_EQ(run_.DupFiles(), 2);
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
  EXPECT_EQ(run_.ExtraFiles(), 19998);
}

TEST_F(GroupingTest, ProgressTextKeepsLastSizeWithCandidates) {
  tree_.Write("p1", std::string(2000, 'p'));
  tree_.Write("p2", std::string(2000, 'p'));
  tree_.Write("q1", Bytes(3000, 1));
  tree_.Write("q2", Bytes(3000, 2));
  Run();
  ProgressValues p = run_.Progress();
  EXPECT_EQ(p.TotalToCheck, 4);
  EXPECT_EQ(p.DoneCount, 4);
  EXPECT_EQ(p.ProgressText, "Searching of Files 4 in 4 of size 1.95KB (100.0%)");
}

}  // namespace
}  // namespace twinsift::engine
