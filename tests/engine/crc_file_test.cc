#include "engine/crc_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "temp_tree.h"

namespace twinsift::engine {
namespace {

std::uint32_t Zlib(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(CrcFile, QuickCoversHeadAndTailFullCoversAll) {
  testing::TempTree tree;
  CrcReader reader(platform::RealFileSystem());
  for (std::size_t size : {0u, 1u, 8191u, 8192u, 8193u, 16384u, 16385u, 100000u, 3145735u}) {
    SCOPED_TRACE(size);
    const std::string bytes = testing::Bytes(size, static_cast<std::uint32_t>(size));
    const auto path = tree.Write("f" + std::to_string(size), bytes);
    const std::string quick_part =
        size > 16384 ? bytes.substr(0, 8192) + bytes.substr(size - 8192) : bytes;
    CrcResult quick = reader.QuickCrc(path);
    EXPECT_TRUE(quick.Ok);
    EXPECT_EQ(quick.Crc, Zlib(quick_part));
    CrcResult full = reader.FullCrc(path);
    EXPECT_TRUE(full.Ok);
    EXPECT_EQ(full.Crc, Zlib(bytes));
    EXPECT_EQ(full.info.size, static_cast<std::int64_t>(size));
  }
}

TEST(CrcFile, QuickMissesMiddleDifferencesOnlyAbove16KiB) {
  testing::TempTree tree;
  CrcReader reader(platform::RealFileSystem());
  for (std::size_t size : {10000u, 1u << 20}) {
    std::string a = testing::Bytes(size, 7), b = a;
    b[size / 2] ^= 1;
    auto pa = tree.Write("a" + std::to_string(size), a);
    auto pb = tree.Write("b" + std::to_string(size), b);
    EXPECT_EQ(reader.QuickCrc(pa).Crc == reader.QuickCrc(pb).Crc, size > 16384) << size;
    EXPECT_NE(reader.FullCrc(pa).Crc, reader.FullCrc(pb).Crc) << size;
  }
}

TEST(CrcFile, FailuresAreNotOk) {
  testing::TempTree tree;
  testing::FaultyFileSystem fs;
  CrcReader reader(fs);
  const auto locked = tree.Write("locked", "abc");
  const auto broken = tree.Write("broken", testing::Bytes(3 << 20, 1));
  fs.unopenable.insert(locked);
  fs.bad_ranges[broken] = {1 << 20, (1 << 20) + 1};  // one bad byte in the middle

  CrcResult r = reader.QuickCrc(locked);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Crc, 0xFFFFFFFFu);
  EXPECT_FALSE(reader.FullCrc(locked).Ok);
  EXPECT_FALSE(reader.QuickCrc(tree.Path("missing")).Ok);
  EXPECT_TRUE(reader.QuickCrc(broken).Ok);  // head and tail still read
  EXPECT_FALSE(reader.FullCrc(broken).Ok);

  std::atomic<bool> stop{true};
  EXPECT_FALSE(reader.FullCrc(broken, &stop).Ok);
}

}  // namespace
}  // namespace twinsift::engine
