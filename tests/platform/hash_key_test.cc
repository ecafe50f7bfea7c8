// The installation's hash key: made once, kept private, read back the same.
#include "platform/hash_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "temp_tree.h"

namespace twinsift::platform {
namespace {

mode_t ModeOf(const PathString& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(HashKey, CreatedPrivateOnceThenReadBack) {
  testing::TempTree tree;
  const PathString file = tree.Path("config/twinsift/content-hash-key");
  HashKey first, again;
  std::string error;
  ASSERT_TRUE(LoadOrCreateHashKey(file, &first, &error)) << error;
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(tree.Path("config/twinsift")), 0700u);
  ASSERT_TRUE(LoadOrCreateHashKey(file, &again, &error)) << error;
  EXPECT_EQ(again, first);
  EXPECT_NE(first, HashKey{});
}

TEST(HashKey, KeyOthersCouldReadOrThatIsDamagedIsReplaced) {
  struct Case {
    const char* name;
    mode_t mode;
    std::string bytes;
  };
  const Case cases[] = {
      {"readable by others", 0644, std::string(16, 'k')},
      {"readable by the group", 0640, std::string(16, 'k')},
      {"too short", 0600, std::string(5, 'k')},
      {"too long", 0600, std::string(17, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempTree tree;
    const PathString file = tree.Write("key", c.bytes);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    HashKey key;
    std::string error;
    ASSERT_TRUE(LoadOrCreateHashKey(file, &key, &error)) << error;
    EXPECT_NE(key, HashKey{});
    EXPECT_NE(std::string(key.begin(), key.end()), c.bytes);
    EXPECT_EQ(ModeOf(file), 0600u);
    HashKey again;
    ASSERT_TRUE(LoadOrCreateHashKey(file, &again, &error));
    EXPECT_EQ(again, key);
  }
}

TEST(HashKey, ProgramsStartingTogetherAgreeOnOneKey) {
  testing::TempTree tree;
  const PathString file = tree.Path("shared/key");
  std::vector<HashKey> keys(8);
  std::vector<std::thread> threads;
  for (auto& key : keys) {
    threads.emplace_back([&file, &key] {
      std::string error;
      EXPECT_TRUE(LoadOrCreateHashKey(file, &key, &error)) << error;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& key : keys) EXPECT_EQ(key, keys[0]);
}

TEST(HashKey, NoPlaceToKeepItStillGivesAKey) {
  testing::TempTree tree;
  const PathString blocker = tree.Write("file", "x");  // a file where the folder should be
  HashKey key;
  std::string error;
  EXPECT_FALSE(LoadOrCreateHashKey(blocker + "/twinsift/key", &key, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_NE(key, HashKey{});
}

TEST(HashKey, LivesBesideTheSettings) {
  testing::ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
  EXPECT_EQ(DefaultHashKeyFile(), "/somewhere/config/twinsift/content-hash-key");
  testing::ScopedEnv relative("XDG_CONFIG_HOME", "not/absolute");
  testing::ScopedEnv home("HOME", "/home/ann");
  EXPECT_EQ(DefaultHashKeyFile(), "/home/ann/.config/twinsift/content-hash-key");
}

}  // namespace
}  // namespace twinsift::platform
