#include "fs/size_text.h"

#include <gtest/gtest.h>

#include <limits>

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

// One reader for the window, the command line and the engine. The rows marked "disagreed" read
// differently before: "5XB" was 5 KB to the engine and refused by the command line, "2 mb" and
// "+7KB" were read by one and refused by the other, "1 2KB" was 12 KB to the command line.
TEST(ParseSizeTest, OneGrammarForEveryCaller) {
  constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024, kTB = kGB * 1024;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* text;
    std::optional<std::int64_t> bytes;
  };
  const Case cases[] = {
      {"100KB", 100 * kKB},
      {"2MB", 2 * kMB},
      {"1GB", kGB},
      {"7kb", 7 * kKB},
      {"3Gb", 3 * kGB},
      {"2 mb", 2 * kMB},
      {"5k", 5 * kKB},
      {"5 M", 5 * kMB},
      {"1g", kGB},
      {"10TB", 10 * kTB},
      {"3t", 3 * kTB},
      {" \t0042 KB\n", 42 * kKB},
      {"12", 12},  // no unit: bytes
      {"4096\r\n", 4096},
      {"0", 0},
      {"00", 0},
      {"0KB", 0},
      {"2147483647GB", 2147483647 * kGB},
      {"0002147483647KB", 2147483647 * kKB},
      {"2147483648KB", 2147483648LL * kKB},  // no 32-bit limit on the number any more
      {"8388607TB", 8388607 * kTB},
      {"9223372036854775807", kMax},
      {"8388608TB", std::nullopt},  // 2^63 bytes
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999GB", std::nullopt},
      {"+7KB", std::nullopt},  // a size has no sign
      {"-5KB", std::nullopt},
      {"-0", std::nullopt},
      {"5XB", std::nullopt},
      {"5B", std::nullopt},
      {"5KiB", std::nullopt},
      {"1 2KB", std::nullopt},
      {"1.5MB", std::nullopt},
      {"KB", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"12KBB", std::nullopt},
      {"0x10KB", std::nullopt},
      {"12 KB x", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseSize(c.text, &error), c.bytes) << '"' << c.text << '"';
    EXPECT_EQ(error.empty(), c.bytes.has_value()) << '"' << c.text << "\": " << error;
  }
}

TEST(ParseSizeTest, LimitsAndTheirTexts) {
  EXPECT_EQ(SizeLimit(0), std::nullopt);
  EXPECT_EQ(SizeLimit(-5120), std::nullopt);
  EXPECT_EQ(SizeLimit(1), std::optional<std::int64_t>(1));
  const std::pair<std::optional<std::int64_t>, const char*> texts[] = {
      {std::nullopt, "(No Limit)"}, {0, "(No Limit)"},
      {100 * 1024, "100KB"},        {1024 * 1024, "1MB"},
      {1536 * 1024, "1536KB"},      {std::int64_t{2147483647} << 30, "2147483647GB"},
      {1000, "1000 bytes"},
  };
  for (const auto& [bytes, text] : texts) EXPECT_EQ(SizeLimitText(bytes), text);
  // What the list shows reads back as the same limit.
  for (const auto& [bytes, text] : texts) {
    if (bytes && *bytes > 0 && *bytes % 1024 == 0) {
      EXPECT_EQ(ParseSize(text), bytes) << text;
    }
  }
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
