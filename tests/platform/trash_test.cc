/*
 * Runs MoveToTrash on real files and reads back what it left: the item under files/ and a
 * .trashinfo of the same name under info/ with its origin and date. One fixture points
 * XDG_DATA_HOME at a temporary tree, so items land in a home trash there. The other puts items on
 * /dev/shm, which must be a different file system, so they land in a trash at the top of that
 * mount. The helpers parse the info files independently of the code under test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/file_operations.h"
#include "temp_tree.h"

namespace twinsift::platform {
namespace {

using testing::TempTree;

// A file that cannot be opened reads as empty, so comparing with non-empty text also proves that
// the file exists.
std::string ReadBytes(const PathString& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses lstat, so a link whose target is gone still counts as existing.
bool Exists(const PathString& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A folder that is missing or cannot be read gives an empty set, because the error_code overload
// does not throw.
std::set<PathString> Names(const PathString& folder) {
  std::set<PathString> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes %XX; a malformed escape fails the test.
PathString Decode(const std::string& text) {
  PathString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: for "%41" at the end, i + 2 is the last index and
    // passes; for "%4" it equals the size and the escape is malformed.
    const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      ADD_FAILURE() << "bad escape in " << text;
      return out;
    }
    out += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step then passes the percent sign.
    i += 2;
  }
  return out;
}

// raw_path is the value as written, still escaped, so its bytes can be checked; path is the same
// value decoded.
struct TrashInfo {
  std::string header;
  std::string raw_path;
  PathString path;
  std::string date;
};

// The first line is taken as the header whatever it says. A missing file or key leaves its fields
// empty, and a repeated key keeps the last value.
TrashInfo ReadInfo(const PathString& file) {
  std::ifstream in(file);
  TrashInfo info;
  std::getline(in, info.header);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Path=", 0) == 0) info.raw_path = line.substr(5);
    if (line.rfind("DeletionDate=", 0) == 0) info.date = line.substr(13);
  }
  info.path = Decode(info.raw_path);
  return info;
}

// The date as local time, or -1 when it is not YYYY-MM-DDThh:mm:ss.
std::time_t ParseLocalDate(const std::string& text) {
  std::tm tm{};
  const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  // The length is checked because strptime also takes fields without their leading zeros, such as
  // a month written "1".
  if (end == nullptr || *end != '\0' || text.size() != 19) return -1;
  // Lets mktime work out whether daylight saving time applies instead of assuming it does not.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Accepts a percent sign without looking at what follows it; Decode is what fails on a bad escape.
bool OnlyUnreservedBytes(const std::string& text) {
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '%';
    if (!ok) return false;
  }
  return true;
}

// A home trash in a temporary folder, on the same file system as the items' temporary tree.
class HomeTrashTest : public ::testing::Test {
 protected:
  // The path for xdg_ comes from data_, so data_ has to stay declared before it: members are built
  // in order of declaration.
  HomeTrashTest() : xdg_("XDG_DATA_HOME", data_.Path("share")), zone_("XYZ-5") {}

  PathString TrashPath(const std::string& relative) const {
    return data_.Path("share/Trash/" + relative);
  }

  TempTree tree_;
  TempTree data_;
  testing::ScopedEnv xdg_;
  testing::ScopedTimeZone zone_;  // five hours east of UTC, so a UTC date would show
};

TEST_F(HomeTrashTest, MovesItemsAwayWithTheirPlaceAndDateRecorded) {
  // The literal %41 must itself be escaped, as %2541, or it would decode to "A". The \xff\xfe name
  // is not valid UTF-8 and must come back byte for byte.
  const PathString names[] = {"a.jpg", "with space %41.txt", "bad \xff\xfe byte", "README"};
  for (const PathString& name : names) {
    SCOPED_TRACE(name);
    const PathString item = tree_.Write("photos/" + name, "bytes of " + name);
    // Taken on both sides of the move, so the recorded second must fall between them. A UTC time
    // read as local time here would be 18000 seconds too early.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(MoveToTrash(item).value(), 0);
    const std::time_t after = std::time(nullptr);

    EXPECT_FALSE(Exists(item));
    EXPECT_EQ(ReadBytes(TrashPath("files/" + name)), "bytes of " + name);
    const TrashInfo info = ReadInfo(TrashPath("info/" + name + ".trashinfo"));
    EXPECT_EQ(info.header, "[Trash Info]");
    EXPECT_EQ(info.path, item);
    EXPECT_TRUE(OnlyUnreservedBytes(info.raw_path)) << info.raw_path;
    const std::time_t deleted = ParseLocalDate(info.date);
    EXPECT_GE(deleted, before) << info.date;
    EXPECT_LE(deleted, after) << info.date;
  }
  // The empty string stands for the Trash folder itself.
  for (const char* folder : {"", "/files", "/info"}) {
    struct stat st {};
    ASSERT_EQ(::stat((data_.Path("share/Trash") + folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(HomeTrashTest, MovesAFolderWithEverythingInIt) {
  tree_.Write("album/x.jpg", "x");
  tree_.Write("album/deep/y.jpg", "y");
  // The trailing slash must not end up in the entry's name or in the recorded path.
  ASSERT_EQ(MoveToTrash(tree_.Path("album") + "/").value(), 0);
  EXPECT_FALSE(Exists(tree_.Path("album")));
  EXPECT_EQ(ReadBytes(TrashPath("files/album/deep/y.jpg")), "y");
  EXPECT_EQ(ReadInfo(TrashPath("info/album.trashinfo")).path, tree_.Path("album"));
}

TEST_F(HomeTrashTest, RecordsTheRealPlaceOfARoundaboutPath) {
  // The folder must exist, or the system could not resolve "sub/..".
  tree_.Folder("sub");
  tree_.Write("a.jpg", "a");
  ASSERT_EQ(MoveToTrash(tree_.Path("sub/../a.jpg")).value(), 0);
  EXPECT_EQ(ReadInfo(TrashPath("info/a.jpg.trashinfo")).path, tree_.Path("a.jpg"));
}

TEST_F(HomeTrashTest, SameNamesGetDistinctEntriesAndLeftoversStayUntouched) {
  // An entry without its info file, as a crash could leave: it must not be overwritten.
  data_.Write("share/Trash/files/a.jpg", "leftover");
  data_.Folder("share/Trash/info");
  const PathString first = tree_.Write("one/a.jpg", "first");
  const PathString second = tree_.Write("two/a.jpg", "second");
  ASSERT_EQ(MoveToTrash(first).value(), 0);
  ASSERT_EQ(MoveToTrash(second).value(), 0);

  EXPECT_EQ(ReadBytes(TrashPath("files/a.jpg")), "leftover");
  const std::set<PathString> files = Names(TrashPath("files"));
  // The leftover and the two items moved in.
  ASSERT_EQ(files.size(), 3u);
  std::set<PathString> expected_infos;
  std::set<PathString> origins;
  for (const PathString& name : files) {
    if (name == "a.jpg") continue;
    expected_infos.insert(name + ".trashinfo");
    const TrashInfo info = ReadInfo(TrashPath("info/" + name + ".trashinfo"));
    origins.insert(info.path);
    // Ties each entry's content to the origin in its own info file, whichever names the two were
    // given.
    EXPECT_EQ(ReadBytes(TrashPath("files/" + name)), info.path == first ? "first" : "second");
  }
  // An exact match: no info file for the leftover, and none without an entry in files.
  EXPECT_EQ(Names(TrashPath("info")), expected_infos);
  EXPECT_EQ(origins, (std::set<PathString>{first, second}));
}

TEST_F(HomeTrashTest, AMissingItemFailsAndLeavesNoInfoFile) {
  EXPECT_EQ(MoveToTrash(tree_.Path("missing.jpg")).value(), ENOENT);
  EXPECT_TRUE(Names(TrashPath("info")).empty());
}

TEST_F(HomeTrashTest, AVeryLongNameStillGetsAnInfoFile) {
  // 254 bytes fit the usual limit of 255 for a name, but with the 10 of ".trashinfo" they would be
  // 264. The entry may be renamed, while the info file still records the full path.
  const PathString name = std::string(250, 'n') + ".jpg";
  const PathString item = tree_.Write(name, "long");
  ASSERT_EQ(MoveToTrash(item).value(), 0);
  const std::set<PathString> files = Names(TrashPath("files"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadBytes(TrashPath("files/" + *files.begin())), "long");
  EXPECT_EQ(ReadInfo(TrashPath("info/" + *files.begin() + ".trashinfo")).path, item);
}

// Items on /dev/shm go to a trash at its top, named after the user; the test removes what it
// made there.
class TopDirectoryTrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/dev/shm/twinsift-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    struct stat shm {};
    struct stat home {};
    ASSERT_EQ(::stat(folder_.c_str(), &shm), 0);
    ASSERT_EQ(::stat(data_.root().c_str(), &home), 0);
    // On a shared file system the item would go to the home trash, and the case tested here would
    // not arise.
    if (shm.st_dev == home.st_dev) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    for (const char* name : {"/dev/shm/.Trash", uid_trash_.c_str()}) {
      if (Exists(name)) GTEST_SKIP() << name << " exists already; not touching it";
    }
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (made_shared_) std::filesystem::remove_all("/dev/shm/.Trash", ec);
    std::filesystem::remove_all(uid_trash_, ec);
  }

  void MakeShared(mode_t mode) {
    ASSERT_EQ(::mkdir("/dev/shm/.Trash", 0700), 0);
    made_shared_ = true;
    // A separate chmod, because the umask can take bits away from the mode given to mkdir.
    ASSERT_EQ(::chmod("/dev/shm/.Trash", mode), 0);
  }

  TempTree data_;
  testing::ScopedEnv xdg_{"XDG_DATA_HOME", data_.Path("share")};
  PathString folder_;
  const std::string uid_ = std::to_string(::getuid());
  const PathString uid_trash_ = "/dev/shm/.Trash-" + uid_;
  bool made_shared_ = false;
};

TEST_F(TopDirectoryTrashTest, UsesTheSharedTrashOnlyWhenItIsStickyAndReal) {
  // A trash at the top of a mount records paths relative to that top, so the expected value is the
  // folder's own name followed by "/b c.jpg".
  const std::string relative = folder_.substr(std::string("/dev/shm/").size()) + "/b c.jpg";
  struct Case {
    const char* what;
    mode_t shared_mode;  // 0: no shared .Trash
    bool symlink;
    PathString trash;
  };
  const Case cases[] = {
      {"no shared trash", 0, false, uid_trash_},
      {"sticky shared trash", 01777, false, "/dev/shm/.Trash/" + uid_},
      {"shared trash without sticky bit", 0777, false, uid_trash_},
      {"shared trash through a link", 01777, true, uid_trash_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Clears what the row before left, so each row starts without a trash. For a link, remove_all
    // deletes the link and not its target.
    std::filesystem::remove_all("/dev/shm/.Trash", ec);
    std::filesystem::remove_all(uid_trash_, ec);
    if (c.shared_mode != 0 && !c.symlink) MakeShared(c.shared_mode);
    if (c.symlink) {
      ASSERT_EQ(::mkdir((folder_ + "/real").c_str(), 0700), 0);
      // The target has the sticky bit, so the link is the only thing that can rule this trash out.
      ASSERT_EQ(::chmod((folder_ + "/real").c_str(), c.shared_mode), 0);
      ASSERT_EQ(::symlink((folder_ + "/real").c_str(), "/dev/shm/.Trash"), 0);
      made_shared_ = true;
    }
    const PathString item = folder_ + "/b c.jpg";
    std::ofstream(item) << "shm bytes";

    ASSERT_EQ(MoveToTrash(item).value(), 0);
    EXPECT_FALSE(Exists(item));
    EXPECT_EQ(ReadBytes(c.trash + "/files/b c.jpg"), "shm bytes");
    const TrashInfo info = ReadInfo(c.trash + "/info/b c.jpg.trashinfo");
    EXPECT_EQ(info.path, relative);
    EXPECT_NE(ParseLocalDate(info.date), -1) << info.date;
    EXPECT_TRUE(Names(data_.root()).empty()) << "the home trash was used";
    struct stat st {};
    // lstat, so that a link in the trash's place would fail the folder check below.
    ASSERT_EQ(::lstat(c.trash.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (c.symlink) {
      EXPECT_TRUE(Names(folder_ + "/real").empty()) << "followed the link";
      std::filesystem::remove("/dev/shm/.Trash", ec);
      std::filesystem::remove_all(folder_ + "/real", ec);
    }
  }
}

}  // namespace
}  // namespace twinsift::platform
