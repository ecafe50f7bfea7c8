#include "engine/crc_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "engine/lockstep_read.h"

#include <gtest/gtest.h>

#include "reference_crc32.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

std::uint32_t Zlib(const std::string& bytes) {
  return testing::ReferenceCrc32(0, bytes.data(), bytes.size());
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
    EXPECT_TRUE(quick.ok);
    EXPECT_EQ(quick.crc, Zlib(quick_part));
    CrcResult full = reader.FullCrc(path);
    EXPECT_TRUE(full.ok);
    EXPECT_EQ(full.crc, Zlib(bytes));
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
    EXPECT_EQ(reader.QuickCrc(pa).crc == reader.QuickCrc(pb).crc, size > 16384) << size;
    EXPECT_NE(reader.FullCrc(pa).crc, reader.FullCrc(pb).crc) << size;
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
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.crc, 0xFFFFFFFFu);
  EXPECT_FALSE(reader.FullCrc(locked).ok);
  EXPECT_FALSE(reader.QuickCrc(tree.Path("missing")).ok);
  EXPECT_TRUE(reader.QuickCrc(broken).ok);  // head and tail still read
  EXPECT_FALSE(reader.FullCrc(broken).ok);

  std::atomic<bool> stop{true};
  EXPECT_FALSE(reader.FullCrc(broken, &stop).ok);

  // A file read whole by the quick pass that grows as it is read.
  const auto grows = tree.Write("grows", "abcdef");
  fs.after_first_read[grows] = [grows] {
    std::ofstream(std::filesystem::path(grows), std::ios::app) << "more";
  };
  r = reader.QuickCrc(grows);
#ifdef _WIN32
  // Windows keeps others from writing to a file while it is read: the append is refused.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.crc, testing::ReferenceCrc32(0, "abcdef", 6));
#else
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, NotCheckedReason::kChangedWhileRead);
#endif
}

TEST(CrcFile, HashOfTheWholeFileDependsOnTheKey) {
  testing::TempTree tree;
  const platform::HashKey key_a = platform::RandomHashKey(), key_b = platform::RandomHashKey();
  CrcReader a(platform::RealFileSystem(), key_a), a_again(platform::RealFileSystem(), key_a),
      b(platform::RealFileSystem(), key_b);
  for (std::size_t size : {1u, 47u, 240u, 241u, 16384u, 16385u, 3145735u}) {
    SCOPED_TRACE(size);
    const std::string bytes = testing::Bytes(size, static_cast<std::uint32_t>(size) + 1);
    std::string other = bytes;
    other[size / 2] ^= 1;
    const auto p = tree.Write("h" + std::to_string(size), bytes);
    const auto q = tree.Write("o" + std::to_string(size), other);
    const CrcResult full = a.FullCrc(p);
    ASSERT_TRUE(full.hash);
    EXPECT_EQ(full.crc, Zlib(bytes));  // the hash rides along without changing the CRC
    EXPECT_EQ(a_again.FullCrc(p).hash, full.hash);
    EXPECT_NE(b.FullCrc(p).hash, full.hash);
    EXPECT_NE(a.FullCrc(q).hash, full.hash);
    // The quick pass hashes only what it reads whole.
    const CrcResult quick = a.QuickCrc(p);
    EXPECT_EQ(quick.hash.has_value(), size <= 16384);
    if (quick.hash) {  // read whole at once, but the same values as the streamed pass
      EXPECT_EQ(quick.hash, full.hash);
      EXPECT_EQ(quick.crc, full.crc);
    }
  }
}

TEST(CrcFile, AFileUnlikeItsListingIsNotRead) {
  testing::TempTree tree;
  CrcReader reader(platform::RealFileSystem());
  const auto path = tree.Write("f", testing::Bytes(40000, 5));
  platform::FileInfo info;
  int error = 0;
  ASSERT_TRUE(platform::RealFileSystem().Stat(path, &info, &error));
  const ListedAs listed{info.size, info.modified, info.id};
  struct Case {
    const char* name;
    ListedAs listed;
    bool ok;
  };
  const Case cases[] = {
      {"as listed", listed, true},
      {"other size", {listed.size + 1, listed.modified, listed.id}, false},
      {"a nanosecond off",
       {listed.size,
        {listed.modified.seconds, (listed.modified.nanoseconds + 1) % 1'000'000'000},
        listed.id},
       false},
      {"other inode", {listed.size, listed.modified, {listed.id.dev, listed.id.ino + 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const CrcResult& r :
         {reader.QuickCrc(path, &c.listed), reader.FullCrc(path, nullptr, &c.listed)}) {
      EXPECT_EQ(r.ok, c.ok);
      if (!c.ok) {
        EXPECT_EQ(r.reason, NotCheckedReason::kChangedSinceListed);
      }
    }
  }
}

// A small file is opened without a look and checked only after its read: whatever holds its
// name by then must be named, never read as the listed file, and must not hang the read.
TEST(CrcFile, ASmallFileReadBeforeItsCheckIsStillComparedWithItsListing) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and renames over open files are POSIX cases";
#else
  namespace sfs = std::filesystem;
  const std::string content = testing::Bytes(5000, 9);
  struct Case {
    const char* name;
    std::function<void(testing::TempTree&, const platform::PathString&)> change;
    bool ok;
    NotCheckedReason reason;
  };
  const Case cases[] = {
      {"as listed", [](testing::TempTree&, const platform::PathString&) {}, true, {}},
      {"deleted", [](testing::TempTree&, const platform::PathString& p) { sfs::remove(p); }, false,
       NotCheckedReason::kVanished},
      {"a FIFO in its place",
       [](testing::TempTree&, const platform::PathString& p) {
         sfs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       false, NotCheckedReason::kChangedSinceListed},
      {"a folder in its place",
       [](testing::TempTree&, const platform::PathString& p) {
         sfs::remove(p);
         sfs::create_directory(p);
       },
       false, NotCheckedReason::kChangedSinceListed},
      {"another file of the same size and time in its place",
       [&](testing::TempTree& tree, const platform::PathString& p) {
         const auto other = tree.Write("other", content);
         sfs::last_write_time(other, sfs::last_write_time(p));
         sfs::rename(other, p);
       },
       false, NotCheckedReason::kChangedSinceListed},
      {"rewritten with its time put back",
       [&](testing::TempTree&, const platform::PathString& p) {
         const auto time = sfs::last_write_time(p);
         platform::FileInfo before, after;
         int error = 0;
         ASSERT_TRUE(platform::RealFileSystem().Stat(p, &before, &error));
         do {  // the change time's clock may be coarse
           std::ofstream(p, std::ios::binary) << testing::Bytes(5000, 10);
           sfs::last_write_time(p, time);
           ASSERT_TRUE(platform::RealFileSystem().Stat(p, &after, &error));
         } while (after.changed == before.changed);
       },
       false, NotCheckedReason::kChangedSinceListed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempTree tree;
    CrcReader reader(platform::RealFileSystem());
    const auto path = tree.Write("f", content);
    platform::FileInfo info;
    int error = 0;
    ASSERT_TRUE(platform::RealFileSystem().Stat(path, &info, &error));
    const ListedAs listed{info.size, info.modified, info.id};
    c.change(tree, path);
    const CrcResult r = reader.QuickCrc(path, &listed, {}, info.changed);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.crc, Zlib(content));
      EXPECT_EQ(r.hash, reader.FullCrc(path).hash);
      EXPECT_EQ(r.info.links, 1u);
    } else {
      EXPECT_EQ(r.reason, c.reason);
      EXPECT_FALSE(r.hash.has_value());
    }
  }
#endif
}

// Files read side by side must get exactly what reading each alone gives, and share a content
// number only with files of equal bytes, whichever file comes first and whichever fails.
TEST(LockStep, EachFileGetsItsOwnValuesAndEqualFilesShareOneContent) {
  testing::TempTree tree;
  testing::FaultyFileSystem fs;
  const platform::HashKey key = platform::RandomHashKey();
  const std::size_t size = 4 * kFullReadBlock + 777;  // the last block is short
  const std::string base = testing::Bytes(size, 11);
  auto with = [&](std::size_t at, char x) {
    std::string s = base;
    s[at] = static_cast<char>(s[at] ^ x);
    return s;
  };
  // name -> bytes; names with the same letter hold the same bytes.
  const std::map<std::string, std::string> files = {
      {"a1", base},
      {"a2", base},
      {"b1", with(2 * kFullReadBlock + 5, 1)},
      {"b2", with(2 * kFullReadBlock + 5, 1)},
      {"c1", with(2 * kFullReadBlock + 5, 2)},  // parts from a and b in the same block
      {"d1", with(size - 1, 1)},                // the very last byte
      {"e1", with(0, 1)},                       // the very first byte
      {"bad", base},                            // a read fails in its third block
      {"grows", base},                          // grows while it is read
  };
  std::map<std::string, platform::PathString> path;
  for (const auto& [name, bytes] : files) path[name] = tree.Write(name, bytes);
  fs.bad_ranges[path["bad"]] = {2 * kFullReadBlock + 100, 2 * kFullReadBlock + 101};
  CrcReader alone(platform::RealFileSystem(), key);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  LockStepReader reader(fs, key);
  // Every file in turn comes first, which makes it the one whose blocks are hashed.
  for (std::size_t turn = 0; turn < names.size(); ++turn) {
    std::rotate(names.begin(), names.begin() + 1, names.end());
    SCOPED_TRACE(names.front());
    std::vector<LockStepFile> batch;
    for (const auto& name : names) {
      platform::FileInfo info;
      int error = 0;
      ASSERT_TRUE(platform::RealFileSystem().Stat(path[name], &info, &error));
      batch.push_back({path[name], {info.size, info.modified, info.id}, false, {}});
    }
#ifndef _WIN32  // where others may write while a file is read
    const platform::PathString grows = path["grows"];
    fs.after_first_read[grows] = [grows] {
      std::ofstream(std::filesystem::path(grows), std::ios::app) << "more";
    };
#endif
    const auto results = reader.Read(batch, static_cast<std::int64_t>(size));
    ASSERT_EQ(results.size(), names.size());
    std::map<std::size_t, std::string> content_bytes;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      SCOPED_TRACE(name);
      if (name == "bad") {
        EXPECT_FALSE(results[i].ok);
        EXPECT_EQ(results[i].reason, NotCheckedReason::kReadError);
        continue;
      }
#ifndef _WIN32
      if (name == "grows") {
        EXPECT_FALSE(results[i].ok);
        EXPECT_EQ(results[i].reason, NotCheckedReason::kChangedWhileRead);
        tree.Write("grows", base);
        continue;
      }
#endif
      ASSERT_TRUE(results[i].ok);
      const CrcResult own = alone.FullCrc(path[name]);
      EXPECT_EQ(results[i].crc, own.crc);
      EXPECT_EQ(results[i].hash, own.hash);
      const auto [it, added] = content_bytes.emplace(results[i].content, files.at(name));
      EXPECT_EQ(it->second, files.at(name)) << "a content holds different bytes";
    }
    // Five different byte strings among the files that were read: five contents.
    EXPECT_EQ(content_bytes.size(), 5u);
  }
}

}  // namespace
}  // namespace twinsift::engine
