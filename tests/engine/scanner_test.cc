#include "engine/scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::TempTree;

std::multiset<PathString> Listed(const FileTable& table, const PathString& root) {
  std::multiset<PathString> names;
  for (const FileEntry& e : table.Entries()) names.insert(table.Path(e).substr(root.size() + 1));
  return names;
}

struct ScanCase {
  const char* label;
  bool subfolders;
  ScanOptions options;
  ScanLimits limits;
  std::multiset<PathString> want;
};

class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("a.txt", "12345");
    tree_.Write("b.jpg", std::string(1024, 'b'));
    tree_.Write("big.bin", std::string(4096, 'c'));
    tree_.Write("empty", "");
    tree_.Write(".hidden.txt", "h");
    tree_.Write("sub/c.TXT", "cc");
    tree_.Write("sub/deeper/d.txt", "ddd");
    tree_.Write(".secret/e.txt", "eeee");
    tree_.Write("sys/f.txt", "ffffff");
  }

  std::multiset<PathString> Scan(bool subfolders, const ScanOptions& options,
                                 const ScanLimits& limits, platform::FileSystem& fs,
                                 const PathString& folder = {}) {
    FileTable table;
    Scanner scanner(fs, table, options, {tree_.Path("sys")});
    const PathString start = folder.empty() ? tree_.root() : folder;
    if (subfolders) {
      scanner.ScanFolderTree(start, limits);
    } else {
      scanner.ScanFolder(start, limits);
    }
    failures_ = scanner.Failures();
    return Listed(table, tree_.root());
  }

  TempTree tree_;
  std::vector<NotChecked> failures_;
};

TEST_F(ScannerTest, AppliesOptionsMaskAndSizes) {
  const ScanOptions plain{false, true}, hidden{true, true}, unprotected{false, false};
  const ScanLimits all{"*.*", 0, 0, {}, {}};
  const ScanCase cases[] = {
      {"recursive, hidden and system folder left out",
       true,
       plain,
       all,
       {"a.txt", "b.jpg", "big.bin", "empty", "sub/c.TXT", "sub/deeper/d.txt"}},
      {"hidden files and folders included",
       true,
       hidden,
       all,
       {"a.txt", "b.jpg", "big.bin", "empty", ".hidden.txt", "sub/c.TXT", "sub/deeper/d.txt",
        ".secret/e.txt"}},
      {"system folder searched when not protected",
       true,
       unprotected,
       all,
       {"a.txt", "b.jpg", "big.bin", "empty", "sub/c.TXT", "sub/deeper/d.txt", "sys/f.txt"}},
      {"folder alone", false, plain, all, {"a.txt", "b.jpg", "big.bin", "empty"}},
      {"mask list, case-insensitive",
       true,
       plain,
       {"*.txt;*.jpg", 0, 0, {}, {}},
       {"a.txt", "b.jpg", "sub/c.TXT", "sub/deeper/d.txt"}},
      {"empty mask adds nothing", true, plain, {"", 0, 0, {}, {}}, {}},
      {"lower limit inclusive", true, plain, {"*.*", 1024, 0, {}, {}}, {"b.jpg", "big.bin"}},
      {"upper limit inclusive",
       true,
       plain,
       {"*.*", 0, 1024, {}, {}},
       {"a.txt", "b.jpg", "empty", "sub/c.TXT", "sub/deeper/d.txt"}},
      {"both limits", true, plain, {"*.*", 3, 5, {}, {}}, {"a.txt", "sub/deeper/d.txt"}},
      {"lower above upper", true, plain, {"*.*", 10, 5, {}, {}}, {}},
      {"negative upper excludes all", true, plain, {"*.*", 0, -5120, {}, {}}, {}},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(Scan(c.subfolders, c.options, c.limits, platform::RealFileSystem()), c.want)
        << c.label;
  }
}

TEST_F(ScannerTest, ProtectedFoldersAreLeftOutAndNamed) {
  const ScanLimits all{"*.*", 0, 0, {}, {}};
  EXPECT_TRUE(
      Scan(false, {false, true}, all, platform::RealFileSystem(), tree_.Path("sys")).empty());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].path, tree_.Path("sys"));
  EXPECT_EQ(failures_[0].reason, NotCheckedReason::kProtectedFolder);
  // A recursive row on the protected folder lists its own files, not its sub-folders, and says
  // so once for the row rather than once per sub-folder.
  tree_.Write("sys/inner/g.txt", "g");
  tree_.Write("sys/inner2/h.txt", "h");
  EXPECT_EQ(Scan(true, {false, true}, all, platform::RealFileSystem(), tree_.Path("sys")),
            std::multiset<PathString>{"sys/f.txt"});
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].path, tree_.Path("sys"));
  EXPECT_EQ(failures_[0].reason, NotCheckedReason::kProtectedSubfolders);
  // Met below the row, the protected folder itself is named.
  Scan(true, {false, true}, all, platform::RealFileSystem());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0].path, tree_.Path("sys"));
  EXPECT_EQ(failures_[0].reason, NotCheckedReason::kProtectedFolder);
  // Without protection nothing is left out.
  Scan(true, {false, false}, all, platform::RealFileSystem());
  EXPECT_TRUE(failures_.empty());
}

TEST_F(ScannerTest, DatesCutAtExactLocalMidnights) {
  // One minute (and one nanosecond) either side of both midnights of the range 2024-03-09 ..
  // 2024-03-10, in two zones; New York springs forward on 2024-03-10.
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
    testing::ScopedTimeZone tz(zone);
    const platform::FileTime start = LocalMidnight({2024, 3, 9});
    const platform::FileTime end = LocalMidnight({2024, 3, 11});
    const ScanLimits limits{"*.*", 0, 0, start, end};
    const struct {
      const char* name;
      std::int64_t seconds;
      std::int32_t nanoseconds;
      bool listed;
    } cases[] = {
        {"minute_before_start", start.seconds - 60, 0, false},
        {"nanosecond_before_start", start.seconds - 1, 999'999'999, false},
        {"at_start", start.seconds, 0, true},
        {"minute_after_start", start.seconds + 60, 0, true},
        {"minute_before_end", end.seconds - 60, 0, true},
        {"nanosecond_before_end", end.seconds - 1, 999'999'999, true},
        {"at_end", end.seconds, 0, false},
        {"minute_after_end", end.seconds + 60, 0, false},
    };
    for (const auto& c : cases) {
      platform::DirEntry entry;
      entry.name = c.name;
      entry.kind = platform::EntryKind::kFile;
      entry.size = 1;
      entry.modified = {c.seconds, c.nanoseconds};
      EXPECT_EQ(PassesFileTest(entry, limits, false), c.listed) << zone << " " << c.name;
    }
    EXPECT_EQ(end.seconds - start.seconds, std::string(zone) == "UTC0" ? 48 * 3600 : 47 * 3600);
  }
}

TEST_F(ScannerTest, SkipsLinksFifosAndUnreadableFolders) {
  ASSERT_EQ(::symlink(tree_.root().c_str(), tree_.Path("sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink(tree_.Path("a.txt").c_str(), tree_.Path("link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree_.Path("pipe").c_str(), 0644), 0);
  testing::FaultyFileSystem fs;
  fs.unlistable.insert(tree_.Path("sub/deeper"));
  auto got = Scan(true, {false, true}, {"*.*", 0, 0, {}, {}}, fs);
  EXPECT_EQ(got, (std::multiset<PathString>{"a.txt", "b.jpg", "big.bin", "empty", "sub/c.TXT"}));
  // The protected folder "sys" is named too.
  ASSERT_EQ(failures_.size(), 2u);
  auto unreadable = std::find_if(failures_.begin(), failures_.end(), [](const NotChecked& f) {
    return f.reason == NotCheckedReason::kCannotList;
  });
  ASSERT_NE(unreadable, failures_.end());
  EXPECT_EQ(unreadable->path, tree_.Path("sub/deeper"));
  EXPECT_EQ(unreadable->error, EACCES);
}

TEST_F(ScannerTest, MissingFolderAndPermissionDenied) {
  // A folder to search that is missing, or is a file, is named in those words.
  const struct {
    const char* name;
    bool subfolders;
    NotCheckedReason reason;
  } roots[] = {
      {"nope", true, NotCheckedReason::kFolderMissing},
      {"nope", false, NotCheckedReason::kFolderMissing},
      {"a.txt", true, NotCheckedReason::kNotAFolder},
      {"a.txt", false, NotCheckedReason::kNotAFolder},
  };
  for (const auto& root : roots) {
    SCOPED_TRACE(root.name);
    EXPECT_TRUE(Scan(root.subfolders, {}, {"*.*", 0, 0, {}, {}}, platform::RealFileSystem(),
                     tree_.Path(root.name))
                    .empty());
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0].path, tree_.Path(root.name));
    EXPECT_EQ(failures_[0].reason, root.reason);
  }
  if (::geteuid() == 0) GTEST_SKIP() << "root reads folders without permission";
  ::chmod(tree_.Path("sub").c_str(), 0);
  auto got = Scan(true, {}, {"*.*", 0, 0, {}, {}}, platform::RealFileSystem());
  EXPECT_EQ(got.count("sub/c.TXT"), 0u);
  EXPECT_EQ(got.count("a.txt"), 1u);
}

TEST_F(ScannerTest, TwoRowsListTwice) {
  FileTable table;
  Scanner scanner(platform::RealFileSystem(), table, {}, {});
  scanner.ScanFolder(tree_.root(), {"*.txt", 0, 0, {}, {}});
  scanner.ScanFolder(tree_.root() + "/", {"*.txt", 0, 0, {}, {}});
  EXPECT_EQ(Listed(table, tree_.root()), (std::multiset<PathString>{"a.txt", "a.txt"}));
}

TEST(PseudoFileSystems, RootOfProcIsASystemFolder) {
  std::vector<platform::DirEntry> entries;
  int error = 0;
  ASSERT_TRUE(platform::RealFileSystem().ListFolder("/", &entries, &error));
  auto find = [&](const char* name) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const platform::DirEntry& e) { return e.name == name; });
  };
  auto proc = find("proc");
  ASSERT_NE(proc, entries.end());
  EXPECT_TRUE(proc->system);
  auto home = find("home");
  if (home != entries.end()) {
    EXPECT_FALSE(home->system);
  }
}

}  // namespace
}  // namespace twinsift::engine
