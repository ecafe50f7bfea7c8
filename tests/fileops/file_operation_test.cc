/*
 * Runs RunFileOperation on real temporary folders and checks its errno-style result, the questions
 * it asks and what is on disk afterwards. Many tests build a tree, take a Snapshot, run one
 * operation through a ScriptedUi and compare a second snapshot with the expected map, so a stray
 * file fails the test just as a missing one does. The copy tests also replace the process-wide
 * pointer internal::copy_range and lower the file size limit of the process. Both are put back by
 * destructors, so those guards have to leave scope before the next case writes its files.
 */
#include "fileops/file_operation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_helpers.h"
#include "temp_tree.h"

namespace twinsift::fileops {
namespace {

using platform::PathString;
using testing::TempTree;
namespace internal = platform::internal;

// Answers questions from a script and records every call, in order.
class ScriptedUi : public FileOperationUi {
 public:
  // With no answers scripted, a question of either kind fails the test, so a default ScriptedUi
  // also asserts that nothing is asked.
  explicit ScriptedUi(std::deque<Answer> answers = {}) : answers_(std::move(answers)) {}

  Answer Confirm(const std::string& question) override {
    // Recorded before the answer is taken, so even a question the script did not foresee shows up
    // in calls.
    calls.push_back("confirm " + question);
    return Next();
  }
  Answer ConfirmMakeFolder(const PathString& folder) override {
    calls.push_back("mkdir " + folder);
    return Next();
  }
  void ProgressBegin(const std::string& title) override { calls.push_back("begin " + title); }
  // Kept apart from calls, so tests can compare calls exactly without knowing how many updates a
  // copy makes.
  void ProgressUpdate(double fraction) override { fractions.push_back(fraction); }
  void ProgressEnd() override { calls.push_back("end"); }

  std::vector<std::string> calls;
  std::vector<double> fractions;

 private:
  // Hands out the answers front to back for both kinds of question. When they run out it records a
  // non-fatal failure and answers kCancel, so the operation is told to stop rather than to go
  // ahead.
  Answer Next() {
    if (answers_.empty()) {
      ADD_FAILURE() << "an unexpected question";
      return Answer::kCancel;
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::deque<Answer> answers_;
};

// A temporary folder on /dev/shm, removed afterwards.
class ShmFolder {
 public:
  ShmFolder() {
    std::string pattern = "/dev/shm/twinsift-test-XXXXXX";
    // mkdtemp replaces the X's inside the buffer, so pattern holds the real name only after the
    // call. On failure path_ stays empty, which tells the caller that there is no folder to use.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ShmFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other object is still in
  // use.
  ShmFolder(const ShmFolder&) = delete;
  ShmFolder& operator=(const ShmFolder&) = delete;
  const PathString& path() const { return path_; }

 private:
  PathString path_;
};

// A file that cannot be opened reads as an empty string, so this cannot tell a missing file from
// an empty one; use Exists for that.
std::string ReadBytes(const PathString& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const PathString& path) {
  struct stat st {};
  // lstat looks at the link itself, so a dangling symbolic link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// Every entry below a folder: files with their bytes, links with their targets.
std::map<PathString, std::string> Snapshot(const PathString& root) {
  std::map<PathString, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // The extra 1 drops the slash after the root, so root must not end in one. With root "/tmp/t",
    // the entry "/tmp/t/dest/a.jpg" is cut at 7 and becomes "dest/a.jpg".
    const PathString relative = entry.path().string().substr(root.size() + 1);
    // Links have to be tested first, because is_directory follows them and would record a link to
    // a folder as "folder".
    if (entry.is_symlink()) {
      entries[relative] = "link " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[relative] = "folder";
    } else {
      entries[relative] = "file " + ReadBytes(entry.path());
    }
  }
  return entries;
}

// Leaves progress_title unset; a test that cares about the title assigns it on the returned
// object.
FileOperation Op(FileOpKind func, const PathString& from, const PathString& to, OpFlags flags) {
  FileOperation op;
  op.kind = func;
  op.from = from;
  op.to = to;
  op.flags = flags;
  return op;
}

// The tree to be deleted holds links to a file, to a folder and to nothing. Only the links may go;
// what they point to lies under keep/, which must come through unchanged.
TEST(FileOperationDelete, RemovesAFileAndAWholeTreeButNotWhatLinksPointTo) {
  TempTree tree;
  const PathString outside_file = tree.Write("keep/target.txt", "keep me");
  tree.Write("keep/folder/inner.txt", "keep me too");
  const PathString file = tree.Write("doomed.txt", "x");
  tree.Write("tree/a.txt", "a");
  tree.Write("tree/sub/deeper/b.txt", "b");
  tree.Folder("tree/empty");
  std::filesystem::create_symlink(outside_file, tree.Path("tree/sub/to-file"));
  std::filesystem::create_symlink(tree.Path("keep/folder"), tree.Path("tree/to-folder"));
  // Has no target, so a delete that looked through the link would find nothing there and could not
  // finish emptying the folder.
  std::filesystem::create_symlink(tree.Path("nowhere"), tree.Path("tree/dangling"));

  ScriptedUi ui;
  EXPECT_EQ(RunFileOperation(Op(FileOpKind::kDelete, file, "", OpFlags::kAskNothing), ui), 0);
  // The trailing slash checks that a folder spelled that way is still deleted as a whole.
  EXPECT_EQ(RunFileOperation(
                Op(FileOpKind::kDelete, tree.Path("tree") + "/", "", OpFlags::kAskNothing), ui),
            0);

  const std::map<PathString, std::string> expected = {
      {"keep", "folder"},
      {"keep/target.txt", "file keep me"},
      {"keep/folder", "folder"},
      {"keep/folder/inner.txt", "file keep me too"},
  };
  // The map covers the entire root, so it shows at once that doomed.txt and tree are gone and that
  // keep is intact.
  EXPECT_EQ(Snapshot(tree.root()), expected);
  EXPECT_TRUE(ui.calls.empty());
}

// The flags do not include kAskNothing, so an existing item would bring up a question. An empty
// call list therefore shows that the source is checked before the user is asked.
TEST(FileOperation, AMissingItemIsENOENTWithoutAQuestion) {
  TempTree tree;
  tree.Folder("dest");
  const PathString missing = tree.Path("missing.jpg");
  for (FileOpKind func :
       {FileOpKind::kDelete, FileOpKind::kMove, FileOpKind::kCopy, FileOpKind::kRename}) {
    SCOPED_TRACE(static_cast<int>(func));
    for (OpFlags flags : {OpFlags::kNone, OpFlags::kToTrash}) {
      ScriptedUi ui;
      EXPECT_EQ(RunFileOperation(Op(func, missing, tree.Path("dest/b.jpg"), flags), ui), ENOENT);
      EXPECT_TRUE(ui.calls.empty());
    }
  }
  // None of the eight runs may have left anything under the target name.
  EXPECT_FALSE(Exists(tree.Path("dest/b.jpg")));
}

// Five operations times three answers make 15 runs. No and cancel must both leave the tree as it
// was and differ only in the result: 0 for no, ECANCELED for cancel.
TEST(FileOperation, AsksOncePerItemAndFollowsTheAnswer) {
  TempTree tree;
  TempTree data;  // the home trash lives here, outside the tree
  // The trash specification puts the home trash in $XDG_DATA_HOME/Trash. Pointing the variable at
  // data keeps the test out of the real trash and lets the last check find the file.
  testing::ScopedEnv xdg("XDG_DATA_HOME", data.root());
  const std::map<PathString, std::string> start = {{"a.jpg", "file A"}, {"dest", "folder"}};
  struct Case {
    const char* what;
    FileOpKind func;
    OpFlags flags;
    PathString to;
    std::string question;
    // Compared only after kYes; the other two answers are compared with start.
    std::map<PathString, std::string> after_yes;
  };
  // Move and copy questions name the source by its last component but the target by its full path,
  // while a rename question shows just the two names.
  const PathString dest = tree.Path("dest/a.jpg");
  const Case cases[] = {
      {"delete",
       FileOpKind::kDelete,
       OpFlags::kNone,
       "",
       "Delete \"a.jpg\" permanently?",
       {{"dest", "folder"}}},
      {"trash",
       FileOpKind::kDelete,
       OpFlags::kToTrash,
       "",
       "Move \"a.jpg\" to the trash?",
       {{"dest", "folder"}}},
      {"move",
       FileOpKind::kMove,
       OpFlags::kNone,
       dest,
       "Move \"a.jpg\" to \"" + dest + "\"?",
       {{"dest", "folder"}, {"dest/a.jpg", "file A"}}},
      {"copy",
       FileOpKind::kCopy,
       OpFlags::kNone,
       dest,
       "Copy \"a.jpg\" to \"" + dest + "\"?",
       {{"a.jpg", "file A"}, {"dest", "folder"}, {"dest/a.jpg", "file A"}}},
      {"rename",
       FileOpKind::kRename,
       OpFlags::kNone,
       tree.Path("b.jpg"),
       "Rename \"a.jpg\" to \"b.jpg\"?",
       {{"b.jpg", "file A"}, {"dest", "folder"}}},
  };
  for (const Case& c : cases) {
    for (Answer answer : {Answer::kNo, Answer::kCancel, Answer::kYes}) {
      SCOPED_TRACE(std::string(c.what) + " answer " + std::to_string(static_cast<int>(answer)));
      // Undoes what an earlier yes left behind, be it dest/a.jpg, b.jpg or a missing a.jpg, so
      // that each run begins from start. Removing a path that does not exist is not an error here.
      std::filesystem::remove_all(tree.Path("dest"));
      std::filesystem::remove(tree.Path("b.jpg"));
      tree.Write("a.jpg", "A");
      tree.Folder("dest");
      ScriptedUi ui({answer});
      const int result = RunFileOperation(Op(c.func, tree.Path("a.jpg"), c.to, c.flags), ui);
      // Comparing the whole list also proves that the question came once, with no folder question
      // or progress call beside it.
      EXPECT_EQ(ui.calls, std::vector<std::string>{"confirm " + c.question});
      EXPECT_EQ(result, answer == Answer::kCancel ? ECANCELED : 0);
      EXPECT_EQ(Snapshot(tree.root()), answer == Answer::kYes ? c.after_yes : start);
    }
  }
  // The trashed item arrived where the trash keeps it.
  EXPECT_EQ(ReadBytes(data.Path("Trash/files/a.jpg")), "A");
}

// A folder gets its own wording, which warns that the contents go too. The answer no returns 0 and
// keeps the file inside.
TEST(FileOperation, AskedAboutFoldersByThatName) {
  TempTree tree;
  tree.Write("album/x.jpg", "x");
  ScriptedUi ui({Answer::kNo});
  EXPECT_EQ(RunFileOperation(Op(FileOpKind::kDelete, tree.Path("album"), "", OpFlags::kNone), ui),
            0);
  EXPECT_EQ(ui.calls, std::vector<std::string>{
                          "confirm Delete the folder \"album\" and everything in it permanently?"});
  EXPECT_TRUE(Exists(tree.Path("album/x.jpg")));
}

TEST(FileOperationMoveCopy, ATakenNameGetsTheNextFreeNumberAndNothingIsOverwritten) {
  struct Case {
    PathString source;
    // Names already present in dest before the operation runs.
    std::vector<PathString> taken;
    PathString arrives_as;
  };
  // Numbering starts at 2 and goes up to the first free name, so with "a.jpg" and "a (2).jpg"
  // taken the result is "a (3).jpg". The number goes before the last extension only, hence "a.tar
  // (2).gz", and a leading dot does not start an extension, hence ".bashrc (2)". The \xff\xfe name
  // is not valid UTF-8 and must keep its bytes.
  const Case cases[] = {
      {"a.jpg", {"a.jpg", "a (2).jpg"}, "a (3).jpg"},
      {"a.jpg", {"a.jpg"}, "a (2).jpg"},
      {"README", {"README"}, "README (2)"},
      {".bashrc", {".bashrc"}, ".bashrc (2)"},
      {"a.tar.gz", {"a.tar.gz"}, "a.tar (2).gz"},
      {"\xff\xfe.jpg", {"\xff\xfe.jpg"}, "\xff\xfe (2).jpg"},
  };
  for (FileOpKind func : {FileOpKind::kMove, FileOpKind::kCopy}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((func == FileOpKind::kMove ? "move " : "copy ") + c.source);
      TempTree tree;
      tree.Write("src/" + c.source, "new bytes");
      // Each old file contains its own name, so overwriting one or swapping two would change the
      // snapshot.
      for (const PathString& name : c.taken) tree.Write("dest/" + name, "old " + name);
      // The expected state is the state before plus the arrival and, for a move, minus the source.
      // The src folder itself stays in the map, as a move takes just the file.
      auto expected = Snapshot(tree.root());
      expected["dest/" + c.arrives_as] = "file new bytes";
      if (func == FileOpKind::kMove) expected.erase("src/" + c.source);

      ScriptedUi ui;
      EXPECT_EQ(
          RunFileOperation(Op(func, tree.Path("src/" + c.source), tree.Path("dest/" + c.source),
                              OpFlags::kAskNothing | OpFlags::kRenameOnCollision),
                           ui),
          0);
      EXPECT_EQ(Snapshot(tree.root()), expected);
    }
  }
}

// Without kRenameOnCollision a taken name ends the operation. Comparing whole snapshots also
// catches a temporary file left in either folder.
TEST(FileOperationMoveCopy, ATakenNameWithoutRenamingIsEEXISTAndChangesNothing) {
  for (FileOpKind func : {FileOpKind::kMove, FileOpKind::kCopy}) {
    SCOPED_TRACE(static_cast<int>(func));
    TempTree tree;
    tree.Write("src/a.jpg", "new");
    tree.Write("dest/a.jpg", "old");
    const auto before = Snapshot(tree.root());
    ScriptedUi ui;
    EXPECT_EQ(
        RunFileOperation(
            Op(func, tree.Path("src/a.jpg"), tree.Path("dest/a.jpg"), OpFlags::kAskNothing), ui),
        EEXIST);
    EXPECT_EQ(Snapshot(tree.root()), before);
  }
}

TEST(FileOperationMoveCopy, MissingTargetFoldersAreMadeOnlyWhenAllowed) {
  struct Case {
    const char* what;
    OpFlags flags;
    std::deque<Answer> answers;
    // Only the first word of each recorded call is listed, which is enough to fix the number and
    // order of the questions.
    std::vector<std::string> questions;  // relative to the tree
    int result;
    bool moved;
  };
  // The first answer is for the operation and the second for the folders. kAskNothing alone is
  // enough to have folders made, and kMakeFoldersSilently alone drops just the second question.
  // Refusing the folder gives 0 although nothing moved, so a result of 0 does not prove that the
  // file arrived.
  const Case cases[] = {
      {"no need to ask", OpFlags::kAskNothing | OpFlags::kMakeFoldersSilently, {}, {}, 0, true},
      {"confirming everything", OpFlags::kAskNothing, {}, {}, 0, true},
      {"make it", OpFlags::kMakeFoldersSilently, {Answer::kYes}, {"confirm"}, 0, true},
      {"yes", OpFlags::kNone, {Answer::kYes, Answer::kYes}, {"confirm", "mkdir"}, 0, true},
      {"no", OpFlags::kNone, {Answer::kYes, Answer::kNo}, {"confirm", "mkdir"}, 0, false},
      {"cancel",
       OpFlags::kNone,
       {Answer::kYes, Answer::kCancel},
       {"confirm", "mkdir"},
       ECANCELED,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.Write("a.jpg", "A");
    const auto before = Snapshot(tree.root());
    const PathString target = tree.Path("new/deeper/a.jpg");
    ScriptedUi ui(c.answers);
    EXPECT_EQ(RunFileOperation(Op(FileOpKind::kMove, tree.Path("a.jpg"), target, c.flags), ui),
              c.result);
    // Must be an ASSERT, since the loop below indexes calls by the length of questions.
    ASSERT_EQ(ui.calls.size(), c.questions.size());
    for (std::size_t i = 0; i < c.questions.size(); ++i) {
      // Cuts at the first space, so "mkdir /tmp/t/new/deeper" is compared as "mkdir".
      EXPECT_EQ(ui.calls[i].substr(0, ui.calls[i].find(' ')), c.questions[i]);
    }
    if (c.questions.size() == 2) {
      // Both new and new/deeper are missing, yet there is one question, and it names the deepest
      // folder.
      EXPECT_EQ(ui.calls[1], "mkdir " + tree.Path("new/deeper"));
    }
    if (c.moved) {
      EXPECT_EQ(ReadBytes(target), "A");
      EXPECT_FALSE(Exists(tree.Path("a.jpg")));
    } else {
      // Also shows that after a no or a cancel not even the outer folder "new" was made.
      EXPECT_EQ(Snapshot(tree.root()), before);
    }
  }
}

// In the first target the parent itself is a file; in the second the file sits one level higher
// and the parent does not exist. Both must give ENOTDIR, and kRenameOnCollision must not lead to a
// numbered name instead.
TEST(FileOperationMoveCopy, ATargetFolderThatIsAFileFailsAndLeavesTheSource) {
  for (FileOpKind func : {FileOpKind::kMove, FileOpKind::kCopy}) {
    for (const char* target : {"blocker/a.jpg", "blocker/sub/a.jpg"}) {
      SCOPED_TRACE(std::string(func == FileOpKind::kMove ? "move to " : "copy to ") + target);
      TempTree tree;
      tree.Write("a.jpg", "A");
      tree.Write("blocker", "a file, not a folder");
      const auto before = Snapshot(tree.root());
      ScriptedUi ui;
      EXPECT_EQ(RunFileOperation(Op(func, tree.Path("a.jpg"), tree.Path(target),
                                    OpFlags::kAskNothing | OpFlags::kRenameOnCollision),
                                 ui),
                ENOTDIR);
      EXPECT_EQ(Snapshot(tree.root()), before);
    }
  }
}

TEST(FileOperationMoveCopy, CopyKeepsBytesModeAndModificationTime) {
  TempTree tree;
  // 5 * 524288 + 123 = 2621563 bytes, which is two and a half blocks of 1 MiB and a little more,
  // so the last block is a short one.
  const std::string bytes = testing::Bytes((5 << 19) + 123, 7);  // several copy blocks
  const PathString source = tree.Write("src/big.bin", bytes);
  // Set with chmod because the mode given when a file is created is reduced by the umask.
  ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
  // The first entry is the access time and the second the modification time. Its nanoseconds are
  // not zero, so a copy that kept whole seconds only would fail.
  const struct timespec times[2] = {{1'500'000'000, 0}, {1'234'567'890, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  ScriptedUi ui;
  const PathString target = tree.Path("dest/big.bin");
  ASSERT_EQ(RunFileOperation(Op(FileOpKind::kCopy, source, target,
                                OpFlags::kAskNothing | OpFlags::kMakeFoldersSilently),
                             ui),
            0);
  EXPECT_EQ(ReadBytes(target), bytes);
  EXPECT_EQ(ReadBytes(source), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions together with the set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
}

TEST(FileOperationMoveCopy, ProgressRunsFromBeginToEndWithTheTitle) {
  TempTree tree;
  // A little over 3 MiB, large enough for the copy to report more than one step.
  const std::string bytes = testing::Bytes((3 << 20) + 5, 3);
  const PathString source = tree.Write("big.bin", bytes);
  tree.Write("taken.bin", "old");

  FileOperation op = Op(FileOpKind::kCopy, source, tree.Path("copy.bin"),
                        OpFlags::kAskNothing | OpFlags::kShowProgress);
  op.progress_title = "Copying files";
  ScriptedUi ui;
  ASSERT_EQ(RunFileOperation(op, ui), 0);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"begin Copying files", "end"}));
  ASSERT_GE(ui.fractions.size(), 2u);
  // Fractions must rise strictly, so reporting the same value twice fails as well. The first lies
  // above 0 and the last is 1.
  for (std::size_t i = 1; i < ui.fractions.size(); ++i) {
    EXPECT_LT(ui.fractions[i - 1], ui.fractions[i]);
  }
  EXPECT_GT(ui.fractions.front(), 0.0);
  EXPECT_DOUBLE_EQ(ui.fractions.back(), 1.0);

  // A failure still ends the progress.
  op.to = tree.Path("taken.bin");
  ScriptedUi failing;
  // taken.bin exists and renaming is not allowed, so the copy fails after the progress has begun;
  // the end call must still follow.
  EXPECT_EQ(RunFileOperation(op, failing), EEXIST);
  EXPECT_EQ(failing.calls, (std::vector<std::string>{"begin Copying files", "end"}));
  EXPECT_EQ(ReadBytes(tree.Path("taken.bin")), "old");

  // No progress calls without the flag.
  op.flags = OpFlags::kAskNothing | OpFlags::kRenameOnCollision;
  ScriptedUi quiet;
  // The target is still taken.bin, so this copy succeeds under a numbered name. The title is still
  // set too, which shows that the flag alone decides about progress.
  EXPECT_EQ(RunFileOperation(op, quiet), 0);
  EXPECT_TRUE(quiet.calls.empty());
  EXPECT_TRUE(quiet.fractions.empty());
}

// What the stand-in for copy_file_range does.
enum class KernelCopy { kCopies, kRefuses, kGivesNothing, kStopsAfterOne, kFailsAfterOne };

struct CopyRangeStandIn {
  static inline KernelCopy behaviour = KernelCopy::kCopies;
  // The errno that kRefuses reports; the other behaviours do not read it.
  static inline int refusal = 0;
  static inline int calls = 0;
  static inline std::int64_t copied = 0;  // by the real copy_file_range

  static ssize_t Call(int in, int out, std::size_t length) {
    // The post-increment compares the old count, so first is true for the first call after a reset
    // and calls already includes the current one.
    const bool first = calls++ == 0;
    switch (behaviour) {
      case KernelCopy::kCopies:
        break;
      case KernelCopy::kRefuses:
        errno = refusal;
        return -1;
      case KernelCopy::kGivesNothing:
        // Zero is also what the real call returns at the end of a file, so the copying code cannot
        // take it as proof that all bytes have arrived.
        return 0;
      case KernelCopy::kStopsAfterOne:
        if (!first) return 0;
        break;
      case KernelCopy::kFailsAfterOne:
        if (!first) {
          errno = EIO;
          return -1;
        }
        break;
    }
    // Null offsets make the kernel use and advance the offsets of both descriptors, so a later
    // read or write on them carries on where this call stopped.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, length, 0);
    if (n > 0) copied += n;
    return n;
  }
};

// The stand-in takes the place of copy_file_range for the life of the object.
class ScopedCopyRange {
 public:
  explicit ScopedCopyRange(KernelCopy behaviour, int refusal = 0) {
    CopyRangeStandIn::behaviour = behaviour;
    CopyRangeStandIn::refusal = refusal;
    CopyRangeStandIn::calls = 0;
    CopyRangeStandIn::copied = 0;
    internal::copy_range = CopyRangeStandIn::Call;
  }
  // Puts back the function but leaves the counters alone, so a test can read calls and copied
  // after the object is gone.
  ~ScopedCopyRange() { internal::copy_range = saved_; }
  ScopedCopyRange(const ScopedCopyRange&) = delete;
  ScopedCopyRange& operator=(const ScopedCopyRange&) = delete;

 private:
  internal::CopyRangeCall saved_ = internal::copy_range;
};

// Files of this process may grow no larger than the limit while the object lives; a write past
// it is cut short and the next one fails with EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit is lowered, because the default action of SIGXFSZ ends the process.
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    // Only the soft limit changes. An unprivileged process may raise that again up to the hard
    // limit, which is what lets the destructor restore it.
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_handler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_ {};
  sighandler_t saved_handler_ = SIG_DFL;
  bool ok_ = false;
};

constexpr std::size_t kBlock = 1 << 20;  // what the copy asks the kernel for at a time

// Seven kernel behaviours times three sizes. Whatever the call does, whether it refuses, returns
// nothing or stops early, the target must hold the same bytes and mode and the operation must
// return 0.
TEST(FileOperationCopy, ArrivesByteForByteWhetherTheKernelCopiesOrNot) {
  struct Way {
    const char* what;
    KernelCopy behaviour;
    int refusal;
  };
  const Way ways[] = {
      {"kernel copies", KernelCopy::kCopies, 0},
      {"no such call", KernelCopy::kRefuses, ENOSYS},
      {"across file systems", KernelCopy::kRefuses, EXDEV},
      {"not supported", KernelCopy::kRefuses, EOPNOTSUPP},
      {"refused as invalid", KernelCopy::kRefuses, EINVAL},
      {"nothing copied, as from /proc", KernelCopy::kGivesNothing, 0},
      {"stops after one block", KernelCopy::kStopsAfterOne, 0},
  };
  // An empty file, one smaller than a block, and 2 * 1048576 + 123 = 2097275 bytes, which takes at
  // least three requests.
  const std::size_t sizes[] = {0, 5, 2 * kBlock + 123};
  TempTree tree;
  int n = 0;
  for (const Way& way : ways) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(way.what) + ", " + std::to_string(size) + " bytes");
      const std::string bytes = testing::Bytes(size, static_cast<std::uint32_t>(size) + 1);
      // The counter gives each run its own source and target in the shared tree, so no run
      // collides with the files of an earlier one.
      const PathString source = tree.Write("src/" + std::to_string(++n), bytes);
      ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
      const PathString target = tree.Path("dest/" + std::to_string(n));
      ScriptedUi ui;
      {
        // The inner scope puts the real function back before the results are read; an ASSERT that
        // leaves the test early does so too.
        ScopedCopyRange stand_in(way.behaviour, way.refusal);
        ASSERT_EQ(RunFileOperation(Op(FileOpKind::kCopy, source, target,
                                      OpFlags::kAskNothing | OpFlags::kMakeFoldersSilently),
                                   ui),
                  0);
      }
      const std::string arrived = ReadBytes(target);
      EXPECT_EQ(arrived.size(), bytes.size());
      // A plain comparison inside EXPECT_TRUE keeps a failure from printing megabytes of random
      // bytes.
      EXPECT_TRUE(arrived == bytes);
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      EXPECT_GE(CopyRangeStandIn::calls, 1);
      // Source and target share a file system here, so the kernel copies all it is let copy.
      if (way.behaviour == KernelCopy::kCopies) {
        EXPECT_EQ(CopyRangeStandIn::copied, static_cast<std::int64_t>(size));
      }
      if (way.behaviour == KernelCopy::kStopsAfterOne) {
        // One block at most comes from the kernel: 0 for size 0, 5 for size 5 and 1048576 for size
        // 2097275. The rest must have been copied another way.
        EXPECT_EQ(CopyRangeStandIn::copied, static_cast<std::int64_t>(std::min(size, kBlock)));
      }
    }
  }
}

TEST(FileOperationCopy, AFailureOrShortWritePartWayIsReportedAndNoTargetStays) {
  struct Case {
    const char* what;
    KernelCopy behaviour;
    int refusal;
    rlim_t size_limit;  // 0: none
    int result;
  };
  // An error after the first block must be reported, not papered over by another way of copying.
  // The limit of one and a half blocks lets the first block through, cuts the second at 1572864
  // bytes and makes the next write fail with EFBIG, once with the kernel copying and once without.
  const Case cases[] = {
      {"kernel fails after one block", KernelCopy::kFailsAfterOne, 0, 0, EIO},
      {"kernel copy cut short by the file size limit", KernelCopy::kCopies, 0, kBlock + kBlock / 2,
       EFBIG},
      {"written copy cut short by the file size limit", KernelCopy::kRefuses, ENOSYS,
       kBlock + kBlock / 2, EFBIG},
  };
  const std::string bytes = testing::Bytes(3 * kBlock + 7, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    const PathString source = tree.Write("src/a.bin", bytes);
    tree.Folder("dest");
    ScriptedUi ui;
    int result = 0;
    {
      ScopedCopyRange stand_in(c.behaviour, c.refusal);
      // Optional, so that the first case runs without a limit. It must end with this scope, or
      // writing the source of the next case would hit the limit.
      std::optional<ScopedFileSizeLimit> limit;
      if (c.size_limit != 0) {
        limit.emplace(c.size_limit);
        ASSERT_TRUE(limit->ok());
      }
      result = RunFileOperation(Op(FileOpKind::kCopy, source, tree.Path("dest/a.bin"),
                                   OpFlags::kAskNothing | OpFlags::kShowProgress),
                                ui);
    }
    EXPECT_EQ(result, c.result);
    // The title is empty because Op sets none, which leaves "begin " with its trailing space.
    EXPECT_EQ(ui.calls, (std::vector<std::string>{"begin ", "end"}));
    // Neither a partial a.bin nor a file under some other name may remain.
    EXPECT_TRUE(Snapshot(tree.Path("dest")).empty());
    EXPECT_TRUE(ReadBytes(source) == bytes);
  }
}

TEST(FileOperationMoveCopy, MoveToAnotherFileSystemArrivesWholeAndLeavesNoTemporary) {
  TempTree tree;
  ShmFolder shm;
  struct stat a {};
  struct stat b {};
  // A rename cannot cross file systems, so differing device numbers mean that the move has to
  // copy. If the two folders share a device, the test would not exercise that path and is skipped.
  if (shm.path().empty() || ::stat(tree.root().c_str(), &a) != 0 ||
      ::stat(shm.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  }
  struct Case {
    const char* what;
    bool taken;
    OpFlags flags;
    int result;
    PathString arrives_as;
  };
  const Case cases[] = {
      {"free name", false, OpFlags::kNone, 0, "a.jpg"},
      {"taken, renamed", true, OpFlags::kRenameOnCollision, 0, "a (2).jpg"},
      {"taken, refused", true, OpFlags::kNone, EEXIST, ""},
  };
  const std::string bytes = testing::Bytes((2 << 20) + 77, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, because a successful move has taken the file away.
    const PathString source = tree.Write("a.jpg", bytes);
    // A mode that a usual umask would not produce by itself, so finding it on the target shows
    // that it was carried over.
    ASSERT_EQ(::chmod(source.c_str(), 0604), 0);
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'111'111'111, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const PathString dest = shm.path() + "/dest";
    // Starts each case with an empty folder, so that the snapshot holds just this case's files.
    std::filesystem::remove_all(dest);
    std::filesystem::create_directory(dest);
    if (c.taken) std::ofstream(dest + "/a.jpg") << "old";

    ScriptedUi ui;
    EXPECT_EQ(
        RunFileOperation(
            Op(FileOpKind::kMove, source, dest + "/a.jpg", OpFlags::kAskNothing | c.flags), ui),
        c.result);
    std::map<PathString, std::string> expected;
    if (c.taken) expected["a.jpg"] = "file old";
    if (c.result == 0) {
      expected[c.arrives_as] = "file " + bytes;
      EXPECT_FALSE(Exists(source));
      struct stat st {};
      ASSERT_EQ(::stat((dest + "/" + c.arrives_as).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0604u);
      EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
      EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
    } else {
      // When the target is refused, the source must still be there with all its bytes.
      EXPECT_EQ(ReadBytes(source), bytes);
    }
    // Also no ".twinsift-" temporary is left.
    EXPECT_EQ(Snapshot(dest), expected);
  }
}

TEST(FileOperationRename, RefusesTakenAndInvalidNames) {
  struct Case {
    std::string to;  // relative to the tree; "/..." is absolute
    int result;
  };
  // A new name must be a single component in the same folder. Anything naming another folder, "."
  // or "..", or nothing at all gives EINVAL, while a valid but taken name gives EEXIST.
  const Case cases[] = {
      {"taken.jpg", EEXIST}, {"a/b", EINVAL},       {".", EINVAL},          {"..", EINVAL},
      {"", EINVAL},          {"sub/a.jpg", EINVAL}, {"/tmp/x.jpg", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    TempTree tree;
    tree.Write("a.jpg", "A");
    tree.Write("taken.jpg", "T");
    // The folders sub and a exist so that "sub/a.jpg" and "a/b" would be possible as moves; EINVAL
    // is then due to the rule for renames and not to a missing folder.
    tree.Folder("sub");
    tree.Folder("a");
    const auto before = Snapshot(tree.root());
    // Relative names are joined by hand, so the empty one becomes the root with a trailing slash,
    // a path whose last component is empty.
    const PathString to = !c.to.empty() && c.to[0] == '/' ? c.to : tree.root() + "/" + c.to;
    ScriptedUi ui;
    EXPECT_EQ(
        RunFileOperation(Op(FileOpKind::kRename, tree.Path("a.jpg"), to, OpFlags::kAskNothing), ui),
        c.result);
    EXPECT_EQ(Snapshot(tree.root()), before);
  }
}

TEST(FileOperationRename, RenamesFilesAndFoldersWithAnyBytes) {
  TempTree tree;
  // The byte \xe9 on its own is not valid UTF-8, so the name survives only if paths are handled as
  // plain bytes.
  tree.Write("caf\xe9.jpg", "latin-1 name");
  tree.Write("folder/inside.txt", "in");
  ScriptedUi ui;
  EXPECT_EQ(RunFileOperation(Op(FileOpKind::kRename, tree.Path("caf\xe9.jpg"),
                                tree.Path("\xff new.jpg"), OpFlags::kAskNothing),
                             ui),
            0);
  EXPECT_EQ(RunFileOperation(Op(FileOpKind::kRename, tree.Path("folder"), tree.Path("renamed"),
                                OpFlags::kAskNothing),
                             ui),
            0);
  const std::map<PathString, std::string> expected = {
      {"\xff new.jpg", "file latin-1 name"},
      {"renamed", "folder"},
      {"renamed/inside.txt", "file in"},
  };
  EXPECT_EQ(Snapshot(tree.root()), expected);
}

TEST(FileOperationDelete, RefusesToDeleteAMountPoint) {
  // /proc cannot lose anything; it stands for every mount point.
  ScriptedUi ui;
  // kAskNothing rules out a refusal by the user, so EBUSY has to come from the operation itself.
  // The second call shows that asking for the trash does not get round it.
  EXPECT_EQ(RunFileOperation(Op(FileOpKind::kDelete, "/proc", "", OpFlags::kAskNothing), ui),
            EBUSY);
  EXPECT_EQ(RunFileOperation(
                Op(FileOpKind::kDelete, "/proc", "", OpFlags::kAskNothing | OpFlags::kToTrash), ui),
            EBUSY);
}

}  // namespace
}  // namespace twinsift::fileops
