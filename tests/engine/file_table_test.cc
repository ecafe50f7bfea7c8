// Entries given back while a search compares must not take a live neighbour with them.
#include "engine/file_table.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/hash_cache.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

TEST(FileTableTest, EntriesGivenBackLeaveEveryLaterEntryWhole) {
  FileTable table;
  const std::uint32_t folder = table.AddFolder(testing::P("/data/"));
  constexpr std::size_t kFiles = 100000;  // some 5.6 MB: whole pages on every side of a cut
  for (std::size_t i = 0; i < kFiles; ++i) {
    const auto n = static_cast<std::int64_t>(i);
    table.Add(folder, testing::P("f" + std::to_string(i)), n + 1, {7, i + 1}, {n, 0}, {n, 0});
  }
  table.Trim();
  // Cuts inside a page, on a page's edge, and at both ends.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{73}, std::size_t{4096},
                          std::size_t{50001}, kFiles - 1, kFiles}) {
    SCOPED_TRACE(cut);
    table.DiscardEntriesBefore(cut);
    ASSERT_EQ(table.FileCount(), kFiles);
    for (std::size_t i = cut; i < kFiles; ++i) {
      const FileEntry& e = table.Entries()[i];
      ASSERT_EQ(e.size, static_cast<std::int64_t>(i) + 1) << i;
      ASSERT_EQ(e.id.ino, i + 1) << i;
      if (i % 997 == 0) {
        ASSERT_EQ(table.Path(e), testing::P("/data/f" + std::to_string(i)));
      }
    }
  }
}

// The table keeps a change time as one count of nanoseconds; a result gets it back as seconds
// and nanoseconds, before 1970 too, and none where it did not fit.
TEST(FileTableTest, AChangeTimeComesBackAsListed) {
  const platform::FileTime times[] = {
      {1'700'000'000, 123'456'789}, {0, 0}, {-1, 999'999'999}, {-5, 1}, {9'000'000'000, 5}};
  FileTable table;
  const std::uint32_t folder = table.AddFolder(testing::P("/data/"));
  for (const platform::FileTime& t : times) table.Add(folder, testing::P("f"), 1, {}, {}, t);
  for (std::size_t i = 0; i < std::size(times); ++i) {
    SCOPED_TRACE(i);
    const std::optional<platform::FileTime> back = TimeOfKey(table.Entries()[i].changed_ns);
    ASSERT_TRUE(back);  // the year 2255 too
    EXPECT_EQ(*back, times[i]);
  }
  table.Add(folder, testing::P("far"), 1, {}, {}, {std::int64_t{1} << 40, 0});
  EXPECT_FALSE(TimeOfKey(table.Entries()[std::size(times)].changed_ns));
}

}  // namespace
}  // namespace twinsift::engine
