/*
 * Checks that a ResultFiles container gives back the records it was given, whether built from a
 * vector, grown with push_back or filled by a GroupBuilder from a FileTable. The tests keep a
 * plain vector of DuplicateFile as a model, make each change to both, and compare them field by
 * field through ExpectSame. EdgeRecords supplies the values most likely to be damaged by packing,
 * and its positions matter because tests address records by index. The last test follows the order
 * of a search: fill the table, group candidates, discard the table's entries, then read the
 * result.
 */
#include "engine/result_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/file_table.h"
#include "engine/stages.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::P;

// The checks are EXPECT rather than ASSERT, so one run reports every differing field of a record,
// and the trace says which record it was. A field added to DuplicateFile needs a line here, or its
// loss goes unnoticed.
void ExpectSame(const DuplicateFile& got, const DuplicateFile& want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.group, want.group);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.folder, want.folder);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.extension, want.extension);
  EXPECT_EQ(got.modified, want.modified);
  EXPECT_EQ(got.changed, want.changed);
  EXPECT_EQ(got.id, want.id);
  EXPECT_EQ(got.links, want.links);
  EXPECT_EQ(got.reference, want.reference);
  EXPECT_EQ(got.in_trash, want.in_trash);
  EXPECT_EQ(got.shares_data, want.shares_data);
}

// The id follows from the size, so size 10 gives {2049, 70} and records of equal size share an id
// unless a test sets another. The cast comes before the multiplication because the largest size
// times 7 would overflow a signed integer, while unsigned arithmetic wraps.
DuplicateFile File(std::int64_t group, const char* folder, const char* name, std::int64_t size) {
  DuplicateFile f;
  f.group = group;
  f.folder = P(folder);
  f.name = P(name);
  f.extension = PathString(ExtensionOfName(f.name));
  f.size = size;
  f.modified = {1700000000, 5};
  f.id = {2049, static_cast<std::uint64_t>(size) * 7};
  return f;
}

// Records at the edges of what each packed field holds.
std::vector<DuplicateFile> EdgeRecords() {
  std::vector<DuplicateFile> files;
  files.push_back(File(1, "/a/", "plain.txt", 10));
  DuplicateFile f = File(1, "/b/", ".hidden", 10);
  f.changed = platform::FileTime{1700000001, 999'999'999};
  // 65534 here and 65535 in the next record stand on either side of the largest 16-bit value, and
  // the later 1 << 40 needs more than 32 bits.
  f.links = 65534;
  f.reference = true;
  files.push_back(f);
  f = File(1, "/a/", "many.links.tar.gz", 10);
  f.links = 65535;
  f.in_trash = true;
  f.shares_data = true;
  // This record shares the folder /a/ with record 0, whose device is 2049, so one folder must be
  // able to hold files of two devices.
  f.id.dev = ~std::uint64_t{0};
  files.push_back(f);
  f = File(std::numeric_limits<std::int64_t>::max(), "/c/", "no_dot", 1);
  f.links = std::uint64_t{1} << 40;
  f.modified = {std::numeric_limits<std::int64_t>::min(), 0};
  f.changed = platform::FileTime{std::numeric_limits<std::int64_t>::max(), 999'999'999};
  files.push_back(f);
  // 255 characters is the longest name that must be kept; RefusesWhatItCannotKeep shows 256 being
  // refused.
  f = File(std::numeric_limits<std::int64_t>::max(), "/c/", std::string(255, 'n').c_str(),
           std::numeric_limits<std::int64_t>::max());
  f.links = 0;
  files.push_back(f);
  return files;
}

TEST(ResultFilesTest, EveryFieldComesBackAsGiven) {
  const std::vector<DuplicateFile> files = EdgeRecords();
  const ResultFiles result(files);
  ASSERT_EQ(result.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    ExpectSame(result[i], files[i], "record " + std::to_string(i));
    // Path and Extension are read on their own as well, since they must agree with the whole
    // record that operator[] returns.
    EXPECT_EQ(result.Path(i), files[i].Path());
    EXPECT_EQ(PathString(result.Extension(i)), files[i].extension);
  }
  std::size_t i = 0;
  for (const DuplicateFile& f : result) ExpectSame(f, files[i++], "iterated");
  // Without this count, an iteration that ended early would pass, having compared only the records
  // it reached.
  EXPECT_EQ(i, files.size());

  // A copy is a result of its own.
  ResultFiles copy = result;
  // Record 2 is the one with 65535 links, so the change to the copy also covers a count at the
  // 16-bit edge.
  copy.Rename(0, P("other"));
  copy.SetLinks(2, 3);
  ExpectSame(result[0], files[0], "original after the copy changed");
  EXPECT_EQ(result.Links(2), 65535u);
  EXPECT_EQ(copy.Links(2), 3u);
}

TEST(ResultFilesTest, RefusesWhatItCannotKeep) {
  ResultFiles result;
  DuplicateFile f = File(1, "/a/", "x", 1);
  // One past the largest valid nanosecond value, 999'999'999; the next case tries the other side
  // of the range with -1.
  f.modified.nanoseconds = 1'000'000'000;
  EXPECT_THROW(result.push_back(f), std::out_of_range);
  f = File(1, "/a/", "x", 1);
  f.changed = platform::FileTime{0, -1};
  EXPECT_THROW(result.push_back(f), std::out_of_range);
  f = File(1, "/a/", std::string(256, 'n').c_str(), 1);
  EXPECT_THROW(result.push_back(f), std::length_error);
  // A refused record must leave nothing behind, so the container is still empty after three
  // throws.
  EXPECT_TRUE(result.empty());
}

TEST(ResultFilesTest, ChangesReachOnlyTheirRecord) {
  std::vector<DuplicateFile> want = EdgeRecords();
  ResultFiles result(want);

  // No separate call sets the extension: it follows the new name, which is why the model changes
  // both fields.
  result.Rename(1, P("renamed.jpg"));
  want[1].name = P("renamed.jpg");
  want[1].extension = P(".jpg");
  result.MoveTo(2, P("/elsewhere/"));  // its many links, device and flags go with it
  want[2].folder = P("/elsewhere/");
  result.SetId(0, {77, 78});  // the folder stays; the other file of /a/ keeps its device
  want[0].id = {77, 78};
  result.SetModified(3, {5, 6});
  want[3].modified = {5, 6};
  // Record 3 loses a change time it had, and record 0 below gains one it lacked, so both
  // directions are covered.
  result.SetChanged(3, std::nullopt);
  want[3].changed = std::nullopt;
  result.SetChanged(0, platform::FileTime{9, 10});
  want[0].changed = platform::FileTime{9, 10};
  result.SetSharesData(2, false);
  want[2].shares_data = false;
  result.SetSharesData(4, true);
  want[4].shares_data = true;
  // Record 4 goes from 0 links to 1048576, beyond 16 bits, and record 3 then drops from 1 << 40 to
  // 2.
  result.SetLinks(4, 1u << 20);
  want[4].links = 1u << 20;
  result.SetLinks(3, 2);
  want[3].links = 2;
  for (std::size_t i = 0; i < want.size(); ++i) {
    ExpectSame(result[i], want[i], "changed record " + std::to_string(i));
  }

  // Dropping records keeps the rest in order, with the counts kept beside them.
  result.KeepOnly({false, true, false, true, true});
  ASSERT_EQ(result.size(), 3u);
  ExpectSame(result[0], want[1], "kept 1");
  ExpectSame(result[1], want[3], "kept 3");
  // Old record 4 now sits at index 2 and must still have its 1048576 links, so a large count has
  // to move along with its record.
  ExpectSame(result[2], want[4], "kept 4");
  result.KeepOnly({true});  // past its end nothing is kept
  ASSERT_EQ(result.size(), 1u);
  ExpectSame(result[0], want[1], "kept again");
}

// The search's way: files of a file table, whose folders and names the result takes over.
class ResultFromTableTest : public ::testing::TestWithParam<bool> {};

TEST_P(ResultFromTableTest, TakesTheTablesFoldersAndNamesOver) {
  const bool most_names_lone = GetParam();
  FileTable table;
  const std::uint32_t a = table.AddFolder(P("/t/a/"));
  const std::uint32_t unused = table.AddFolder(P("/t/unused/"));
  const std::uint32_t ref = table.AddFolder(P("/t/ref/"), true);
  const std::uint32_t trash = table.AddFolder(P("/t/trash/"), false, true);
  const platform::FileTime changed{1700000000, 1};
  table.Add(a, P("one.txt"), 5, {1, 10}, {100, 1}, changed);
  table.Add(ref, P("one.txt"), 5, {1, 11}, {100, 2}, changed);
  table.Add(trash, P("two"), 5, {2, 12}, {100, 3}, changed);
  // Files without a twin: their names stay behind in the table unless few are.
  const int lone = most_names_lone ? 50 : 1;
  for (int i = 0; i < lone; ++i) {
    // Sizes start at 6 and grow by one, so none equals another or the 5 of the three files above.
    table.Add(unused, P(("lone-file-" + std::to_string(i)).c_str()), 6 + i, {1, 100u + i},
              {100, 0});
  }
  std::vector<CandidateFile> files;
  for (std::size_t i = 0; i < 3; ++i) files.push_back(CandidateOf(table, table.Entries()[i]));
  files[2].links = 70000;
  files[0].reference = true;  // another name of it lies under a reference row

  GroupBuilder groups(table);
  // The second argument holds indexes into files, in the order the rows should appear: the file
  // under /t/ref/ first, then the one under /t/a/. Index 0 is used again in group 2, so one file
  // yields two records.
  groups.Add(files, {1, 0});
  groups.Add(files, {2, 0});
  // Dropping the entries before the result is read shows that the result does not depend on them,
  // while FileCount still reports 4 or 53 files.
  table.DiscardEntriesBefore(table.FileCount());
  SearchResult& result = groups.Result();
  EXPECT_EQ(table.FileCount(), static_cast<std::size_t>(3 + lone));  // still counted

  std::vector<DuplicateFile> want = {File(1, "/t/ref/", "one.txt", 5),
                                     File(1, "/t/a/", "one.txt", 5), File(2, "/t/trash/", "two", 5),
                                     File(2, "/t/a/", "one.txt", 5)};
  // These replace the ids that File derives from the size, which would be {2049, 35} for all four
  // rows.
  const platform::FileId ids[] = {{1, 11}, {1, 10}, {2, 12}, {1, 10}};
  const platform::FileTime modified[] = {{100, 2}, {100, 1}, {100, 3}, {100, 1}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    want[i].id = ids[i];
    want[i].modified = modified[i];
    want[i].changed = changed;
  }
  want[0].reference = true;
  // Both rows come from files[0], whose candidate was marked by hand; the folder /t/a/ itself is
  // no reference folder.
  want[1].reference = want[3].reference = true;
  want[2].in_trash = true;
  want[2].links = 70000;
  ASSERT_EQ(result.files.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ExpectSame(result.files[i], want[i], "record " + std::to_string(i));
  }
  // What is added after the take-over finds the folders it already has.
  result.files.push_back(File(3, "/t/a/", "late", 9));
  result.files.MoveTo(0, P("/t/trash/"));
  EXPECT_EQ(result.files.Path(4), P("/t/a/late"));
  EXPECT_EQ(result.files.Path(0), P("/t/trash/one.txt"));
  // The mark belongs to the record and survives a move into a folder that was not added as a
  // reference.
  EXPECT_TRUE(result.files.Reference(0));
  EXPECT_EQ(result.files.Path(1), P("/t/a/one.txt"));
}

// Bool runs the test with one lone name and with fifty, against three names that are in use.
INSTANTIATE_TEST_SUITE_P(LoneNames, ResultFromTableTest, ::testing::Bool());

}  // namespace
}  // namespace twinsift::engine
