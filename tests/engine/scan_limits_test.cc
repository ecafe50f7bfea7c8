/*
 * Checks how a row of search criteria becomes the limits a scan applies, and how date text is
 * parsed. RowProblem judges a row first, and the tests call LimitsOf just for rows without a
 * problem. Dates are inclusive local days in the row but become a half-open range of instants,
 * from the first midnight up to, not including, the midnight after the last day. The date tests
 * therefore fix the time zone, while the table of rows checks only whether a date limit is
 * present.
 */
#include "engine/scan_limits.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "fs/path_utils.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

// Days are local: Berlin time has a daylight-saving change on 2024-03-31.
class DateLimits : public ::testing::Test {
 protected:
  // Builds the expected instant from UTC fields, independent of the zone under test. struct tm
  // counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  static platform::FileTime Utc(int y, int mo, int d, int h) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    return {static_cast<std::int64_t>(fs::SecondsOfUtcFields(&t)), 0};
  }

  // As a fixture member it is in force before each test body runs. The sign in a POSIX zone is
  // reversed, so CET-1 is one hour ahead of UTC; summer time runs from the last Sunday of March to
  // the last Sunday of October.
  testing::ScopedTimeZone berlin_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

// Windows's C library reads no summer-time rules in TZ, so the zone of this case cannot be set.
#ifndef _WIN32
TEST_F(DateLimits, DaysBecomeExactLocalMidnights) {
  CriteriaRow row;
  row.folder = "/data";
  row.from_date = CivilDate{2024, 3, 31};
  row.to_date = CivilDate{2024, 3, 31};
  const ScanLimits limits = LimitsOf(row);
  EXPECT_EQ(limits.Mask, "*.*");
  // From: local midnight, 23:00 UTC the day before.
  EXPECT_EQ(limits.ModifiedFrom, Utc(2024, 3, 30, 23));
  // Before: the next local midnight, which is already summer time (22:00 UTC), not 24 h later.
  EXPECT_EQ(limits.ModifiedBefore, Utc(2024, 3, 31, 22));
  // The last day of a month and of a year roll over.
  row.to_date = CivilDate{2024, 12, 31};
  // The day after 31 December is 1 January 2025, whose midnight in winter time is 23:00 UTC on the
  // 31st.
  EXPECT_EQ(LimitsOf(row).ModifiedBefore, Utc(2024, 12, 31, 23));
}
#endif

TEST(CriteriaRowTest, ProblemsAndLimits) {
  constexpr std::int64_t kMB = 1 << 20;
  struct Case {
    const char* name;
    // An empty optional and a value of 0 or below both mean no limit. That is why a minimum of 5
    // with a maximum of 0 is no crossed pair, and a minimum of -5 comes out as 0.
    std::optional<std::int64_t> min, max;
    std::optional<CivilDate> from, to;
    const char* problem;  // nullptr: the row searches
    std::int64_t min_limit, max_limit;
  };
  const CivilDate may1{2024, 5, 1}, may2{2024, 5, 2};
  const Case cases[] = {
      {"no limits", {}, {}, {}, {}, nullptr, 0, 0},
      {"crossed sizes", 2 * kMB, kMB, {}, {}, "the minimum size is larger than the maximum", 0, 0},
      {"one byte over", kMB + 1, kMB, {}, {}, "the minimum size is larger than the maximum", 0, 0},
      {"equal sizes", kMB, kMB, {}, {}, nullptr, kMB, kMB},
      {"lower only", 2 * kMB, {}, {}, {}, nullptr, 2 * kMB, 0},
      {"0 and below limit nothing", -5, 0, {}, {}, nullptr, 0, 0},
      {"a lower limit over an upper 0", 5, 0, {}, {}, nullptr, 5, 0},
      {"reversed dates", {}, {}, may2, may1, "the date range ends before it starts", 0, 0},
      {"one day", {}, {}, may1, may1, nullptr, 0, 0},
      {"from only", {}, {}, may1, {}, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    CriteriaRow row;
    row.folder = "/x";
    row.min_size = c.min;
    row.max_size = c.max;
    row.from_date = c.from;
    row.to_date = c.to;
    const std::optional<std::string> problem = RowProblem(row);
    EXPECT_EQ(problem.value_or(""), c.problem ? c.problem : "") << c.name;
    // The limit columns of a row with a problem are placeholders, so they are not compared.
    if (problem) continue;
    const ScanLimits limits = LimitsOf(row);
    EXPECT_EQ(limits.MinSize, c.min_limit) << c.name;
    EXPECT_EQ(limits.MaxSize, c.max_limit) << c.name;
    // Presence is all that is checked here because the instants depend on the zone of the machine;
    // DateLimits checks the values.
    EXPECT_EQ(limits.ModifiedFrom.has_value(), c.from.has_value()) << c.name;
    EXPECT_EQ(limits.ModifiedBefore.has_value(), c.to.has_value()) << c.name;
  }
}

TEST(ParseIsoDateTest, CalendarDays) {
  struct Case {
    const char* text;
    std::optional<CivilDate> date;
  };
  // Several refused texts, such as "2024--1-01" and "+024-01-01", are ten characters long like a
  // valid date, so a length check or a number parser that accepts signs would let them through.
  const Case cases[] = {
      {"2024-02-29", CivilDate{2024, 2, 29}},
      {"2000-02-29", CivilDate{2000, 2, 29}},  // divisible by 400: leap
      {"1904-02-29", CivilDate{1904, 2, 29}},
      {"2023-02-28", CivilDate{2023, 2, 28}},
      {"2023-12-31", CivilDate{2023, 12, 31}},
      {"2023-04-30", CivilDate{2023, 4, 30}},
      {"1600-12-31", CivilDate{1600, 12, 31}},
      {"0001-01-01", CivilDate{1, 1, 1}},
      {"9999-12-31", CivilDate{9999, 12, 31}},
      {"0000-01-01", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},  // divisible by 100 but not 400: common year
      {"2100-02-29", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"2024-01-00", std::nullopt},
      {"2024-01-32", std::nullopt},
      {"2024-1-01", std::nullopt},
      {"2024-01-1", std::nullopt},
      {"24-01-01", std::nullopt},
      {"2024/01/01", std::nullopt},
      {"2024-01-01x", std::nullopt},
      {"2024-01-0x", std::nullopt},
      {"2024--1-01", std::nullopt},
      {"2024-+1-01", std::nullopt},
      {"+024-01-01", std::nullopt},
      {" 2024-01-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // The quotes make the empty text and the one with a leading space visible in a failure
    // message.
    EXPECT_EQ(ParseIsoDate(c.text), c.date) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace twinsift::engine
