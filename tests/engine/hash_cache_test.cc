// Checksums remembered between searches: used only while a file's every key part holds, never
// in place of a byte comparison, and never at the cost of a search when the cache is damaged
// or shared.
#include "engine/hash_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/search.h"
#include "run_helpers.h"
#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::FaultyFileSystem;
using testing::Groups;
using testing::Row;
using testing::RunToEnd;
using testing::TempTree;

constexpr platform::HashKey kKeyA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr platform::HashKey kKeyB{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

struct Outcome {
  std::map<std::int64_t, std::set<PathString>> groups;
  std::vector<std::pair<std::uint32_t, Hash128>> digests;
  std::vector<std::pair<PathString, NotCheckedReason>> not_checked;
  int opens = 0;
  std::string warning;
};

class HashCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bigger than one read block: the near miss parts from the others in its first block,
    // and a search without a cache reads it no further.
    const std::string big = testing::Bytes(200'000, 7);
    std::string near = big;
    near[50'000] ^= 1;  // same first and last 8 KiB: the quick CRC cannot tell them apart
    tree_.Write("a/big", big);
    tree_.Write("b/big copy", big);
    tree_.Write("c/near miss", near);
    tree_.Write("a/small", "small and same");
    tree_.Write("b/small copy", "small and same");
    tree_.Write("c/small other", "small but not ");
    cache_ = tree_.Path("cache/hashes.sqlite");
  }

  Outcome Search(const PathString& cache, platform::HashKey key = kKeyA, bool byte_compare = false,
                 bool settled = true, FaultyFileSystem* given_fs = nullptr) {
    FaultyFileSystem own_fs;
    FaultyFileSystem& fs = given_fs != nullptr ? *given_fs : own_fs;
    engine::Search run(fs, {});
    // One helper: the cache is asked on a thread of its own ahead of the walk; none: as it goes.
    run.SetReadHelpers(helpers_, helpers_);
    run.SetHashKey(key);
    run.SetHashCacheFile(cache);
    // Files written by the test are younger than the usual wait; this one is told to trust them.
    if (settled) run.SetCacheSettleTime(std::chrono::nanoseconds(0));
    RunOptions options;
    options.ByteCompare = byte_compare;
    const std::optional<engine::SearchResult> result =
        RunToEnd(run, {Row(tree_.Path("a")), Row(tree_.Path("b")), Row(tree_.Path("c"))}, options);
    EXPECT_TRUE(result);
    if (!result) return {};
    Outcome out;
    out.groups = Groups(*result);
    for (const GroupDigest& d : result->digests) out.digests.emplace_back(d.crc, d.hash);
    for (const NotChecked& n : result->not_checked) out.not_checked.emplace_back(n.path, n.reason);
    for (const auto& [path, count] : fs.opens) out.opens += count;
    out.warning = result->cache_warning;
    return out;
  }

  TempTree tree_;
  PathString cache_;
  unsigned helpers_ = 1;
};

TEST_F(HashCacheTest, SecondSearchGivesTheSameResultFromTheCache) {
  for (const auto& [byte_compare, helpers] :
       {std::pair{false, 1u}, std::pair{true, 1u}, std::pair{false, 0u}}) {
    SCOPED_TRACE(byte_compare ? "byte comparison" : "checksums only");
    SCOPED_TRACE(helpers);
    helpers_ = helpers;
    const PathString cache = cache_ + (byte_compare ? ".bytes" : ".sums") + std::to_string(helpers);
    const Outcome fresh = Search("", kKeyA, byte_compare);
    const Outcome filling = Search(cache, kKeyA, byte_compare);
    const Outcome cached = Search(cache, kKeyA, byte_compare);
    EXPECT_EQ(fresh.groups.size(), 2u);
    for (const Outcome* o : {&filling, &cached}) {
      EXPECT_EQ(o->groups, fresh.groups);
      EXPECT_EQ(o->digests, fresh.digests);
      EXPECT_TRUE(o->not_checked.empty());
      EXPECT_EQ(o->warning, "");
    }
    EXPECT_GT(filling.opens, 0);
    if (byte_compare) {
      // The bytes are still compared: each group's files are opened again.
      EXPECT_GT(cached.opens, 0);
      EXPECT_LT(cached.opens, filling.opens);
    } else {
      EXPECT_EQ(cached.opens, 0);
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat((cache_ + ".sums1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HashCacheTest, FileRewrittenWithItsTimePutBackIsReadAgain) {
  const PathString copy = tree_.Path("b/big copy");
  ASSERT_EQ(Search(cache_).groups.size(), 2u);
  struct stat before {};
  ASSERT_EQ(::stat(copy.c_str(), &before), 0);
  std::string changed = testing::Bytes(200'000, 7);
  changed[60'000] ^= 1;
  // The change time ticks coarsely: write until it has moved, then put the old time back.
  struct stat after {};
  for (int tries = 0; tries < 200; ++tries) {
    tree_.Write("b/big copy", changed);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    ASSERT_EQ(::stat(copy.c_str(), &after), 0);
    if (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_NE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);

  const Outcome second = Search(cache_);
  EXPECT_EQ(second.groups, Search("").groups);
  for (const auto& [number, files] : second.groups) EXPECT_EQ(files.count(copy), 0u);
  EXPECT_GT(second.opens, 0);
}

TEST_F(HashCacheTest, RecentlyChangedFilesAreNotRemembered) {
  // Changed a moment ago, a file could change again within the same clock tick unseen.
  Search(cache_, kKeyA, false, /*settled=*/false);
  EXPECT_GT(Search(cache_, kKeyA, false, /*settled=*/false).opens, 0);
  EXPECT_GT(Search(cache_).opens, 0);
}

TEST_F(HashCacheTest, EntriesOfAnotherKeyAreNotUsed) {
  Search(cache_, kKeyA);
  const Outcome other = Search(cache_, kKeyB);
  EXPECT_GT(other.opens, 0);
  EXPECT_EQ(other.digests, Search("", kKeyB).digests);
  EXPECT_NE(other.digests, Search("", kKeyA).digests);
}

TEST_F(HashCacheTest, DamagedCacheIsSetAsideAndTheSearchGoesOn) {
  const std::string header_then_junk = std::string("SQLite format 3", 16) + std::string(4000, 'x');
  for (const std::string& junk : {std::string(5000, 'j'), header_then_junk}) {
    tree_.Write("cache/hashes.sqlite", junk);
    const Outcome damaged = Search(cache_);
    EXPECT_NE(damaged.warning.find("is damaged"), std::string::npos) << damaged.warning;
    EXPECT_NE(damaged.warning.find(cache_ + ".damaged"), std::string::npos) << damaged.warning;
    EXPECT_EQ(damaged.groups, Search("").groups);
    std::ifstream aside(cache_ + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), junk);
    // The next search starts a fresh cache and is helped by it the time after.
    EXPECT_EQ(Search(cache_).warning, "");
    EXPECT_EQ(Search(cache_).opens, 0);
    for (const char* side : {"", "-wal", "-shm"}) ::unlink((cache_ + side).c_str());
  }
}

// A FUSE or network file system reports change times its server makes up (an sshfs mount gives
// the modification time), so a file rewritten with its time put back would keep its entry.
// Whether the tree's device is trusted comes from the mount table's type alone.
TEST_F(HashCacheTest, OnlyFileSystemsWhoseKernelKeepsChangeTimesAreRemembered) {
  struct stat tree {};
  ASSERT_EQ(::stat(tree_.Path("a").c_str(), &tree), 0);
  const struct {
    const char* type;
    bool remembered;
  } cases[] = {
      {"ext4", true},          {"xfs", true},       {"btrfs", true},     {"tmpfs", true},
      {"fuse.sshfs", false},   {"fuse", false},     {"fuseblk", false},  {"nfs", false},
      {"nfs4", false},         {"cifs", false},     {"smb3", false},     {"9p", false},
      {"virtiofs", false},     {"fuse.rclone", false}, {"made-up-fs", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    HashCache::SetMountTableForTesting(std::vector<platform::MountEntry>{
        {static_cast<std::uint64_t>(tree.st_dev), "/", c.type}});
    const PathString cache = cache_ + "." + c.type;
    const Outcome filling = Search(cache);
    const Outcome again = Search(cache);
    HashCache::SetMountTableForTesting(std::nullopt);
    EXPECT_EQ(again.groups, filling.groups);
    EXPECT_EQ(again.warning, "");
    if (c.remembered) {
      EXPECT_EQ(again.opens, 0);
    } else {
      EXPECT_EQ(again.opens, filling.opens) << "every file is read again";
    }
  }
  // A device the table does not list is not trusted either.
  HashCache::SetMountTableForTesting(std::vector<platform::MountEntry>{});
  Search(cache_ + ".unlisted");
  const Outcome unlisted = Search(cache_ + ".unlisted");
  HashCache::SetMountTableForTesting(std::nullopt);
  EXPECT_GT(unlisted.opens, 0);
}

// SQLite would write its pages over a device, wait on a FIFO for ever, follow a link anywhere,
// or leave side files beside any of them: none of these is opened, and the search goes on.
TEST_F(HashCacheTest, CacheNameThatIsNotARegularFileOfOursIsRefused) {
  const struct {
    const char* name;
    std::function<void(const PathString& cache)> make;
    const char* named;  // what the warning names, beside the cache's own path
  } cases[] = {
      {"FIFO", [](const PathString& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, "a FIFO"},
      {"folder", [](const PathString& c) { ASSERT_EQ(::mkdir(c.c_str(), 0700), 0); }, "a folder"},
      {"link to a cache",
       [this](const PathString& c) {
         Search(cache_ + ".real");
         ASSERT_EQ(::symlink((cache_ + ".real").c_str(), c.c_str()), 0);
       },
       "a symbolic link"},
      {"FIFO as its write-ahead log",
       [](const PathString& c) {
         std::ofstream(c).close();
         ::chmod(c.c_str(), 0600);
         ASSERT_EQ(::mkfifo((c + "-wal").c_str(), 0600), 0);
       },
       "-wal is a FIFO"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PathString cache = tree_.Path("refused/" + std::to_string(n++) + "/hashes.sqlite");
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
    c.make(cache);
    struct stat before {};
    ASSERT_EQ(::lstat(cache.c_str(), &before), 0);
    const Outcome o = Search(cache);
    EXPECT_EQ(o.groups, Search("").groups);
    EXPECT_NE(o.warning.find("the checksum cache is not used: " + cache), std::string::npos)
        << o.warning;
    EXPECT_NE(o.warning.find(c.named), std::string::npos) << o.warning;
    EXPECT_NE(o.warning.find("this search goes on without it"), std::string::npos) << o.warning;
    struct stat after {};
    ASSERT_EQ(::lstat(cache.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_NE(::access((cache + "-journal").c_str(), F_OK), 0) << "no side file is made";
  }
}

// A cache file others could read would give its side files the same mode.
TEST_F(HashCacheTest, CacheFileOthersCouldReadIsMadePrivate) {
  tree_.Write("cache/hashes.sqlite", "");
  ASSERT_EQ(::chmod(cache_.c_str(), 0644), 0);
  const Outcome o = Search(cache_);
  EXPECT_EQ(o.warning, "");
  for (const char* side : {"", "-wal", "-shm"}) {
    struct stat st {};
    if (::stat((cache_ + side).c_str(), &st) != 0) continue;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << side;
  }
}

TEST_F(HashCacheTest, CacheThatCannotBeCreatedIsNamedAndTheSearchGoesOn) {
  tree_.Write("blocked", "a file where the cache folder would go");
  const Outcome o = Search(tree_.Path("blocked/hashes.sqlite"));
  EXPECT_NE(o.warning.find("cannot be created"), std::string::npos) << o.warning;
  EXPECT_EQ(o.groups, Search("").groups);
}

TEST_F(HashCacheTest, TwoSearchesShareOneCacheAtOnce) {
  FaultyFileSystem fs1, fs2;
  engine::Search one(fs1, {}), two(fs2, {});
  testing::SearchEvents one_events, two_events;
  for (auto [run, events] : {std::pair{&one, &one_events}, std::pair{&two, &two_events}}) {
    run->SetHashKey(kKeyA);
    run->SetHashCacheFile(cache_);
    run->SetCacheSettleTime(std::chrono::nanoseconds(0));
    ASSERT_TRUE(run->Start({Row(tree_.Path("a")), Row(tree_.Path("b")), Row(tree_.Path("c"))}, {},
                           events->Callbacks()));
  }
  ASSERT_TRUE(one_events.WaitForEnd() && two_events.WaitForEnd());
  ASSERT_TRUE(one_events.Result() && two_events.Result());
  const auto expected = Search("").groups;
  EXPECT_EQ(Groups(*one_events.Result()), expected);
  EXPECT_EQ(Groups(*two_events.Result()), expected);
  EXPECT_EQ(one_events.Result()->cache_warning, "");
  EXPECT_EQ(two_events.Result()->cache_warning, "");
  EXPECT_EQ(Search(cache_).opens, 0);
}

// More files than the lookups ahead of the walk keep answers for at once, in size groups of
// two to five, some of whose files are not in the cache.
TEST_F(HashCacheTest, ManyFilesComeFromTheCacheInWalkOrder) {
  for (int i = 0; i < 2600; ++i) {
    const std::string body = testing::Bytes(static_cast<std::size_t>(100 + i), i % 251);
    const std::string folder = std::string(1, static_cast<char>('a' + i % 3)) + "/";
    tree_.Write(folder + "f" + std::to_string(i), body);
    tree_.Write(folder + "g" + std::to_string(i), i % 4 == 0 ? body.substr(1) + "x" : body);
  }
  const Outcome fresh = Search("");
  const Outcome filling = Search(cache_);
  for (int i = 0; i < 2600; i += 7)
    tree_.Write("c/late" + std::to_string(i), "late " + std::to_string(i));
  const Outcome fresh_again = Search("");
  const Outcome cached = Search(cache_);
  EXPECT_GT(fresh.groups.size(), 1900u);
  EXPECT_EQ(filling.groups, fresh.groups);
  EXPECT_EQ(cached.groups, fresh_again.groups);
  EXPECT_EQ(cached.digests, fresh_again.digests);
  EXPECT_TRUE(cached.not_checked.empty());
  EXPECT_EQ(cached.warning, "");
  // Only the files written after the cache was filled are read.
  EXPECT_EQ(cached.opens, 2600 / 7 + 1);
}

TEST_F(HashCacheTest, CachedFileGoneOrReplacedBeforeItsGroupFormsIsNamed) {
  struct Case {
    const char* name;
    std::function<void(const PathString&)> change;
    NotCheckedReason reason;
  };
  const std::vector<Case> cases = {
      {"gone", [](const PathString& p) { ::unlink(p.c_str()); }, NotCheckedReason::kVanished},
      // Another file under the same name: its listed identity no longer holds.
      {"replaced",
       [&](const PathString& p) {
         tree_.Write("b/replacement", testing::Bytes(200'000, 7));
         ::rename(tree_.Path("b/replacement").c_str(), p.c_str());
       },
       NotCheckedReason::kChangedSinceListed},
  };
  for (const unsigned helpers : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", helpers " + std::to_string(helpers));
      tree_.Write("b/big copy", testing::Bytes(200'000, 7));
      helpers_ = helpers;
      const PathString cache = cache_ + c.name + std::to_string(helpers);
      Search(cache);
      // A new pair, smaller than the rest, is read first; meanwhile a remembered file changes.
      const std::string pair = c.name + std::to_string(helpers);
      tree_.Write("a/new " + pair, pair.substr(0, 1));
      tree_.Write("b/new " + pair, pair.substr(0, 1));
      FaultyFileSystem fs;
      fs.before_open[tree_.Path("a/new " + pair)] = [&] { c.change(tree_.Path("b/big copy")); };
      const Outcome o = Search(cache, kKeyA, false, true, &fs);
      ASSERT_EQ(o.not_checked.size(), 1u);
      EXPECT_EQ(o.not_checked[0].first, tree_.Path("b/big copy"));
      EXPECT_EQ(o.not_checked[0].second, c.reason);
      for (const auto& [number, files] : o.groups) EXPECT_EQ(files.count(tree_.Path("a/big")), 0u);
    }
  }
}

// The keys below are made up: their devices are taken for a local disk's.
class TrustedDevices {
 public:
  TrustedDevices() {
    HashCache::SetMountTableForTesting(
        std::vector<platform::MountEntry>{{1, "/a", "ext4"}, {9, "/b", "ext4"}});
  }
  ~TrustedDevices() { HashCache::SetMountTableForTesting(std::nullopt); }
};

TEST(HashCacheStoreTest, EntriesUnusedForNinetyDaysArePruned) {
  TrustedDevices trusted;
  TempTree tree;
  const PathString file = tree.Path("hashes.sqlite");
  const CacheKey key{{1, 2}, 3, {4, 5}, 6};
  const CachedDigests digests{7, true, 8, {9, 10}};
  struct Case {
    int days_later;
    bool kept;
  } cases[] = {{HashCache::kKeepDays - 1, true}, {HashCache::kKeepDays + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days_later);
    ::unlink(file.c_str());
    std::string warning;
    HashCache::SetTodayForTesting(20'000);
    auto writer = HashCache::Open(file, 42, &warning);
    ASSERT_NE(writer, nullptr) << warning;
    writer->Store(key, digests);
    writer.reset();
    HashCache::SetTodayForTesting(20'000 + c.days_later);
    auto reader = HashCache::Open(file, 42, &warning);
    HashCache::SetTodayForTesting(std::nullopt);
    ASSERT_NE(reader, nullptr) << warning;
    const auto found = reader->Find(key);
    ASSERT_EQ(found.has_value(), c.kept);
    if (found) {
      EXPECT_EQ(found->quick_crc, 7u);
      EXPECT_EQ(found->crc, 8u);
      EXPECT_EQ(found->hash, (Hash128{9, 10}));
    }
  }
}

TEST(HashCacheStoreTest, EveryKeyPartMustMatch) {
  TrustedDevices trusted;
  TempTree tree;
  const PathString file = tree.Path("hashes.sqlite");
  const CacheKey key{{1, 2}, 3, {4, 5}, 6};
  std::string warning;
  {
    auto writer = HashCache::Open(file, 42, &warning);
    ASSERT_NE(writer, nullptr) << warning;
    writer->Store(key, {7, false, 0, {}});
  }
  auto cache = HashCache::Open(file, 42, &warning);
  ASSERT_NE(cache, nullptr) << warning;
  const auto found = cache->Find(key);
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->whole);
  CacheKey other[] = {key, key, key, key, key, key};
  other[0].id.dev = 9;
  other[1].id.ino = 9;
  other[2].size = 9;
  other[3].modified.seconds = 9;
  other[4].modified.nanoseconds = 9;
  other[5].changed_ns = 9;
  for (const CacheKey& k : other) EXPECT_FALSE(cache->Find(k).has_value());
  auto other_key = HashCache::Open(file, 43, &warning);
  ASSERT_NE(other_key, nullptr) << warning;
  EXPECT_FALSE(other_key->Find(key).has_value());
  // A second connection, for lookups on another thread, answers the same.
  auto reader = cache->OpenReader();
  ASSERT_NE(reader, nullptr);
  bool stamp = true;
  const auto by_reader = reader->Find(key, &stamp);
  ASSERT_TRUE(by_reader.has_value());
  EXPECT_EQ(by_reader->quick_crc, 7u);
  EXPECT_FALSE(stamp);  // stored today
  for (const CacheKey& k : other) EXPECT_FALSE(reader->Find(k, &stamp).has_value());
  EXPECT_EQ(reader->Error(), 0);
}

}  // namespace
}  // namespace twinsift::engine
