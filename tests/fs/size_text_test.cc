#include "fs/size_text.h"

#include <gtest/gtest.h>

#include "fs/block_equal.h"

namespace twinsift::fs {
namespace {

const NumberLocale kGerman{",", "."};

TEST(SizeTextTest, PicksUnitByWholeUnits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "N"},
      {1023, "N"},
      {1024, "1,00 KB"},
      {1536, "1,50 KB"},
      {1048575, "1024,00 KB"},
      {1048576, "1,00 MB"},
      {1073741823, "1024,00 MB"},
      {1073741824, "1,00 GB"},
      {5LL * 1099511627776, "5120,00 GB"},
      {-5000, "N"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, kGerman), c.text) << c.bytes;
  EXPECT_EQ(SizeText(1536, NumberLocale{}), "1.50 KB");
}

TEST(SizeTextTest, ProgressTextDividesAtLeastOnce) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {512, "0.50KB"},           {1048575, "1024.00KB"},  // 1023.999... shows rounded
      {1048576, "1.00MB"},       {1073741824, "1.00GB"},
      {1099511627776, "1.00TB"}, {1125899906842624, "1.00"},  // past TB there is no unit
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressSizeText(c.bytes, NumberLocale{}), c.text);
  EXPECT_EQ(ProgressSizeText(512, kGerman), "0,50KB");
}

TEST(SizeTextTest, GroupsThousands) {
  EXPECT_EQ(FormatGrouped(0, NumberLocale{}), "0");
  EXPECT_EQ(FormatGrouped(999, NumberLocale{}), "999");
  EXPECT_EQ(FormatGrouped(1000, NumberLocale{}), "1,000");
  EXPECT_EQ(FormatGrouped(1234567, kGerman), "1.234.567");
  EXPECT_EQ(FormatGrouped(-1234567, NumberLocale{}), "-1,234,567");
}

TEST(BlockEqualTest, FindsADifferenceAtAnyPosition) {
  std::string a(200, 'x');
  EXPECT_TRUE(BlockEqual(a.data(), a.data(), 0));
  EXPECT_TRUE(BlockEqual(a.data(), "different", -3));
  for (std::size_t n : {1u, 7u, 31u, 32u, 33u, 200u}) {
    for (std::size_t at = 0; at < n; ++at) {
      std::string b = a;
      b[at] = 'y';
      EXPECT_FALSE(BlockEqual(a.data(), b.data(), static_cast<std::int64_t>(n))) << n << "@" << at;
      // A difference past n does not count.
      EXPECT_TRUE(BlockEqual(a.data(), b.data(), static_cast<std::int64_t>(at)));
    }
  }
}

}  // namespace
}  // namespace twinsift::fs
