// The installation's hash key: made once, kept private, read back the same.
#include "platform/hash_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "temp_tree.h"

namespace twinsift::platform {
namespace {

// Masks with 07777 to drop the file type bits that stat puts in st_mode, so the result compares
// directly with values such as 0600u. It follows a symbolic link to its target.
mode_t ModeOf(const PathString& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(HashKey, CreatedPrivateOnceThenReadBack) {
  testing::TempTree tree;
  // Nothing makes config/twinsift beforehand, so the call has to make the folders as well as the
  // file.
  const PathString file = tree.Path("config/twinsift/content-hash-key");
  HashKey first, again;
  std::string error;
  ASSERT_TRUE(LoadOrCreateHashKey(file, &first, &error)) << error;
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(tree.Path("config/twinsift")), 0700u);
  ASSERT_TRUE(LoadOrCreateHashKey(file, &again, &error)) << error;
  EXPECT_EQ(again, first);
  // Two loads that both left the key zeroed would pass the equality above; this check rules that
  // out.
  EXPECT_NE(first, HashKey{});
}

TEST(HashKey, KeyOthersCouldReadOrThatIsDamagedIsReplacedWithOneWarning) {
  struct Case {
    const char* name;
    mode_t mode;
    std::string bytes;
    bool other_owner;
    const char* warning;
  };
  const std::string forgotten =
      "; a new key was made, and checksums remembered under the old key are forgotten";
  // Each row has one flaw, in mode, length or owner, and is right in the other two, so the warning
  // can only come from that flaw.
  const Case cases[] = {
      {"readable by others", 0644, std::string(16, 'k'), false,
       "the key may have been read by others"},
      {"readable by the group", 0640, std::string(16, 'k'), false,
       "the key may have been read by others"},
      {"empty", 0600, "", false, "was empty"},
      {"too short", 0600, std::string(5, 'k'), false, "held 5 bytes instead of 16"},
      {"too long", 0600, std::string(17, 'k'), false, "held 17 bytes instead of 16"},
      {"of another user", 0600, std::string(16, 'k'), true, "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other rows need no special rights, so an ordinary user still runs them.
    if (c.other_owner && ::geteuid() != 0) {
      std::printf("skipped \"%s\": giving a file away needs root\n", c.name);
      continue;
    }
    testing::TempTree tree;
    const PathString file = tree.Write("key", c.bytes);
    // Set with chmod because the umask can take bits away from the mode a file is created with.
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    HashKey key;
    std::string error, warning;
    ASSERT_TRUE(LoadOrCreateHashKey(file, &key, &error, &warning)) << error;
    // The whole text is compared. For the 5-byte row it is the file's path, "held 5 bytes instead
    // of 16" and the shared ending about the new key.
    EXPECT_EQ(warning, "the key file " + file + ": " + c.warning + forgotten);
    EXPECT_NE(key, HashKey{});
    // Matters for the rows with 16 bytes, where the old content could have served as a key: it
    // must not be taken over.
    EXPECT_NE(std::string(key.begin(), key.end()), c.bytes);
    EXPECT_EQ(ModeOf(file), 0600u);
    HashKey again;
    // Emptied first, so that text left from the first load cannot be taken for a second warning.
    warning.clear();
    ASSERT_TRUE(LoadOrCreateHashKey(file, &again, &error, &warning));
    EXPECT_EQ(again, key);
    EXPECT_EQ(warning, "") << "the new key is good: nothing more to say";
  }
}

// A link may lead into another user's files or a device; a FIFO would hold the program for
// ever. None is read as a key, and none is replaced by a plain file.
TEST(HashKey, NameThatIsNotARegularFileIsLeftAlone) {
  struct Case {
    const char* name;
    // Puts the row's object at the key's name; elsewhere is the path of a well-formed key file
    // that a link can lead to.
    std::function<void(const PathString& key, const PathString& elsewhere)> make;
    const char* what;
  };
  const Case cases[] = {
      {"link to a good key",
       [](const PathString& key, const PathString& elsewhere) {
         ASSERT_EQ(::symlink(elsewhere.c_str(), key.c_str()), 0);
       },
       "a symbolic link"},
      {"link to nowhere",
       [](const PathString& key, const PathString& elsewhere) {
         ASSERT_EQ(::symlink((elsewhere + "-missing").c_str(), key.c_str()), 0);
       },
       "a symbolic link"},
      {"FIFO",
       [](const PathString& key, const PathString&) {
         ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
       },
       "a FIFO"},
      {"folder",
       [](const PathString& key, const PathString&) {
         ASSERT_EQ(::mkdir(key.c_str(), 0700), 0);
       },
       "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempTree tree;
    const std::string good(16, 'g');
    const PathString elsewhere = tree.Write("elsewhere", good);
    // With the right length and a private mode, the target would pass as a key if it were opened
    // directly, so only the link can be the reason for refusal.
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
    const PathString file = tree.Path("key");
    c.make(file, elsewhere);
    struct stat before {};
    // lstat looks at the entry itself; stat would follow the links and fail on the one that leads
    // nowhere.
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    HashKey key;
    std::string error, warning;
    EXPECT_FALSE(LoadOrCreateHashKey(file, &key, &error, &warning));
    EXPECT_EQ(error, "the key file " + file + " is " + c.what + "; it is left alone");
    EXPECT_NE(std::string(key.begin(), key.end()), good);
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    // The mode includes the type bits, so the same inode and mode show that the entry is still the
    // same link, FIFO or folder.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    std::ifstream in(elsewhere);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Nothing may have been written through the link either.
    EXPECT_EQ(kept, good);
  }
}

TEST(HashKey, ProgramsStartingTogetherAgreeOnOneKey) {
  testing::TempTree tree;
  const PathString file = tree.Path("shared/key");
  // Sized before the threads start: each thread writes to its own element by reference, and
  // growing the vector would move the elements.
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
  // A file in the folder's place stops root too, which a folder without write permission would
  // not.
  const PathString blocker = tree.Write("file", "x");  // a file where the folder should be
  HashKey key;
  std::string error;
  EXPECT_FALSE(LoadOrCreateHashKey(blocker + "/twinsift/key", &key, &error));
  EXPECT_FALSE(error.empty());
  // A false return still fills in the key, so the caller has one to work with for this run.
  EXPECT_NE(key, HashKey{});
}

TEST(HashKey, LivesBesideTheSettings) {
  testing::ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
  EXPECT_EQ(DefaultHashKeyFile(), "/somewhere/config/twinsift/content-hash-key");
  // A relative value is passed over, and the path is then built from HOME and .config.
  testing::ScopedEnv relative("XDG_CONFIG_HOME", "not/absolute");
  testing::ScopedEnv home("HOME", "/home/ann");
  EXPECT_EQ(DefaultHashKeyFile(), "/home/ann/.config/twinsift/content-hash-key");
}

}  // namespace
}  // namespace twinsift::platform
