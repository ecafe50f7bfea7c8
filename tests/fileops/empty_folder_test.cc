/*
 * Runs the empty-folder removal and the tree walk beneath it on real folders in a temporary tree.
 * RemoveEmptyFolder walks a folder and notes what it finds in a numbered table; a folder with
 * nothing noted goes to the trash, and one with findings stays. The tests judge the outcome by
 * looking at the disk, the table and a redirected trash. The later tests call WalkFolderTree
 * directly to pin down its order, its masks, how a callback stops it and how it reports folders it
 * cannot list.
 */
#include "fileops/empty_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "temp_tree.h"

namespace twinsift::fileops {
namespace {

namespace stdfs = std::filesystem;
using twinsift::testing::TempTree;

// Any question or progress window would mean the removal was not sent as a silent trash move.
// Questions are answered "Cancel", so an unexpected one also blocks the removal.
class FakeUi : public FileOperationUi {
 public:
  int questions = 0;
  int progress = 0;
  Answer Confirm(const std::string&) override {
    ++questions;
    return Answer::kCancel;
  }
  Answer ConfirmMakeFolder(const PathString&) override {
    ++questions;
    return Answer::kCancel;
  }
  void ProgressBegin(const std::string&) override { ++progress; }
  void ProgressUpdate(double) override {}
  void ProgressEnd() override {}
};

struct Found {
  PathString path;
  std::int64_t size;
};

// Lets the walk run to its end by leaving keep_going alone, and checks that the flag arrives set
// at each report. The result keeps the order of the reports, which the tests of the walk's order
// depend on.
std::vector<Found> WalkAll(const PathString& folder, const std::string& masks) {
  std::vector<Found> found;
  WalkFolderTree(folder, masks, [&](const PathString& path, bool& keep_going, std::int64_t size) {
    EXPECT_TRUE(keep_going) << path;
    found.push_back({path, size});
  });
  return found;
}

// Uses lstat, so a dangling link counts as existing and a link is not mistaken for its target.
bool Exists(const PathString& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const PathString& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives -2 on failure to stay apart from the -1 that the walk reports for a folder it cannot list.
// A failed lstat here can then not pass as a matching size. For a link this is the size of the
// link itself.
std::int64_t SizeOf(const PathString& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_size : -2;
}

// Every entry below folder, relative, links not followed.
std::set<PathString> Listing(const PathString& folder) {
  std::set<PathString> out;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    out.insert(stdfs::relative(entry.path(), folder).string());
  }
  return out;
}

// Every non-folder entry below folder, absolute, links not followed.
std::set<PathString> NonFolders(const PathString& folder) {
  std::set<PathString> out;
  for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
    // is_directory follows links, so without the is_symlink test a link to a folder would be taken
    // for a folder and left out.
    if (entry.is_symlink() || !entry.is_directory()) out.insert(entry.path().string());
  }
  return out;
}

// A mounted file system has a device number of its own, so a folder whose number differs from its
// parent's is a mount point. The root is its own parent and gives false here.
bool IsMountPoint(const PathString& path) {
  struct stat self {
  }, parent{};
  return ::lstat(path.c_str(), &self) == 0 && S_ISDIR(self.st_mode) &&
         ::lstat((stdfs::path(path) / "..").c_str(), &parent) == 0 && self.st_dev != parent.st_dev;
}

void MakeFifo(const PathString& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// Binding creates the entry on disk, and closing the descriptor leaves it there. The length check
// is strict because the copy includes the closing NUL, which must fit in sun_path too.
void MakeSocket(const PathString& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path) << path;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  ::close(fd);
  ASSERT_EQ(rc, 0) << path;
}

class EmptyFolderTest : public ::testing::Test {
 protected:
  PathString Trashed(const std::string& name) const {
    return trash_home_.Path("Trash/files/" + name);
  }
  // The files folder may not exist until something is trashed, so its absence counts as empty. It
  // has to be tested first, because is_empty throws on a missing path.
  bool TrashIsEmpty() const {
    const PathString files = trash_home_.Path("Trash/files");
    return !Exists(files) || stdfs::is_empty(files);
  }
  void ExpectNoUi() const {
    EXPECT_EQ(ui_.questions, 0);
    EXPECT_EQ(ui_.progress, 0);
  }

  // The order of these members matters: xdg_ takes its value from trash_home_ and step_ is built
  // with ui_, so each must come after what it uses.
  TempTree tree_;
  TempTree trash_home_;
  // Removals land in a trash of the test's own.
  twinsift::testing::ScopedEnv xdg_{"XDG_DATA_HOME", trash_home_.root()};
  FakeUi ui_;
  EmptyFolderStep step_{ui_};
};

// ---- Removal -------------------------------------------------------------------------------

TEST_F(EmptyFolderTest, FolderWithoutFilesGoesToTrashWithItsSubFolders) {
  struct Case {
    const char* name;
    std::vector<std::string> sub_folders;
    const char* suffix;  // appended to the folder path given to the step
  };
  const Case cases[] = {
      {"bare", {}, ""},
      {"nested", {"a/b/c", "d", ".hidden/.deeper"}, ""},
      {"trailing-slash", {"x/y"}, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PathString folder = tree_.Folder(std::string("work/") + c.name);
    for (const std::string& sub : c.sub_folders)
      tree_.Folder(std::string("work/") + c.name + "/" + sub);
    // Taken before the removal, as the folder is gone afterwards. Comparing it with the trashed
    // copy shows that the whole tree moved in one piece, hidden folders included.
    const std::set<PathString> before = Listing(folder);

    // The result is 0 for a folder that is kept as well, so it does not tell whether anything was
    // removed. The checks on disk below do that.
    EXPECT_EQ(step_.RemoveEmptyFolder(folder + c.suffix), 0);

    EXPECT_FALSE(Exists(folder));
    ASSERT_TRUE(IsFolder(Trashed(c.name)));
    EXPECT_EQ(Listing(Trashed(c.name)), before);
    EXPECT_EQ(step_.FoundCount(), 0);
    EXPECT_TRUE(IsFolder(tree_.Path("work")));
  }
  ExpectNoUi();
}

TEST_F(EmptyFolderTest, FolderHoldingAnyNonFolderEntryStays) {
  const PathString outside_file = tree_.Write("outside/file", "x");
  const PathString outside_folder = tree_.Folder("outside/empty");
  struct Case {
    const char* name;
    std::function<void(const PathString& folder)> fill;
  };
  // The links point outside the folder on purpose. Each must count as an entry of its own, even
  // one that leads to an empty folder, and its target must be untouched at the end.
  const Case cases[] = {
      {"two-files",
       [&](const PathString&) {
         tree_.Write("keep/two-files/a.bin", "abc");
         tree_.Write("keep/two-files/b.bin", "abcde");
       }},
      {"empty-file", [&](const PathString&) { tree_.Write("keep/empty-file/zero", ""); }},
      {"hidden-file-in-hidden-folder",
       [&](const PathString&) {
         tree_.Folder("keep/hidden-file-in-hidden-folder/empty");
         tree_.Write("keep/hidden-file-in-hidden-folder/.h/.f", "data");
       }},
      {"file-deep-below-empty-folders",
       [&](const PathString&) {
         tree_.Folder("keep/file-deep-below-empty-folders/x/y");
         tree_.Write("keep/file-deep-below-empty-folders/a/b/c/f", "1");
       }},
      {"symlink-to-file",
       [&](const PathString& f) {
         ASSERT_EQ(::symlink(outside_file.c_str(), (f + "/l").c_str()), 0);
       }},
      {"dangling-symlink",
       [&](const PathString& f) {
         ASSERT_EQ(::symlink("/nonexistent/target", (f + "/l").c_str()), 0);
       }},
      {"symlink-to-empty-folder",
       [&](const PathString& f) {
         ASSERT_EQ(::symlink(outside_folder.c_str(), (f + "/l").c_str()), 0);
       }},
      {"fifo", [&](const PathString& f) { MakeFifo(f + "/p"); }},
      {"socket-in-sub-folder",
       [&](const PathString&) { MakeSocket(tree_.Folder("keep/socket-in-sub-folder/s") + "/k"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PathString folder = tree_.Folder(std::string("keep/") + c.name);
    c.fill(folder);
    const std::set<PathString> before = Listing(folder);
    // Worked out from the disk without the walk, so the table is compared with an independent
    // answer.
    const std::set<PathString> expected = NonFolders(folder);
    // A failed ASSERT inside fill only leaves the lambda. This stops the test before a folder that
    // was not filled could be passed to the step.
    ASSERT_FALSE(expected.empty());

    EXPECT_EQ(step_.RemoveEmptyFolder(folder), 0);

    EXPECT_EQ(Listing(folder), before);
    // Together with the comparison of the sets below, the equal count rules out an entry noted
    // twice.
    ASSERT_EQ(step_.FoundCount(), static_cast<int>(expected.size()));
    std::set<PathString> found;
    // Findings are numbered from 1 up to and including FoundCount.
    for (int n = 1; n <= step_.FoundCount(); ++n) {
      found.insert(step_.Found(n).path);
      EXPECT_EQ(step_.Found(n).size, SizeOf(step_.Found(n).path)) << step_.Found(n).path;
    }
    EXPECT_EQ(found, expected);
  }
  EXPECT_TRUE(Exists(outside_file));
  EXPECT_TRUE(IsFolder(outside_folder));
  EXPECT_TRUE(TrashIsEmpty());
  ExpectNoUi();
}

// Only the folder that was asked for may go. Trashing child leaves parent empty, yet the step must
// not climb up and remove that as well.
TEST_F(EmptyFolderTest, ParentLeftAloneWhenItBecomesEmpty) {
  const PathString parent = tree_.Folder("parent");
  const PathString child = tree_.Folder("parent/child");

  EXPECT_EQ(step_.RemoveEmptyFolder(child), 0);

  EXPECT_FALSE(Exists(child));
  EXPECT_TRUE(IsFolder(Trashed("child")));
  EXPECT_TRUE(IsFolder(parent));
  EXPECT_TRUE(stdfs::is_empty(parent));
  EXPECT_FALSE(Exists(Trashed("parent")));
  ExpectNoUi();
}

TEST_F(EmptyFolderTest, FindingsOfAnEarlierFolderDoNotKeepTheNextOne) {
  const PathString full = tree_.Folder("full");
  const PathString file = tree_.Write("full/f", "x");
  const PathString empty = tree_.Folder("empty");

  EXPECT_EQ(step_.RemoveEmptyFolder(full), 0);
  ASSERT_EQ(step_.FoundCount(), 1);
  EXPECT_EQ(step_.Found(1).path, file);
  // The same step still holds the one finding from full. Unless the table is cleared at the start
  // of this call, that finding would make empty look occupied.
  EXPECT_EQ(step_.RemoveEmptyFolder(empty), 0);

  EXPECT_EQ(step_.FoundCount(), 0);
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(Exists(empty));
  EXPECT_TRUE(IsFolder(Trashed("empty")));
}

TEST_F(EmptyFolderTest, RootAndSystemMountPointsAreNeverWalkedOrRemoved) {
  // The root is listed outright because IsMountPoint cannot recognise it. The other candidates are
  // added only where they really are mount points, since that differs between machines and
  // containers.
  std::vector<PathString> targets = {"/", "//"};
  for (const char* candidate : {"/proc", "/dev/shm", "/sys", "/dev"}) {
    if (IsMountPoint(candidate)) {
      targets.push_back(candidate);
      targets.push_back(PathString(candidate) + "/");
    }
  }
  for (const PathString& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_EQ(step_.RemoveEmptyFolder(target), 0);
    // Walking any of these (but an empty /dev/shm) would have filled the table.
    EXPECT_EQ(step_.FoundCount(), 0);
    EXPECT_TRUE(IsFolder(target));
  }
  EXPECT_TRUE(TrashIsEmpty());
  ExpectNoUi();
}

// A mount point that is itself empty: only the mount-point check can keep it.
TEST_F(EmptyFolderTest, EmptyMountPointIsNotRemoved) {
  const PathString mount_point = tree_.Folder("mnt");
  // Mounting needs privileges that an ordinary test run lacks, so a failure skips the test.
  if (::mount("none", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  // Unmounts when the test body ends, even through a failed ASSERT, and so before the fixture
  // cleans up the tree. MNT_DETACH lets it succeed while something still uses the mount.
  struct Unmount {
    PathString path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount_point};
  ASSERT_TRUE(IsMountPoint(mount_point));

  EXPECT_EQ(step_.RemoveEmptyFolder(mount_point), 0);

  EXPECT_TRUE(IsMountPoint(mount_point));
  EXPECT_TRUE(TrashIsEmpty());
  ExpectNoUi();
}

TEST_F(EmptyFolderTest, WhatIsNotARealFolderIsLeftAlone) {
  const PathString file = tree_.Write("file", "content");
  const PathString target = tree_.Folder("empty-target");
  const PathString link = tree_.Path("link-to-empty");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

  // The slash after a link makes lstat resolve it, so the last path looks like a real empty folder
  // unless the link itself is examined.
  for (const PathString& path : {tree_.Path("missing"), file, link, link + "/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(step_.RemoveEmptyFolder(path), 0);
  }
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(link));
  EXPECT_TRUE(IsFolder(target));
  EXPECT_TRUE(TrashIsEmpty());
  ExpectNoUi();
}

// ---- The walk ------------------------------------------------------------------------------

TEST_F(EmptyFolderTest, WalkFinishesEachSubFolderBeforeTheNextAndBeforeFiles) {
  const PathString top = tree_.Folder("top");
  for (const char* file :
       {"f.txt", "g", "a/x.txt", "a/b/y.txt", "a/b/.z", "c/w.txt", ".h/v", "c/d/e/u"}) {
    // Each file is as long as its relative path, 5 bytes for "f.txt" and 1 for "g", so a size
    // reported with the wrong path is likely to show.
    tree_.Write(std::string("top/") + file, std::string(std::strlen(file), 'q'));
  }
  tree_.Folder("top/empty");

  const std::vector<Found> found = WalkAll(top, "*.*");

  std::set<PathString> paths;
  for (const Found& f : found) {
    paths.insert(f.path);
    EXPECT_EQ(f.size, SizeOf(f.path)) << f.path;
  }
  // Equal counts mean that no file was reported twice.
  EXPECT_EQ(paths.size(), found.size());
  EXPECT_EQ(paths, NonFolders(top));

  const auto under = [](const PathString& path, const PathString& folder) {
    // The slash is part of the comparison, so a sibling whose name merely starts with the folder's
    // name does not match.
    return path.compare(0, folder.size() + 1, folder + "/") == 0;
  };
  for (const char* rel : {"", "a", "a/b", "c", "c/d", ".h"}) {
    const PathString folder = rel[0] == '\0' ? top : top + "/" + rel;
    SCOPED_TRACE(folder);
    std::vector<std::size_t> deeper, direct;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (!under(found[i].path, folder)) continue;
      const bool is_direct = found[i].path.find('/', folder.size() + 1) == PathString::npos;
      (is_direct ? direct : deeper).push_back(i);
    }
    // Everything below the folder forms one run (nothing from a sibling in between)...
    const std::size_t total = deeper.size() + direct.size();
    if (total > 0) {
      // Indexes were pushed in rising order, so front and back are the lowest and highest. An
      // empty list yields a value that cannot win: found.size() for the minimum, 0 for the
      // maximum.
      const std::size_t first = std::min(deeper.empty() ? found.size() : deeper.front(),
                                         direct.empty() ? found.size() : direct.front());
      const std::size_t last =
          std::max(deeper.empty() ? 0 : deeper.back(), direct.empty() ? 0 : direct.back());
      // Folder a holds three files in all, so its reports must span exactly three places, such as
      // 2 to 4. One report from c among them would stretch the span to four.
      EXPECT_EQ(last - first + 1, total);
    }
    // ...and its own files come after everything in its sub-folders.
    if (!deeper.empty() && !direct.empty()) {
      EXPECT_LT(deeper.back(), direct.front());
    }
  }
}

TEST_F(EmptyFolderTest, WalkTakesCommaSeparatedMasksOneAfterAnother) {
  const PathString top = tree_.Folder("masks");
  for (const char* file :
       {"a.txt", "b.jpg", "c.png", "d.TXT", "e.txt.bak", "noext", "sub.txt/in.jpg"}) {
    tree_.Write(std::string("masks/") + file, "z");
  }
  using Groups = std::vector<std::set<std::string>>;
  struct Case {
    std::string masks;
    Groups expected;  // in this order; any order inside a group
  };
  // Masks are applied folder by folder: sub.txt is finished with all masks before the top folder
  // starts on the first. They match file names without regard to case, and a file matching two
  // masks is reported twice. An empty mask ends the list, so "*.txt,,*.jpg" reports no .jpg file.
  // "*.*" also takes a name without a dot.
  const Case cases[] = {
      {"*.txt,*.jpg", {{"sub.txt/in.jpg"}, {"a.txt", "d.TXT"}, {"b.jpg"}}},
      {"*.jpg,*.txt", {{"sub.txt/in.jpg"}, {"b.jpg"}, {"a.txt", "d.TXT"}}},
      {"*.txt,,*.jpg", {{"a.txt", "d.TXT"}}},
      {"*.txt,*.TXT", {{"a.txt", "d.TXT"}, {"a.txt", "d.TXT"}}},
      {"*.png", {{"c.png"}}},
      {"", {}},
      {"*.*", {{"sub.txt/in.jpg"}, {"a.txt", "b.jpg", "c.png", "d.TXT", "e.txt.bak", "noext"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.masks);
    const std::vector<Found> found = WalkAll(top, c.masks);
    // Runs on through all groups. With "*.txt,*.jpg" the groups take 1, 2 and 1 reports, so at
    // ends at 4. A report repeated within a group leaves got too small and fails the comparison.
    std::size_t at = 0;
    for (const auto& group : c.expected) {
      std::set<std::string> got;
      for (std::size_t i = 0; i < group.size() && at < found.size(); ++i, ++at) {
        got.insert(found[at].path.substr(top.size() + 1));
      }
      EXPECT_EQ(got, group);
    }
    EXPECT_EQ(at, found.size()) << "more reports than expected";
  }
}

TEST_F(EmptyFolderTest, WalkStopsAtOnceWhenTheTableIsFull) {
  struct Case {
    const char* name;
    const char* files_folder;  // where the 200 files are, below the case folder
    int other_files;           // files directly in the case folder, after the sub-folders
  };
  // In the nested case the table fills up two levels down. The five files at the top show whether
  // the stop reaches the outer folders too, as they would otherwise add further calls.
  const Case cases[] = {{"flat", "", 0}, {"nested", "sub/deeper", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PathString top = tree_.Folder(c.name);
    const std::string rel =
        std::string(c.name) + (c.files_folder[0] ? std::string("/") + c.files_folder : "");
    for (int i = 0; i < 200; ++i) tree_.Write(rel + "/f" + std::to_string(i), "x");
    for (int i = 0; i < c.other_files; ++i)
      tree_.Write(std::string(c.name) + "/top" + std::to_string(i), "y");

    // A fresh step for each case, since one shared between them would start the second case with a
    // full table.
    EmptyFolderStep step(ui_);  // the walk alone never resets the table
    int calls = 0;
    WalkFolderTree(top, "*.*", [&](const PathString& path, bool& keep_going, std::int64_t size) {
      ++calls;
      step.NoteFound(path, keep_going, size);
    });
    // The count must not reach 128: keep_going has to be cleared while the 127th entry is being
    // noted, not when the next one is refused.
    EXPECT_EQ(calls, 127);
    ASSERT_EQ(step.FoundCount(), 127);
    std::set<PathString> distinct;
    for (int n = 1; n <= 127; ++n) {
      distinct.insert(step.Found(n).path);
      // Searching backwards from position 0 can only match at the start, so this tests for a
      // prefix.
      EXPECT_EQ(step.Found(n).path.rfind(tree_.Path(rel) + "/f", 0), 0U) << step.Found(n).path;
    }
    EXPECT_EQ(distinct.size(), 127U);

    // Stopping early must not be taken for an empty folder: a full table keeps the folder like any
    // other finding.
    EXPECT_EQ(step.RemoveEmptyFolder(top), 0);
    EXPECT_EQ(step.FoundCount(), 127);
    EXPECT_TRUE(IsFolder(top));
  }
  EXPECT_TRUE(TrashIsEmpty());
}

TEST_F(EmptyFolderTest, TopFolderThatCannotBeListedIsReported) {
  const PathString file = tree_.Write("plain", "x");
  const PathString missing = tree_.Path("missing");
  // Longer than a single name may be, so the system refuses the path itself.
  const PathString too_long = tree_.Path(std::string(NAME_MAX + 20, 'n'));
  for (const PathString& path : {missing, file, too_long}) {
    SCOPED_TRACE(path.substr(0, 80));
    const std::vector<Found> found = WalkAll(path, "*.*");
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].path, path);
    // A size of -1 marks a folder that could not be listed. Without such a report it would look
    // the same as an empty one.
    EXPECT_EQ(found[0].size, -1);
  }
}

// Root can open every folder, so a folder that cannot be opened is made from a path too long
// for the system: the folders exist, but the walk cannot open the deepest ones by name.
TEST_F(EmptyFolderTest, SubFolderThatCannotBeListedIsReportedAndKeepsTheTree) {
  const PathString top = tree_.Folder("deep");
  const std::string name(200, 'd');
  std::vector<PathString> chain;
  std::vector<int> fds{::open(top.c_str(), O_RDONLY | O_DIRECTORY)};
  ASSERT_GE(fds.back(), 0);
  // Removed here through handles: the path is too long for the usual clean-up by name.
  struct RemoveChain {
    // Held by reference, so the handles opened after this point are closed as well.
    std::vector<int>& fds;
    const std::string& name;
    ~RemoveChain() {
      // Goes from the deepest folder upwards, because a folder must be empty to be removed. Each
      // handle removes the child below it, and the last one has no child and is only closed.
      for (std::size_t i = fds.size(); i-- > 0;) {
        if (i + 1 < fds.size()) ::unlinkat(fds[i], name.c_str(), AT_REMOVEDIR);
        ::close(fds[i]);
      }
    }
  } remove_chain{fds, name};
  PathString path = top;
  // Each round adds 201 characters, and the loop runs on until the path is at least two names past
  // the limit. Working relative to the last handle keeps every single call within it.
  while (path.size() < PATH_MAX + 2 * name.size()) {
    ASSERT_EQ(::mkdirat(fds.back(), name.c_str(), 0755), 0);
    fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(fds.back(), 0);
    path += "/" + name;
    chain.push_back(path);
  }

  const std::vector<Found> found = WalkAll(top, "*.*");

  // One report for the whole chain: the walk goes no deeper than the first folder it cannot open.
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].size, -1);
  EXPECT_NE(std::find(chain.begin(), chain.end(), found[0].path), chain.end());
  // PATH_MAX includes the closing NUL, hence the + 1.
  EXPECT_GE(found[0].path.size() + 1, static_cast<std::size_t>(PATH_MAX));

  EXPECT_EQ(step_.RemoveEmptyFolder(top), 0);
  EXPECT_TRUE(IsFolder(top));
  // The unlisted folder counts as a finding, and that alone keeps the tree, which holds no files.
  EXPECT_EQ(step_.FoundCount(), 1);
  EXPECT_TRUE(TrashIsEmpty());
}

TEST_F(EmptyFolderTest, SubFolderWithoutReadPermissionIsReported) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root lists folders without read permission; the long-path case covers this";
  }
  const PathString top = tree_.Folder("locked-top");
  const PathString locked = tree_.Folder("locked-top/locked");
  // The folder is in fact empty, but without read permission the walk cannot know that. It must
  // report the folder and leave the tree above it in place.
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

  const std::vector<Found> found = WalkAll(top, "*.*");
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].path, locked);
  EXPECT_EQ(found[0].size, -1);

  EXPECT_EQ(step_.RemoveEmptyFolder(top), 0);
  EXPECT_TRUE(IsFolder(locked));
}

}  // namespace
}  // namespace twinsift::fileops
