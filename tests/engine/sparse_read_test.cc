// Files with holes: their zeros count as bytes like any others, yet are never read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/compare.h"
#include "engine/crc_file.h"
#include "engine/lockstep_read.h"
#include "engine/search.h"
#include "reference_crc32.h"
#include "run_helpers.h"
#include "temp_tree.h"
#include "test_mounts.h"

namespace twinsift::engine {
namespace {

using testing::Bytes;
using testing::PathString;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kGiB = 1024 * kMiB;

// Bytes written at an offset; the rest of the file is a hole.
struct Piece {
  std::int64_t at = 0;
  std::string bytes;
};

std::int64_t DataSize(const std::vector<Piece>& pieces) {
  std::int64_t n = 0;
  for (const Piece& piece : pieces) n += static_cast<std::int64_t>(piece.bytes.size());
  return n;
}

// Writes only the pieces; the size comes from truncating, so whatever is not written is a hole.
void WriteSparse(const PathString& path, std::int64_t size, const std::vector<Piece>& pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, size), 0);
  for (const Piece& piece : pieces) {
    ASSERT_EQ(::pwrite(fd, piece.bytes.data(), piece.bytes.size(), piece.at),
              static_cast<ssize_t>(piece.bytes.size()));
  }
  ASSERT_EQ(::close(fd), 0);
}

// The bytes a plain read gives.
std::string Plain(std::int64_t size, const std::vector<Piece>& pieces) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (const Piece& piece : pieces) {
    bytes.replace(static_cast<std::size_t>(piece.at), piece.bytes.size(), piece.bytes);
  }
  return bytes;
}

std::string Flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  return bytes;
}

// The file as listed now, for the readers that check it against its listing.
LockStepFile Listed(const PathString& path) {
  platform::FileInfo info;
  int error = 0;
  EXPECT_TRUE(platform::RealFileSystem().Stat(path, &info, &error)) << path;
  return {path, {info.size, info.modified, info.id}, true, {}};
}

// A folder whose file system keeps holes: the test's temporary folder when it does (ext4 and
// tmpfs both say where data lies), or else a tmpfs mounted in it for the test.
class HoleFolder {
 public:
  HoleFolder() {
    dir_ = tree_.Folder("files");
    if (KeepsHoles(dir_)) return;
    mount_.emplace(tree_.root());
    dir_ = mount_->dir();
    if (!mount_->mounted()) {
      why_not_ = "the temporary folder keeps no holes and " + mount_->why();
    } else if (!KeepsHoles(dir_)) {
      why_not_ = "neither the temporary folder nor a tmpfs keeps holes here";
    }
  }
  // Empty when holes are real here, else why not.
  const std::string& why_not() const { return why_not_; }
  PathString Path(const std::string& name) const { return dir_ + "/" + name; }
  const PathString& dir() const { return dir_; }

  // True when the file's first data is where it was written, not at its start.
  static bool HoleBeforeData(const PathString& path, std::int64_t data_at) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t at = ::lseek(fd, 0, SEEK_DATA);
    const int error = errno;
    ::close(fd);
    return data_at < 0 ? at < 0 && error == ENXIO : at == data_at;
  }

 private:
  static bool KeepsHoles(const PathString& dir) {
    const PathString probe = dir + "/.probe";
    WriteSparse(probe, kMiB, {{512 * kKiB, "x"}});
    const bool holes = HoleBeforeData(probe, 512 * kKiB);
    ::unlink(probe.c_str());
    return holes;
  }

  testing::TempTree tree_;
  std::optional<testing::TmpfsMount> mount_;
  PathString dir_;
  std::string why_not_;
};

platform::HashKey TestKey() {
  platform::HashKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 13 + 5);
  return key;
}

// Two files of one size, each with its own holes; the last case parts with a byte of data where
// the other has a hole, which no map may be taken as.
struct PairCase {
  const char* name;
  std::int64_t size;
  std::vector<Piece> a;
  std::vector<Piece> b;
  bool equal;
};

std::vector<PairCase> PairCases() {
  const std::int64_t size = 3 * kMiB + 3 * 4096 + 17;  // ends in the middle of a page
  const std::string middle = Bytes(256 * kKiB, 1), tail = Bytes(100, 2);
  const std::vector<Piece> sparse = {{kMiB, middle}, {size - 100, tail}};
  const std::string zeros(kMiB, '\0');
  const std::string after_hole = Bytes(static_cast<std::size_t>(size - 2 * kMiB), 3);
  const std::string head = Bytes(kMiB, 4);
  return {
      {"equal holes and data", size, sparse, sparse, true},
      {"one data byte different",
       size,
       sparse,
       {{kMiB, Flipped(middle, 1000)}, {size - 100, tail}},
       false},
      {"written zeros where the other has holes",
       size,
       sparse,
       {{0, zeros},
        {kMiB, middle},
        {kMiB + 256 * kKiB, zeros.substr(0, 512 * kKiB)},
        {size - 100, tail}},
       true},
      {"a hole at the start",
       size,
       {{2 * kMiB, after_hole}},
       {{kMiB, zeros}, {2 * kMiB, after_hole}},
       true},
      {"a hole at the end", size, {{0, head}}, {{0, head}}, true},
      {"nothing but a hole", size, {}, {{kMiB, zeros}}, true},
      {"the last byte different",
       size,
       sparse,
       {{kMiB, middle}, {size - 100, Flipped(tail, 99)}},
       false},
      {"data where the other has a hole", size, {{0, head}}, {{0, head}, {2 * kMiB, "x"}}, false},
  };
}

// Each pair beside a copy of a's bytes written out in full: the groups, the group's checksums
// and each reader's answers must be those of a plain read of the same bytes.
TEST(SparseFiles, PairsGroupAndSumAsTheirBytes) {
  const platform::HashKey key = TestKey();
  const ContentHasher hasher(key);
  for (const PairCase& c : PairCases()) {
    SCOPED_TRACE(c.name);
    HoleFolder folder;
    if (!folder.why_not().empty()) GTEST_SKIP() << folder.why_not();
    const PathString a = folder.Path("a"), b = folder.Path("b"), plain = folder.Path("plain");
    WriteSparse(a, c.size, c.a);
    WriteSparse(b, c.size, c.b);
    const std::string bytes_a = Plain(c.size, c.a), bytes_b = Plain(c.size, c.b);
    ASSERT_EQ(bytes_a == bytes_b, c.equal);
    WriteSparse(plain, c.size, {{0, bytes_a}});
    // The fixture holds what it says: a hole before a's first data, none in the plain copy.
    const std::int64_t first_data = c.a.empty() ? -1 : c.a.front().at;
    if (first_data != 0) {
      ASSERT_TRUE(HoleFolder::HoleBeforeData(a, first_data));
    }
    ASSERT_TRUE(HoleFolder::HoleBeforeData(plain, 0));

    std::uint32_t crc_a = 0;
    const Hash128 hash_a = hasher.HashWhole(bytes_a.data(), bytes_a.size(), &crc_a);
    ASSERT_EQ(crc_a, testing::ReferenceCrc32(0, bytes_a.data(), bytes_a.size()));
    std::uint32_t crc_b = 0;
    const Hash128 hash_b = hasher.HashWhole(bytes_b.data(), bytes_b.size(), &crc_b);

    for (bool byte_compare : {false, true}) {
      SCOPED_TRACE(byte_compare ? "byte comparison" : "checksums");
      Search run;
      run.SetHashKey(key);
      RunOptions options;
      options.ByteCompare = byte_compare;
      const std::optional<SearchResult> result =
          testing::RunToEnd(run, {testing::Row(folder.dir())}, options);
      ASSERT_TRUE(result);
      std::set<PathString> expected = {a, plain};
      if (c.equal) expected.insert(b);
      EXPECT_EQ(testing::Groups(*result),
                (std::map<std::int64_t, std::set<PathString>>{{1, expected}}));
      ASSERT_EQ(result->digests.size(), 1u);
      EXPECT_EQ(result->digests[0].crc, crc_a);
      EXPECT_EQ(result->digests[0].hash, hash_a);
    }

    CrcReader reader(platform::RealFileSystem(), key);
    for (const auto& [path, crc, hash] :
         {std::tuple{a, crc_a, hash_a}, std::tuple{b, crc_b, hash_b}}) {
      const CrcResult full = reader.FullCrc(path);
      ASSERT_TRUE(full.ok);
      EXPECT_EQ(full.crc, crc);
      EXPECT_EQ(full.hash, hash);
    }
    LockStepReader lock_step(platform::RealFileSystem(), key);
    const std::vector<LockStepResult> read =
        lock_step.Read({Listed(a), Listed(b), Listed(plain)}, c.size);
    ASSERT_EQ(read.size(), 3u);
    for (const LockStepResult& r : read) ASSERT_TRUE(r.ok);
    EXPECT_EQ(read[0].content == read[1].content, c.equal);
    EXPECT_EQ(read[0].content, read[2].content);
    EXPECT_EQ(read[0].crc, crc_a);
    EXPECT_EQ(read[0].hash, hash_a);
    EXPECT_EQ(read[1].crc, crc_b);
    EXPECT_EQ(read[1].hash, hash_b);

    FileComparer comparer(platform::RealFileSystem());
    EXPECT_EQ(comparer.CompareFiles(a, b), c.equal);
    EXPECT_EQ(comparer.CompareFiles(b, a), c.equal);
    EXPECT_TRUE(comparer.CompareFiles(a, plain));
    EXPECT_EQ(comparer.CompareFiles(plain, b), c.equal);
  }
}

// Large files that are mostly hole: every reader reads their data and nothing of their holes.
struct LargeCase {
  const char* name;
  std::int64_t size;
  std::vector<Piece> a;
  std::vector<Piece> b;
  bool equal;
};

TEST(SparseFiles, HolesAreNeverRead) {
  const std::string data = Bytes(kMiB, 7), ends = Bytes(256 * kKiB, 8);
  const std::vector<Piece> middle = {{512 * kMiB, data}};
  const std::vector<Piece> both_ends = {{0, ends}, {4 * kGiB - 256 * kKiB, ends}};
  std::vector<Piece> both_ends_and_zeros = both_ends;
  both_ends_and_zeros.push_back({kGiB, std::string(kMiB, '\0')});
  const std::vector<LargeCase> cases = {
      {"1 GiB, 1 MiB of data in the middle", kGiB, middle, middle, true},
      {"1 GiB, one data byte different", kGiB, middle, {{512 * kMiB, Flipped(data, 70000)}}, false},
      {"4 GiB, data at both ends, zeros written in one", 4 * kGiB, both_ends, both_ends_and_zeros,
       true},
      {"2 GiB of nothing but a hole", 2 * kGiB, {}, {}, true},
  };
  const platform::HashKey key = TestKey();
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HoleFolder folder;
    if (!folder.why_not().empty()) GTEST_SKIP() << folder.why_not();
    const PathString a = folder.Path("a"), b = folder.Path("b");
    WriteSparse(a, c.size, c.a);
    WriteSparse(b, c.size, c.b);
    const std::int64_t data_a = DataSize(c.a), data_b = DataSize(c.b);

    testing::FaultyFileSystem fs;
    fs.count_reads = true;
    CrcReader reader(fs, key);
    const CrcResult full_a = reader.FullCrc(a), full_b = reader.FullCrc(b);
    ASSERT_TRUE(full_a.ok);
    ASSERT_TRUE(full_b.ok);
    EXPECT_EQ(full_a.crc == full_b.crc && full_a.hash == full_b.hash, c.equal);
    EXPECT_EQ(fs.bytes_read[a], data_a);
    EXPECT_EQ(fs.bytes_read[b], data_b);

    fs.bytes_read.clear();
    LockStepReader lock_step(fs, key);
    std::atomic<std::int64_t> progress{0};
    const std::vector<LockStepResult> read =
        lock_step.Read({Listed(a), Listed(b)}, c.size, nullptr, &progress);
    ASSERT_TRUE(read[0].ok);
    ASSERT_TRUE(read[1].ok);
    EXPECT_EQ(read[0].content == read[1].content, c.equal);
    EXPECT_EQ(read[0].crc, full_a.crc);
    EXPECT_EQ(read[0].hash, full_a.hash);
    EXPECT_EQ(read[1].hash, full_b.hash);
    EXPECT_EQ(fs.bytes_read[a], data_a);
    EXPECT_EQ(fs.bytes_read[b], data_b);
    // Passing over a hole is progress like reading, or the display would stall on one.
    EXPECT_EQ(progress.load(), 2 * c.size);

    fs.bytes_read.clear();
    FileComparer comparer(fs);
    EXPECT_EQ(comparer.CompareFiles(a, b), c.equal);
    EXPECT_LE(fs.bytes_read[a], data_a);
    EXPECT_LE(fs.bytes_read[b], data_b);
    if (c.equal) {
      EXPECT_EQ(fs.bytes_read[a], data_a);
      EXPECT_EQ(fs.bytes_read[b], data_b);
    }

    // The whole search with byte comparison: its quick pass reads 8 KiB at each end, holes or
    // not, then the whole checksums and the comparison read the data once each.
    fs.bytes_read.clear();
    Search run(fs);
    run.SetHashKey(key);
    RunOptions options;
    options.ByteCompare = true;
    const std::optional<SearchResult> result =
        testing::RunToEnd(run, {testing::Row(folder.dir())}, options);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->group_count, c.equal ? 1 : 0);
    EXPECT_LE(fs.bytes_read[a], 2 * data_a + 2 * kQuickBlock);
    EXPECT_LE(fs.bytes_read[b], 2 * data_b + 2 * kQuickBlock);
  }
}

}  // namespace
}  // namespace twinsift::engine
