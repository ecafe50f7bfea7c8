#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "reference_crc32.h"

namespace twinsift {
namespace {

// The dispatcher and every implementation this processor runs, each checked on its own.
std::vector<Crc32Variant> AllVariants() {
  std::vector<Crc32Variant> variants{{"Crc32Update", Crc32Update}};
  for (const Crc32Variant& v : Crc32Variants()) variants.push_back(v);
  return variants;
}

const std::vector<Crc32Variant> kVariants = AllVariants();

std::uint32_t Zlib(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  return testing::ReferenceCrc32(crc, p, n);
}

std::vector<unsigned char> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

// Copies `src` so that it starts `offset` bytes into a fresh allocation and ends exactly at the
// allocation's end, letting AddressSanitizer catch any read past the data.
class Placed {
 public:
  Placed(const unsigned char* src, std::size_t len, std::size_t offset)
      : storage_(new unsigned char[offset + len]), offset_(offset) {
    if (len > 0) std::memcpy(storage_.get() + offset, src, len);
  }
  const unsigned char* data() const { return storage_.get() + offset_; }

 private:
  std::unique_ptr<unsigned char[]> storage_;
  std::size_t offset_;
};

TEST(Crc32, KnownVectors) {
  struct Case {
    std::string input;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(1000000, 'a'), 0xDC25BFBCu},
  };
  for (const Crc32Variant& v : kVariants) {
    for (const Case& c : cases) {
      EXPECT_EQ(v.function(0, c.input.data(), c.input.size()), c.crc)
          << v.name << " on " << c.input.size() << " bytes starting \"" << c.input.substr(0, 16)
          << "\"";
    }
  }
}

TEST(Crc32, ImplementationsMatchProcessor) {
  std::vector<std::string> expected;
#if defined(__x86_64__)
  const bool has_clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  if (has_clmul && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq")) {
    expected.push_back("vpclmulqdq");
  }
  if (has_clmul) expected.push_back("pclmul");
#endif
  expected.push_back("portable");
  std::vector<std::string> names;
  for (const Crc32Variant& v : Crc32Variants()) names.push_back(v.name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(std::string(Crc32Implementation()), expected.front());
}

TEST(Crc32, EmptyInputKeepsCrc) {
  for (const Crc32Variant& v : kVariants) {
    for (std::uint32_t crc : {0u, 1u, 0x352441C2u, 0xFFFFFFFFu}) {
      EXPECT_EQ(v.function(crc, nullptr, 0), crc) << v.name;
    }
  }
}

// Every length up to a few KiB reaches each path: the short-input fallbacks, the single-block
// folds, the eight-way and the 4x512-bit loops with every remainder, the lane merge, and the
// reduction with each tail length.
constexpr std::size_t kMaxLen = 4200;

TEST(Crc32, MatchesZlibAtEveryLengthAndAlignment) {
  const auto src = RandomBytes(kMaxLen, 1);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    for (std::size_t len = 0; len <= kMaxLen; ++len) {
      const Placed buf(src.data(), len, offset);
      const std::uint32_t expected = Zlib(0, buf.data(), len);
      for (const Crc32Variant& v : kVariants) {
        ASSERT_EQ(v.function(0, buf.data(), len), expected)
            << v.name << " len " << len << " offset " << offset;
      }
    }
  }
}

TEST(Crc32, NonZeroStartMatchesZlib) {
  const auto src = RandomBytes(kMaxLen, 2);
  std::mt19937 gen(3);
  for (std::size_t len = 0; len <= kMaxLen; ++len) {
    const Placed buf(src.data(), len, len % 16);
    const std::uint32_t crc = static_cast<std::uint32_t>(gen());
    const std::uint32_t expected = Zlib(crc, buf.data(), len);
    for (const Crc32Variant& v : kVariants) {
      ASSERT_EQ(v.function(crc, buf.data(), len), expected)
          << v.name << " len " << len << " start " << crc;
    }
  }
}

TEST(Crc32, ResumesAtAnySplit) {
  const auto src = RandomBytes(kMaxLen, 4);
  for (std::size_t len = 0; len <= kMaxLen; ++len) {
    const Placed buf(src.data(), len, (len * 7) % 16);
    const std::uint32_t expected = Zlib(0, buf.data(), len);
    const std::size_t splits[] = {0, 1, 15, 16, 63, 64, 127, 128, len / 2, len - 1, len};
    for (std::size_t split : splits) {
      if (split > len) continue;  // also drops len - 1 when len is 0
      for (const Crc32Variant& v : kVariants) {
        const std::uint32_t first = v.function(0, buf.data(), split);
        ASSERT_EQ(v.function(first, buf.data() + split, len - split), expected)
            << v.name << " len " << len << " split " << split;
      }
    }
  }
}

TEST(Crc32, LargeBuffersMatchZlib) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::size_t lengths[] = {kMiB, kMiB + 1, kMiB + 77, 3 * kMiB + 13};
  const auto src = RandomBytes(lengths[3], 5);
  for (std::size_t len : lengths) {
    const Placed buf(src.data(), len, 3);
    const std::uint32_t expected = Zlib(0, buf.data(), len);
    for (const Crc32Variant& v : kVariants) {
      EXPECT_EQ(v.function(0, buf.data(), len), expected) << v.name << " len " << len;
      const std::size_t split = len / 3 + 5;
      EXPECT_EQ(v.function(v.function(0, buf.data(), split), buf.data() + split, len - split),
                expected)
          << v.name << " len " << len << " split " << split;
    }
  }
}

// A hole's zeros, given at once, after data or on their own, as a plain read gives them.
TEST(Crc32, ZerosMatchReadingThem) {
  const auto data = RandomBytes(1000, 6);
  const std::vector<unsigned char> zeros((std::size_t{3} << 20) + 5, 0);
  for (std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
    const std::uint32_t start = Zlib(0, data.data(), before);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{4096},
                          std::size_t{65537}, zeros.size()}) {
      EXPECT_EQ(Crc32Zeros(start, static_cast<std::int64_t>(n)), Zlib(start, zeros.data(), n))
          << before << " bytes, then " << n << " zeros";
    }
  }
#ifndef _WIN32  // without zlib the zeros are run through, which takes a minute for these
  // Lengths past 32 bits stay whole: 3 GiB then 2 GiB are 5 GiB, not 1 GiB.
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  const std::uint32_t start = Zlib(0, data.data(), data.size());
  EXPECT_EQ(Crc32Zeros(Crc32Zeros(start, 3 * kGiB), 2 * kGiB), Crc32Zeros(start, 5 * kGiB));
  EXPECT_NE(Crc32Zeros(start, 5 * kGiB), Crc32Zeros(start, kGiB));
#endif
}

}  // namespace
}  // namespace twinsift
