#include "engine/scanner.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "fs/path_utils.h"

#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using testing::TempTree;

// The listed files below root, as text with "/" between folders.
std::multiset<std::string> Listed(const FileTable& table, const PathString& root) {
  std::multiset<std::string> names;
  for (const FileEntry& e : table.Entries()) {
    std::string name = platform::PathText(table.Path(e).substr(root.size() + 1));
    std::replace(name.begin(), name.end(), static_cast<char>(platform::kPathDelimiter), '/');
    names.insert(name);
  }
  return names;
}

struct ScanCase {
  const char* label;
  bool subfolders;
  ScanOptions options;
  ScanLimits limits;
  std::multiset<std::string> want;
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

  std::multiset<std::string> Scan(bool subfolders, const ScanOptions& options,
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
            std::multiset<std::string>{"sys/f.txt"});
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
  // Windows's C library reads no rules in TZ; there the system's own zone has them.
#ifdef _WIN32
  for (const char* zone : {"UTC0"}) {
#else
  for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
#endif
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
      entry.name = testing::P(c.name);
      entry.kind = platform::EntryKind::kFile;
      entry.size = 1;
      entry.modified = {c.seconds, c.nanoseconds};
      EXPECT_EQ(PassesFileTest(entry, limits, false), c.listed) << zone << " " << c.name;
    }
    EXPECT_EQ(end.seconds - start.seconds, std::string(zone) == "UTC0" ? 48 * 3600 : 47 * 3600);
  }
}

#ifndef _WIN32
TEST_F(ScannerTest, SkipsLinksFifosAndUnreadableFolders) {
  ASSERT_EQ(::symlink(tree_.root().c_str(), tree_.Path("sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink(tree_.Path("a.txt").c_str(), tree_.Path("link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(tree_.Path("pipe").c_str(), 0644), 0);
  testing::FaultyFileSystem fs;
  fs.unlistable.insert(tree_.Path("sub/deeper"));
  auto got = Scan(true, {false, true}, {"*.*", 0, 0, {}, {}}, fs);
  EXPECT_EQ(got, (std::multiset<std::string>{"a.txt", "b.jpg", "big.bin", "empty", "sub/c.TXT"}));
  // The protected folder "sys" is named too.
  ASSERT_EQ(failures_.size(), 2u);
  auto unreadable = std::find_if(failures_.begin(), failures_.end(), [](const NotChecked& f) {
    return f.reason == NotCheckedReason::kCannotList;
  });
  ASSERT_NE(unreadable, failures_.end());
  EXPECT_EQ(unreadable->path, tree_.Path("sub/deeper"));
  EXPECT_EQ(unreadable->error, EACCES);
}
#endif

#ifndef _WIN32
// A name its folder lists but whose details cannot be read is named, never passed over, and the
// rest of its folder is still searched. (A Windows listing gives every name with its details.)
TEST_F(ScannerTest, EntriesWhoseDetailsCannotBeReadAreNamed) {
  testing::FaultyFileSystem fs;
  for (const char* name : {"b.jpg", ".hidden.txt", "sub/deeper"}) {
    fs.unstatable.insert(tree_.Path(name));
  }
  using Named = std::set<std::tuple<PathString, NotCheckedReason, int>>;
  constexpr auto kFile = NotCheckedReason::kCannotOpen;
  constexpr auto kFolder = NotCheckedReason::kCannotList;
  constexpr auto kProtected = NotCheckedReason::kProtectedFolder;
  const struct {
    const char* label;
    bool subfolders;
    bool hidden;
    const char* mask;
    std::multiset<PathString> found;
    Named named;
  } cases[] = {
      {"tree",
       true,
       false,
       "*.*",
       {"a.txt", "big.bin", "empty", "sub/c.TXT"},
       {{"b.jpg", kFile, EACCES}, {"sub/deeper", kFolder, EACCES}, {"sys", kProtected, 0}}},
      {"hidden included",
       true,
       true,
       "*.*",
       {"a.txt", "big.bin", "empty", "sub/c.TXT", ".secret/e.txt"},
       {{"b.jpg", kFile, EACCES},
        {".hidden.txt", kFile, EACCES},
        {"sub/deeper", kFolder, EACCES},
        {"sys", kProtected, 0}}},
      // The mask leaves the file out whatever its details; folders are not masked.
      {"masked",
       true,
       false,
       "*.txt",
       {"a.txt", "sub/c.TXT"},
       {{"sub/deeper", kFolder, EACCES}, {"sys", kProtected, 0}}},
      {"one folder",
       false,
       false,
       "*.*",
       {"a.txt", "big.bin", "empty"},
       {{"b.jpg", kFile, EACCES}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (unsigned walkers : {0u, 4u}) {
      ScanOptions options{c.hidden, true};
      options.Walkers = walkers;
      EXPECT_EQ(Scan(c.subfolders, options, {c.mask, 0, 0, {}, {}}, fs), c.found);
      Named named;
      for (const NotChecked& f : failures_) {
        named.emplace(f.path.substr(tree_.root().size() + 1), f.reason, f.error);
      }
      EXPECT_EQ(named, c.named) << walkers << " walkers";
    }
  }
}

// The same on the real file system, as a user who may read the names in a folder but not
// look inside it.
TEST_F(ScannerTest, FolderWhoseNamesAloneCanBeRead) {
  ASSERT_EQ(::chmod(tree_.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree_.Path("sub").c_str(), 0744), 0);
  for (PathString up = tree_.root(); up != "/";) {
    up = fs::WithoutEndingDelimiter(fs::FolderWithDelimiterOf(up));
    if (up.empty()) break;
    struct stat st {};
    // The test cannot be run by an ordinary user below a folder closed to others.
    if (::stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      GTEST_SKIP() << up << " is closed to other users";
    }
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // In the child, without gtest: the outcome goes back as the exit status.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    const std::multiset<PathString> found =
        Scan(true, {false, true}, {"*.*", 0, 0, {}, {}}, platform::RealFileSystem());
    if (found != std::multiset<PathString>{"a.txt", "b.jpg", "big.bin", "empty"}) ::_exit(11);
    std::set<std::tuple<PathString, NotCheckedReason, int>> named;
    for (const NotChecked& f : failures_) named.emplace(f.path, f.reason, f.error);
    const std::set<std::tuple<PathString, NotCheckedReason, int>> want{
        {tree_.Path("sub/c.TXT"), NotCheckedReason::kCannotOpen, EACCES},
        {tree_.Path("sub/deeper"), NotCheckedReason::kCannotList, EACCES},
        {tree_.Path("sys"), NotCheckedReason::kProtectedFolder, 0}};
    ::_exit(named == want ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 10: no ordinary user to be; 11: the files found; 12: the names of those not checked.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::chmod(tree_.Path("sub").c_str(), 0755);
}
#endif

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
#ifndef _WIN32
  if (::geteuid() == 0) GTEST_SKIP() << "root reads folders without permission";
  ::chmod(tree_.Path("sub").c_str(), 0);
  auto got = Scan(true, {}, {"*.*", 0, 0, {}, {}}, platform::RealFileSystem());
  EXPECT_EQ(got.count("sub/c.TXT"), 0u);
  EXPECT_EQ(got.count("a.txt"), 1u);
#endif
}

TEST_F(ScannerTest, TwoRowsListTwice) {
  FileTable table;
  Scanner scanner(platform::RealFileSystem(), table, {}, {});
  scanner.ScanFolder(tree_.root(), {"*.txt", 0, 0, {}, {}});
  scanner.ScanFolder(tree_.root() + platform::PathChar{'/'}, {"*.txt", 0, 0, {}, {}});
  EXPECT_EQ(Listed(table, tree_.root()), (std::multiset<std::string>{"a.txt", "a.txt"}));
}

// The table and the failures as the walk left them, in their order.
struct WalkResult {
  std::vector<std::tuple<PathString, std::int64_t, platform::FileId, bool>> files;
  std::vector<std::tuple<PathString, NotCheckedReason, int>> failures;
};

// A file system that sets the stop flag while it lists one folder.
class StoppingFileSystem : public testing::FaultyFileSystem {
 public:
  PathString stop_in;
  std::atomic<bool> stop{false};

  bool ListFolder(const PathString& folder, std::vector<platform::DirEntry>* entries,
                  int* error) override {
    const bool ok = FaultyFileSystem::ListFolder(folder, entries, error);
    if (fs::WithoutEndingDelimiter(folder) == stop_in) stop = true;
    return ok;
  }
};

class ParallelWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folders of several levels and widths, so that walkers run ahead of the table.
    for (int top = 0; top < 6; ++top) {
      const std::string t = "t" + std::to_string(top);
      tree_.Write(t + "/f.txt", std::string(static_cast<std::size_t>(top + 1), 'x'));
      for (int mid = 0; mid < 5; ++mid) {
        const std::string m = t + "/m" + std::to_string(mid);
        tree_.Write(m + "/a.txt", "a");
        tree_.Write(m + "/.hidden.txt", "h");
        tree_.Write(m + "/deep/deeper/z.bin", std::string(static_cast<std::size_t>(mid), 'z'));
      }
      tree_.Write(t + "/.cache/c.txt", "c");
    }
    tree_.Write("root.txt", "r");
    tree_.Write(".top/hidden.txt", "h");
    tree_.Write("sys/s.txt", "s");
    tree_.Write("sys/inner/i.txt", "i");
    tree_.Folder("t2/m1/empty");
    fs_.unlistable.insert(tree_.Path("t3/m2"));
    fs_.unlistable.insert(tree_.Path("t0/m4/deep/deeper"));
    fs_.unstatable.insert(tree_.Path("t1/m3/a.txt"));
    fs_.unstatable.insert(tree_.Path("t4/m0/deep"));
  }

  WalkResult Walk(unsigned walkers, bool hidden, std::size_t ahead, const PathString& folder,
                  std::atomic<bool>* stop = nullptr) {
    FileTable table;
    ScanOptions options{hidden, true};
    options.Walkers = walkers;
    options.WalkAhead = ahead;
    std::atomic<std::int64_t> listed{0};
    Scanner scanner(fs_, table, options, {tree_.Path("sys")}, stop, &listed);
    scanner.ScanFolderTree(folder, {"*.*", 0, 0, {}, {}});
    WalkResult result;
    for (const FileEntry& e : table.Entries()) {
      result.files.emplace_back(table.Path(e), e.size, e.id, table.IsReference(e));
    }
    for (const NotChecked& f : scanner.Failures()) {
      result.failures.emplace_back(f.path, f.reason, f.error);
    }
    EXPECT_EQ(listed.load(), static_cast<std::int64_t>(table.FileCount()));
    return result;
  }

  TempTree tree_;
  StoppingFileSystem fs_;
};

TEST_F(ParallelWalkTest, SameTableAndFailuresAsTheSerialWalk) {
  const struct {
    const char* label;
    bool hidden;
    std::size_t ahead;
    std::string folder;
  } cases[] = {
      {"plain", false, 1 << 14, ""},
      {"hidden included", true, 1 << 14, ""},
      // Walkers wait for the table after every folder they list.
      {"one entry ahead", true, 1, ""},
      {"row inside a protected folder", false, 1 << 14, "sys"},
      {"missing row", false, 1 << 14, "nope"},
      {"unreadable row", false, 1 << 14, "t3/m2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const PathString folder = tree_.Path(c.folder);
    const WalkResult serial = Walk(0, c.hidden, c.ahead, folder);
    if (c.folder.empty()) {
      ASSERT_GT(serial.files.size(), 60u);
      // Two unreadable folders, the protected one, and a file and a folder without details.
      ASSERT_EQ(serial.failures.size(), 5u);
    }
    ASSERT_FALSE(serial.failures.empty() && serial.files.empty());
    for (unsigned walkers : {1u, 3u, 16u}) {
      for (int round = 0; round < 5; ++round) {
        const WalkResult parallel = Walk(walkers, c.hidden, c.ahead, folder);
        ASSERT_EQ(parallel.files, serial.files) << walkers << " walkers";
        ASSERT_EQ(parallel.failures, serial.failures) << walkers << " walkers";
      }
    }
  }
}

// A stop met while one folder is listed: the serial walk keeps what it had at that point, and
// a parallel walk keeps that or less, never a file or failure from after it.
TEST_F(ParallelWalkTest, StopKeepsAPrefixOfTheSerialWalk) {
  const WalkResult full = Walk(0, true, 1 << 14, tree_.root());
  for (const char* stop_in : {"", "t1", "t2/m3/deep", "t4/m0", "t1/m2/deep/deeper"}) {
    SCOPED_TRACE(stop_in);
    fs_.stop_in = tree_.Path(stop_in);
    fs_.stop = false;
    const WalkResult serial = Walk(0, true, 1 << 14, tree_.root(), &fs_.stop);
    ASSERT_TRUE(fs_.stop);
    ASSERT_LT(serial.files.size(), full.files.size());
    for (unsigned walkers : {1u, 3u, 16u}) {
      for (int round = 0; round < 5; ++round) {
        fs_.stop = false;
        const WalkResult parallel = Walk(walkers, true, 1 << 14, tree_.root(), &fs_.stop);
        ASSERT_LE(parallel.files.size(), serial.files.size());
        ASSERT_TRUE(std::equal(parallel.files.begin(), parallel.files.end(), serial.files.begin()));
        ASSERT_LE(parallel.failures.size(), serial.failures.size());
        ASSERT_TRUE(std::equal(parallel.failures.begin(), parallel.failures.end(),
                               serial.failures.begin()));
        // The root is listed by the walk's own thread: a stop there is met at the same point.
        if (*stop_in == '\0') {
          ASSERT_EQ(parallel.files, serial.files);
          ASSERT_EQ(parallel.failures, serial.failures);
        }
      }
    }
  }
  // A stop before the walk lists nothing.
  fs_.stop_in.clear();
  fs_.stop = true;
  for (unsigned walkers : {0u, 3u}) {
    const WalkResult none = Walk(walkers, true, 1 << 14, tree_.root(), &fs_.stop);
    EXPECT_TRUE(none.files.empty());
    EXPECT_TRUE(none.failures.empty());
  }
}

#ifndef _WIN32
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

#endif

TEST_F(ScannerTest, NamesLeftByAnInterruptedActionAreNamedWhateverTheOptions) {
  const PathString claimed = tree_.Write("sub/.c.TXT.twinsift-Ab12Cd", "cc");
  const PathString spare = tree_.Write(".a.txt.twinsift-new-zz99QQ", "12345");
  tree_.Write("sub/.c.TXT.twinsift-short", "not ours");
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden included" : "hidden left out");
    ScanOptions options;
    options.IncludeHidden = hidden;
    ScanLimits limits;
    limits.Mask = "*.jpg";
    testing::FaultyFileSystem fs;
    const auto found = Scan(true, options, limits, fs);
    EXPECT_EQ(found, (std::multiset<std::string>{"b.jpg"}));
    std::map<PathString, std::string> named;
    for (const NotChecked& n : failures_) {
      if (n.reason == NotCheckedReason::kLeftClaimed || n.reason == NotCheckedReason::kLeftTemporary) {
        named[n.path] = ReasonText(n);
      }
    }
    EXPECT_EQ(named, (std::map<PathString, std::string>{
                         {claimed, "left by an interrupted action: rename it back to c.TXT"},
                         {spare, "left by an interrupted action: a spare copy, safe to delete"}}));
  }
}

#ifndef _WIN32
// Trash folders are left out and named, wherever the walk meets them and however the root is
// reached; searched, every file below one is known as in the trash.
TEST(ScannerTrash, LeftOutAndNamedOrSearchedAndKnown) {
  TempTree tree;
  tree.Write("docs/a.txt", "a");
  tree.Write("home/Trash/files/a.txt", "a");
  tree.Write("home/Trash/files/old/b.txt", "b");
  tree.Write("mnt/.Trash-0/files/c.txt", "c");
  tree.Write("mnt/.Trash/0/files/d.txt", "d");
  tree.Write("mnt/.Trash/1/e.txt", "e");  // another user's: not a trash folder of ours
  tree.Write("mnt/Trash/f.txt", "f");     // the name alone makes no trash folder
  const PathString root = std::filesystem::canonical(tree.root()).native();
  const PathString link = root + "-link";
  ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);
  const std::vector<PathString> trash = {root + "/home/Trash", root + "/mnt/.Trash-0",
                                         root + "/mnt/.Trash/0"};
  const std::set<std::string> in_trash = {"home/Trash/files/a.txt", "home/Trash/files/old/b.txt",
                                          "mnt/.Trash-0/files/c.txt",
                                          "mnt/.Trash/0/files/d.txt"};
  const std::set<std::string> live = {"docs/a.txt", "mnt/.Trash/1/e.txt", "mnt/Trash/f.txt"};
  const std::vector<PathString> trash_named = {"/home/Trash", "/mnt/.Trash-0", "/mnt/.Trash/0"};
  const ScanLimits all{"*.*", 0, 0, {}, {}};
  const struct {
    const char* label;
    PathString start;  // the root as the user gives it
    bool include_trash;
    std::set<std::string> files;  // listed, below root
    std::vector<PathString> named;  // folders named as trash left out, below the start
  } cases[] = {
      {"left out", root, false, live, trash_named},
      {"left out, through a link", link, false, live, trash_named},
      {"searched", root, true, [&] {
         std::set<std::string> all_files = live;
         all_files.insert(in_trash.begin(), in_trash.end());
         return all_files;
       }(), {}},
      {"searched, through a link", link, true, [&] {
         std::set<std::string> all_files = live;
         all_files.insert(in_trash.begin(), in_trash.end());
         return all_files;
       }(), {}},
      {"a root in the trash, left out", root + "/home/Trash/files", false, {}, {"/home/Trash/files"}},
      {"a root in the trash, searched", link + "/home/Trash/files", true,
       {"home/Trash/files/a.txt", "home/Trash/files/old/b.txt"}, {}},
  };
  for (const auto& c : cases) {
    for (unsigned walkers : {0u, 4u}) {
      SCOPED_TRACE(std::string(c.label) + ", walkers " + std::to_string(walkers));
      ScanOptions options{true, true};
      options.Walkers = walkers;
      options.IncludeTrash = c.include_trash;
      FileTable table;
      Scanner scanner(platform::RealFileSystem(), table, options, {});
      scanner.SetTrashFolders(trash);
      scanner.ScanFolderTree(c.start, all);
      const PathString base = c.start.starts_with(link) ? link : root;
      std::set<std::string> files;
      for (const FileEntry& e : table.Entries()) {
        const std::string name = table.Path(e).substr(base.size() + 1);
        files.insert(name);
        EXPECT_EQ(table.InTrash(e), in_trash.contains(name)) << name;
      }
      EXPECT_EQ(files, c.files);
      std::vector<PathString> named;
      for (const NotChecked& f : scanner.Failures()) {
        EXPECT_EQ(f.reason, NotCheckedReason::kTrashFolder) << f.path;
        EXPECT_TRUE(f.IsFolder());
        named.push_back(f.path.substr(base.size()));
      }
      std::sort(named.begin(), named.end());
      EXPECT_EQ(named, c.named);
    }
  }
  // The single-folder search leaves a trash folder out the same way.
  FileTable table;
  Scanner scanner(platform::RealFileSystem(), table, ScanOptions{true, true}, {});
  scanner.SetTrashFolders(trash);
  scanner.ScanFolder(link + "/mnt/.Trash-0/files", all);
  EXPECT_EQ(table.FileCount(), 0u);
  ASSERT_EQ(scanner.Failures().size(), 1u);
  EXPECT_EQ(ReasonText(scanner.Failures()[0]), "a trash folder, not searched");
  ::unlink(link.c_str());
}
#endif

}  // namespace
}  // namespace twinsift::engine
