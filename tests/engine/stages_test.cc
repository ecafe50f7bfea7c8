// The stages of a search alone, on small tables made by hand: which files each one keeps, in
// which order, and what it tells of the ones it gives up on.
#include "engine/stages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/path_text.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::P;

// A table of files named by their sizes' letters, in one folder, ordered by size.
struct Listed {
  std::string name;
  std::int64_t size;
  // Every entry gets device 1 in TableOf, so this number alone decides whether two entries are the
  // same file on disk.
  std::uint64_t ino;
};
FileTable TableOf(const std::vector<Listed>& files, bool reference_folder = false) {
  FileTable table;
  const std::uint32_t folder = table.AddFolder(P("/d/"), reference_folder);
  for (const Listed& f : files) table.Add(folder, P(f.name), f.size, {1, f.ino}, {100, 0});
  // The tests list their files with sizes mixed. Without this sort, files of one size would not
  // lie side by side for SizeGroups to hand out as one run.
  SortBySize(table);
  return table;
}

// Keeps the order of the files, so a comparison with its result checks the sorting as well as
// which files are there.
std::vector<std::string> Names(const std::vector<CandidateFile>& files) {
  std::vector<std::string> names;
  for (const CandidateFile& f : files) names.push_back(platform::PathText(f.path));
  return names;
}

TEST(StagesTest, SizeGroupsWalkEachSizeOnceAndSkipEmptyFiles) {
  FileTable table = TableOf({{"e1", 0, 1},
                             {"e2", 0, 2},
                             {"b1", 9, 3},
                             {"a1", 5, 4},
                             {"lone", 7, 5},
                             {"b2", 9, 6},
                             {"a2", 5, 7},
                             {"b3", 9, 8}});
  SizeGroups walk(table);
  EXPECT_EQ(walk.Total(), 6);  // the empty files are never walked
  // The two files of size 5 and the three of size 9. The one of size 7 counts in Total() but has
  // no twin, so it is no candidate.
  EXPECT_EQ(walk.CandidateFiles(), 5u);
  EXPECT_EQ(walk.CandidateBytes(), 2 * 5 + 3 * 9);
  std::vector<std::pair<std::int64_t, std::size_t>> runs;
  std::vector<std::int64_t> passed;
  while (!walk.Done()) {
    const SizeRun run = walk.Next();
    runs.emplace_back(run.size, run.Count());
    // Read after Next(), so it already includes the run just handed out: 2, then 2 + 1 = 3, then 3
    // + 3 = 6, which equals Total().
    passed.push_back(walk.Passed());
    for (const CandidateFile& f : CandidatesOf(table, run)) EXPECT_EQ(f.size, run.size);
  }
  // The walk hands out the run of a single file too, so a caller has to check Count() before
  // treating a run as candidates.
  EXPECT_EQ(runs, (std::vector<std::pair<std::int64_t, std::size_t>>{{5, 2}, {7, 1}, {9, 3}}));
  EXPECT_EQ(passed, (std::vector<std::int64_t>{2, 3, 6}));
}

TEST(StagesTest, SizeGroupsOfATableWithoutFilesWorthReading) {
  // No files, one empty file, and one file with nothing of its size: none of them can hold a
  // duplicate.
  for (const std::vector<Listed>& files : {std::vector<Listed>{}, std::vector<Listed>{{"e", 0, 1}},
                                           std::vector<Listed>{{"x", 3, 1}}}) {
    FileTable table = TableOf(files);
    SizeGroups walk(table);
    EXPECT_EQ(walk.CandidateFiles(), 0u);
    // Counts runs of two or more files; the table with the single file "x" may still yield a run
    // of one.
    std::size_t runs = 0;
    while (!walk.Done()) runs += walk.Next().Count() >= 2;
    EXPECT_EQ(runs, 0u);
  }
}

// Names of one file are read once: the first in path order, which is a reference file when any
// of its names is.
TEST(StagesTest, MarkRepeatsKeepsTheFirstNameOfEachFile) {
  std::vector<CandidateFile> files(4);
  const char* names[] = {"/d/c", "/d/a", "/d/b", "/r/z"};
  // Two files with two names each: /d/c and /d/b share inode 7, /d/a and /r/z share inode 9.
  const std::uint64_t inodes[] = {7, 9, 7, 9};
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].path = P(names[i]);
    files[i].id = {1, inodes[i]};
    files[i].reference = i == 3;
  }
  // Sorts the vector in place as well as setting the flags, so the expectations below follow path
  // order, not the order of names[].
  MarkRepeats(files);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"/d/a", "/d/b", "/d/c", "/r/z"}));
  std::vector<bool> repeats, references;
  for (const CandidateFile& f : files) {
    repeats.push_back(f.repeat);
    references.push_back(f.reference);
  }
  // /d/c repeats /d/b and /r/z repeats /d/a; the first name of each pair stays unmarked and is the
  // one to read.
  EXPECT_EQ(repeats, (std::vector<bool>{false, false, true, true}));
  // /d/a was not set as a reference file above. It takes that from /r/z, its other name, so the
  // name that is read carries the protection.
  EXPECT_EQ(references, (std::vector<bool>{true, false, false, true}));
}

// A quick CRC shared only with files that could not be read gives no match; files keep path
// order within their CRC.
TEST(StagesTest, QuickMatchesKeepReadFilesThatShareACrc) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, std::uint32_t, bool>> files;  // path, crc, read
    // Expected in output order: by CRC first, so in the first case the pair with 3 (/b, /d) comes
    // before the pair with 9 (/a, /c).
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"two pairs, crc order",
       {{"/a", 9, true}, {"/b", 3, true}, {"/c", 9, true}, {"/d", 3, true}},
       {"/b", "/d", "/a", "/c"}},
      {"collision with an unread file", {{"/a", 5, true}, {"/b", 5, false}, {"/c", 6, true}}, {}},
      {"three share, one unread",
       {{"/a", 5, true}, {"/b", 5, false}, {"/c", 5, true}},
       {"/a", "/c"}},
      {"all differ", {{"/a", 1, true}, {"/b", 2, true}}, {}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CandidateFile> files;
    for (const auto& [path, crc, read] : c.files) {
      CandidateFile f;
      f.path = P(path);
      f.crc = crc;
      f.read = read;
      files.push_back(f);
    }
    EXPECT_EQ(Names(QuickMatches(std::move(files))), c.kept);
  }
}

// Files form a run when both crc and hash agree: /1 shares its crc with /0 and /2, but its hash is
// 11, not 10.
TEST(StagesTest, SameChecksumRunsNeedBothValues) {
  std::vector<CandidateFile> files(5);
  const std::uint32_t crcs[] = {1, 1, 1, 2, 2};
  const std::uint64_t hashes[] = {10, 11, 10, 20, 20};
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].path = P("/" + std::to_string(i));
    files[i].crc = crcs[i];
    files[i].hash = Hash128{hashes[i], 0};
  }
  // Reorders files, and the runs index that new order, so files must not be sorted again before
  // the runs are used.
  const auto runs = SameChecksumRuns(files);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"/0", "/2", "/1", "/3", "/4"}));
  // Each pair is a first index and one past the last. /1 sits at index 2 between the two runs and
  // belongs to neither.
  EXPECT_EQ(runs, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {3, 5}}));
}

// Byte comparison with contents made up: files with the same letter are equal. Failures are
// told and the failed file joins no class; a failed model takes no other file with it.
TEST(StagesTest, ByteSplitFormsClassesOfEqualBytes) {
  struct Case {
    const char* name;
    std::string contents;  // one letter per file, all in one run; '!' cannot be read
    std::vector<std::vector<std::size_t>> classes;
    std::vector<std::size_t> told;
  };
  const std::vector<Case> cases = {
      {"all equal", "aaa", {{0, 1, 2}}, {}},
      {"two classes interleaved", "abab", {{0, 2}, {1, 3}}, {}},
      {"one apart", "aab", {{0, 1}}, {}},
      {"an unreadable other", "a!a", {{0, 2}}, {1}},
      {"an unreadable model", "!aa", {{1, 2}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CandidateFile> files(c.contents.size());
    for (std::size_t i = 0; i < files.size(); ++i) files[i].path = P(std::string(1, c.contents[i]));
    // Keyed by address: the callbacks find a file's letter through its place in this vector, so
    // files must not be resized or copied while ByteSplit runs.
    std::map<const CandidateFile*, std::size_t> index;
    for (std::size_t i = 0; i < files.size(); ++i) index[&files[i]] = i;
    int compared = 0;
    // Writes to results[k] without resizing, so it relies on ByteSplit passing one result slot per
    // pair.
    const ComparePairs compare = [&](const std::vector<ComparePair>& pairs,
                                     std::vector<CompareResult>& results) {
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        ++compared;
        const char a = c.contents[index[pairs[k].model]], b = c.contents[index[pairs[k].other]];
        // The model is looked at first, so a pair in which both files are unreadable would count
        // as a failure of the model.
        if (a == '!') {
          results[k] = {CompareOutcome::kFirstFailed, NotCheckedReason::kReadError, 5};
        } else if (b == '!') {
          results[k] = {CompareOutcome::kSecondFailed, NotCheckedReason::kReadError, 5};
        } else {
          results[k] = {a == b ? CompareOutcome::kEqual : CompareOutcome::kDifferent, {}, 0};
        }
      }
    };
    std::vector<std::size_t> told;
    const ReportNotChecked report = [&](const CandidateFile& f, NotCheckedReason reason,
                                        int error) {
      // The reason and error code made up in compare must reach the report unchanged.
      EXPECT_EQ(reason, NotCheckedReason::kReadError);
      EXPECT_EQ(error, 5);
      told.push_back(index[&f]);
    };
    std::vector<std::vector<std::size_t>> classes =
        ByteSplit(files, {{0, files.size()}}, compare, report);
    // In "!aa" the first file fails as the model, yet files 1 and 2 still have to be compared with
    // each other and end in one class.
    EXPECT_EQ(classes, c.classes);
    EXPECT_EQ(told, c.told);
    // Shows that the classes came from the callback and not from the same_bytes shortcut tested
    // below.
    EXPECT_GT(compared, 0);
  }
}

// Files read side by side and found equal then are not read again to be compared.
TEST(StagesTest, ByteSplitTrustsBytesAlreadyFoundEqual) {
  std::vector<CandidateFile> files(3);
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].path = P("/" + std::to_string(i));
    // One shared value marks all three as already found equal to each other.
    files[i].same_bytes = 4;
  }
  int compared = 0;
  const auto classes = ByteSplit(
      files, {{0, 3}},
      [&](const std::vector<ComparePair>& pairs, std::vector<CompareResult>&) {
        // Leaves the results alone, since no pair should arrive here; a call would show in the
        // count.
        compared += static_cast<int>(pairs.size());
      },
      [](const CandidateFile&, NotCheckedReason, int) { ADD_FAILURE(); });
  EXPECT_EQ(compared, 0);
  EXPECT_EQ(classes, (std::vector<std::vector<std::size_t>>{{0, 1, 2}}));
}

TEST(StagesTest, GroupBuilderNumbersGroupsAndCountsExtraCopies) {
  std::vector<CandidateFile> files(5);
  const char* names[] = {"/x/a.txt", "/x/b", "/y/c.jpg", "/y/d.jpg", "/y/e.jpg"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].path = P(names[i]);
    // One group of two 10-byte files and one of three 100-byte files, so a mix-up of the groups
    // shows in the byte sums.
    files[i].size = i < 2 ? 10 : 100;
    files[i].crc = i < 2 ? 1 : 2;
  }
  GroupBuilder groups;
  groups.Add(files, {0, 1});
  groups.Add(files, {2, 3, 4});
  const SearchResult& r = groups.Result();
  EXPECT_EQ(r.group_count, 2);
  EXPECT_EQ(r.duplicate_files, 5);
  EXPECT_EQ(r.duplicate_bytes, 2 * 10 + 3 * 100);
  // Each group keeps one copy, so the extras are (2 - 1) + (3 - 1) = 3 files, and 10 + 200 = 210
  // bytes.
  EXPECT_EQ(r.extra_files, 3);
  EXPECT_EQ(r.extra_bytes, 10 + 2 * 100);
  ASSERT_EQ(r.digests.size(), 2u);
  // Digests are indexed from 0 but groups are numbered from 1, so group 2 has its digest at index
  // 1.
  EXPECT_EQ(r.digests[1].crc, 2u);
  ASSERT_EQ(r.files.size(), 5u);
  EXPECT_EQ(r.files[2].group, 2);
  // The folder keeps its closing slash and the name its extension, so folder and name joined give
  // the full path again.
  EXPECT_EQ(r.files[2].folder, P("/y/"));
  EXPECT_EQ(r.files[2].name, P("c.jpg"));
  EXPECT_EQ(r.files[2].extension, P(".jpg"));
  // A name without a dot gives an empty extension; /x/b is the second file added.
  EXPECT_EQ(r.files[1].extension, P(""));
}

}  // namespace
}  // namespace twinsift::engine
