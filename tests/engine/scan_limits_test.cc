#include "engine/scan_limits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <ctime>
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

TEST(SizeLimit, ReadsRowTexts) {
  struct Case {
    const char* text;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {"(No Limit)", 0},
      {"100MB", 104857600},
      {"42KB", 43008},
      {"0KB", 0},
      {"-5KB", -5120},
      {"1GB", 1073741824},
      {"2147483647GB", 2305843008139952128},
      {"7XB", 7168},  // an unknown unit counts as KB
  };
  for (const Case& c : cases) {
    std::int64_t bytes = -1;
    std::string error;
    ASSERT_TRUE(SizeLimitFromText(c.text, &bytes, &error)) << c.text << ": " << error;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  for (const char* bad : {"KB", "abcKB", "1.5MB", "", "9223372036854775807GB", "12"}) {
    std::int64_t bytes = 0;
    std::string error;
    EXPECT_FALSE(SizeLimitFromText(bad, &bytes, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// Dates are read in Berlin time, which has a daylight-saving change on 2024-03-31.
class DateLimits : public ::testing::Test {
 protected:
  static std::optional<CivilDate> ReadDate(std::string_view text) {
    int y, m, d;
    if (std::sscanf(std::string(text).c_str(), "%d-%d-%d", &y, &m, &d) != 3) return std::nullopt;
    return CivilDate{y, m, d};
  }
  static platform::FileTime Utc(int y, int mo, int d, int h) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    return {static_cast<std::int64_t>(::timegm(&t)), 0};
  }

  testing::ScopedTimeZone berlin_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(DateLimits, RowConvertsToExactLocalMidnights) {
  CriteriaRow row;
  row.Folder = "/data";
  row.FromDate = "2024-03-31";
  row.ToDate = "2024-03-31";
  RunRow out;
  std::string error;
  ASSERT_TRUE(ConvertRow(row, ReadDate, &out, &error));
  EXPECT_EQ(out.Folder, "/data");
  EXPECT_TRUE(out.SubFolders);
  EXPECT_EQ(out.Limits.Mask, "*.*");
  // From: local midnight, 23:00 UTC the day before.
  EXPECT_EQ(out.Limits.ModifiedFrom, Utc(2024, 3, 30, 23));
  // Before: the next local midnight, which is already summer time (22:00 UTC), not 24 h later.
  EXPECT_EQ(out.Limits.ModifiedBefore, Utc(2024, 3, 31, 22));
}

TEST_F(DateLimits, RefusesReversedDropsUnreadableDates) {
  struct Case {
    const char* from;
    const char* to;
    bool converts;
    bool limited;
  };
  const Case cases[] = {
      {"2024-05-02", "2024-05-01", false, false},  // reversed: refused, never searched unlimited
      {"2024-05-01", "2024-05-02", true, true},   {"2024-05-01", "2024-05-01", true, true},
      {"2024-05-01", "(No Limit)", true, true},  // one side only
      {"garbage", "2024-05-02", true, false},    // no longer reads back
      {"(No Limit)", "(No Limit)", true, false},
  };
  for (const Case& c : cases) {
    CriteriaRow row;
    row.Folder = "/x";
    row.FromDate = c.from;
    row.ToDate = c.to;
    RunRow out;
    std::string error;
    ASSERT_EQ(ConvertRow(row, ReadDate, &out, &error), c.converts) << c.from << " .. " << c.to;
    if (!c.converts) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    const bool limited = out.Limits.ModifiedFrom || out.Limits.ModifiedBefore;
    EXPECT_EQ(limited, c.limited) << c.from << " .. " << c.to;
  }
}

TEST(RowConversion, ReadsFlagsAndRefusesBadSizes) {
  CriteriaRow row;
  row.Folder = "/x";
  row.SubFolders = "No";
  row.MinSize = "100MB";
  row.MaxSize = "(No Limit)";
  RunRow out;
  std::string error;
  auto no_dates = [](std::string_view) { return std::optional<CivilDate>(); };
  ASSERT_TRUE(ConvertRow(row, no_dates, &out, &error));
  EXPECT_FALSE(out.SubFolders);
  EXPECT_EQ(out.Limits.MinSize, 104857600);
  EXPECT_EQ(out.Limits.MaxSize, 0);
  row.SubFolders = "yes";  // only the exact text selects sub-folders
  ASSERT_TRUE(ConvertRow(row, no_dates, &out, &error));
  EXPECT_FALSE(out.SubFolders);
  row.MaxSize = "lotsKB";
  EXPECT_FALSE(ConvertRow(row, no_dates, &out, &error));
  // Crossed limits are refused; a lone limit, or equal ones, are not.
  const struct {
    const char* min;
    const char* max;
    bool converts;
  } limits[] = {
      {"2MB", "1MB", false},
      {"1025KB", "1MB", false},
      {"1024KB", "1MB", true},
      {"2MB", "(No Limit)", true},
  };
  for (const auto& c : limits) {
    row.MinSize = c.min;
    row.MaxSize = c.max;
    error.clear();
    EXPECT_EQ(ConvertRow(row, no_dates, &out, &error), c.converts) << c.min << " .. " << c.max;
    EXPECT_EQ(error.empty(), c.converts);
  }
}

}  // namespace
}  // namespace twinsift::engine
