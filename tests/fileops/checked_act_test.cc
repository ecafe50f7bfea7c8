// The disk changes under an action at each of its steps: whatever another process swaps in,
// no file whose bytes were never shown equal to a kept twin is removed or replaced, and every
// file not acted on is named with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "fileops/actions.h"
#include "fs/claim_names.h"
#include "run_helpers.h"
#include "temp_tree.h"
#include "test_mounts.h"

namespace twinsift::fileops {
namespace {

using testing::TempTree;

std::string Read(const PathString& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below the folders, by content: what a run may not lose.
std::map<std::string, std::set<PathString>> Contents(const std::vector<PathString>& roots) {
  std::map<std::string, std::set<PathString>> contents;
  for (const PathString& root : roots) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file() && !it->is_symlink()) {
        contents[Read(it->path().native())].insert(it->path().native());
      }
    }
  }
  return contents;
}

std::vector<PathString> Leftovers(const std::vector<PathString>& roots) {
  std::vector<PathString> found;
  for (const PathString& root : roots) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (fs::LeftoverOf(it->path().filename().native())) found.push_back(it->path().native());
    }
  }
  return found;
}

bool Exchange(const PathString& a, const PathString& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// The steps of an action a test can break in on.
enum class Boundary { kAfterListing, kBeforeClaim, kAfterClaim, kDuringCopy, kBeforeAct };

const char* NameOf(Boundary b) {
  switch (b) {
    case Boundary::kAfterListing:
      return "after listing";
    case Boundary::kBeforeClaim:
      return "between compare and claim";
    case Boundary::kAfterClaim:
      return "after claim";
    case Boundary::kDuringCopy:
      return "during the copy of a move";
    case Boundary::kBeforeAct:
      return "right before the act";
  }
  return "?";
}

// The real file system, with a hook run once at a chosen step of an action.
class RacingFileSystem : public testing::FaultyFileSystem {
 public:
  Boundary at = Boundary::kAfterListing;
  std::function<void()> hook;
  bool fired = false;
  PathString claim_from;  // the name whose claim counts (the planned file's)
  // As an NFS or FUSE server without rename2: every rename that must not replace is refused,
  // and the action falls back on a plain rename to a name checked free.
  bool no_rename2 = false;

  void Fire(Boundary here) {
    if (fired || here != at || !hook) return;
    fired = true;
    hook();
  }
  int RenameNoReplaceIn(int from_folder, const PathString& from, int to_folder,
                        const PathString& to) override {
    const bool claim = from == claim_from && fs::LeftoverOf(to) && fs::LeftoverOf(to)->claimed;
    const bool act_rename = fs::LeftoverOf(from).has_value() && !claim;
    if (claim) Fire(Boundary::kBeforeClaim);
    if (act_rename) Fire(Boundary::kBeforeAct);
    if (no_rename2) return EINVAL;
    const int e = FaultyFileSystem::RenameNoReplaceIn(from_folder, from, to_folder, to);
    if (claim && e == 0) Fire(Boundary::kAfterClaim);
    return e;
  }
  int RenameIn(int from_folder, const PathString& from, int to_folder,
               const PathString& to) override {
    const bool claim = from == claim_from && fs::LeftoverOf(to) && fs::LeftoverOf(to)->claimed;
    const int e = FaultyFileSystem::RenameIn(from_folder, from, to_folder, to);
    if (claim && e == 0) Fire(Boundary::kAfterClaim);
    return e;
  }
  int CopyData(int from, int to) override {
    Fire(Boundary::kDuringCopy);
    return FaultyFileSystem::CopyData(from, to);
  }
  int RemoveIn(int folder, const PathString& name) override {
    if (fs::LeftoverOf(name) && fs::LeftoverOf(name)->claimed) Fire(Boundary::kBeforeAct);
    return FaultyFileSystem::RemoveIn(folder, name);
  }
  int TrashIn(int folder, const PathString& name, const PathString& original) override {
    Fire(Boundary::kBeforeAct);
    return FaultyFileSystem::TrashIn(folder, name, original);
  }
};

struct ActionCase {
  const char* name;
  ActionKind action;
  bool across = false;  // a move to another file system
  bool reflink = false;
};

class RacingActions : public ::testing::Test {
 protected:
  void SetUp() override {
    xfs_ = std::make_unique<testing::XfsMount>(tree_.root());
    // Reflinks need XFS; the rest runs anywhere.
    base_ = xfs_->mounted() ? xfs_->dir() : tree_.Folder("plain");
    other_ = std::make_unique<testing::TmpfsMount>(tree_.root());
  }

  // keep.dat and go.dat hold one content, other.dat another of the same size, all in one folder;
  // the rule keeps keep.dat, the plan takes go.dat.
  void Fixture(const PathString& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    same_ = testing::Bytes(40000, 11);
    std::ofstream(dir + "/keep.dat", std::ios::binary) << same_;
    std::ofstream(dir + "/go.dat", std::ios::binary) << same_;
    std::ofstream(dir + "/other.dat", std::ios::binary) << testing::Bytes(40000, 12);
  }

  TempTree tree_;
  std::unique_ptr<testing::XfsMount> xfs_;
  std::unique_ptr<testing::TmpfsMount> other_;
  PathString base_;
  std::string same_;
};

TEST_F(RacingActions, NothingNeverShownEqualIsRemovedOrReplacedAtAnyStep) {
  const ActionCase actions[] = {
      {"delete", ActionKind::kDelete},      {"trash", ActionKind::kTrash},
      {"move", ActionKind::kMove},          {"move to another file system", ActionKind::kMove, true},
      {"link", ActionKind::kLink},          {"reflink", ActionKind::kReflink, false, true},
  };
  const Boundary boundaries[] = {Boundary::kAfterListing, Boundary::kBeforeClaim,
                                 Boundary::kAfterClaim, Boundary::kDuringCopy,
                                 Boundary::kBeforeAct};
  testing::ScopedEnv data_home("XDG_DATA_HOME", base_ + "/data");
  int runs = 0;
  for (const ActionCase& a : actions) {
    if (a.reflink && !xfs_->mounted()) {
      std::cout << "reflink rows left out: " << xfs_->why() << "\n";
      continue;
    }
    if (a.across && !other_->mounted()) {
      std::cout << "rows onto another file system left out: " << other_->why() << "\n";
      continue;
    }
    for (const Boundary at : boundaries) {
      for (const int variant : {0, 1, 2, 3}) {
        const bool swap_twin = (variant & 1) != 0;
        const bool no_rename2 = (variant & 2) != 0;
        SCOPED_TRACE(std::string(a.name) + ", " + NameOf(at) + ", swapping the " +
                     (swap_twin ? "kept twin" : "file that goes") +
                     (no_rename2 ? ", without rename2" : ""));
        const PathString dir = base_ + "/tree";
        const PathString destination = a.across ? other_->dir() + "/dest" : base_ + "/dest";
        Fixture(dir);
        std::filesystem::remove_all(destination);
        std::filesystem::create_directories(destination);
        std::filesystem::remove_all(base_ + "/data");

        std::vector<engine::DuplicateFile> records;
        {
          engine::Search run;
          const std::optional<engine::SearchResult> result =
              testing::RunToEnd(run, {testing::Row(dir)});
          ASSERT_TRUE(result);
          records = result->files.ToVector();
        }
        std::vector<Group> groups = GroupsOf(records);
        ASSERT_EQ(groups.size(), 1u);
        ApplyKeepRule(groups[0], ParseKeepRule("name:keep.dat"));
        const Plan plan = MakePlan(groups, a.action);
        ASSERT_EQ(plan.files.size(), 1u);

        const std::vector<PathString> roots = {dir, destination, base_ + "/data"};
        const auto before = Contents(roots);
        RacingFileSystem fs;
        fs.claim_from = "go.dat";
        fs.at = at;
        fs.no_rename2 = no_rename2;
        const PathString swapped = dir + (swap_twin ? "/keep.dat" : "/go.dat");
        fs.hook = [&] {
          if (Exchange(swapped, dir + "/other.dat")) return;
          // The name is claimed already: a new file takes it instead.
          std::ofstream(swapped, std::ios::binary) << testing::Bytes(40000, 13);
        };
        if (at == Boundary::kAfterListing) {
          fs.fired = true;
          fs.hook();
        }
        ActionOptions options;
        options.destination = destination;
        ActionUi ui;
        const ActionReport report = Execute(groups, plan, options, ui, fs);
        ++runs;

        ASSERT_EQ(report.outcomes.size(), 1u);
        const Outcome& outcome = report.outcomes[0];
        EXPECT_TRUE(outcome.done || !outcome.reason.empty());
        const auto after = Contents(roots);
        for (const auto& [content, names] : before) {
          EXPECT_TRUE(after.count(content)) << "a content held by " << *names.begin()
                                            << " was lost; outcome: " << outcome.reason;
        }
        // A swap before the claim leaves the name holding a file that was never compared, and
        // one of the twin before the act leaves no twin as compared: either way the file is
        // named, not acted on. Once claimed, the file is the compared one whatever takes its
        // old name.
        const bool before_claim = at == Boundary::kAfterListing || at == Boundary::kBeforeClaim ||
                                  at == Boundary::kDuringCopy;
        if (fs.fired && (before_claim || (swap_twin && at != Boundary::kBeforeAct))) {
          EXPECT_FALSE(outcome.done) << "acted although the disk changed " << NameOf(at);
        }
        if (!fs.fired) {
          EXPECT_TRUE(outcome.done) << outcome.reason;
        }
        EXPECT_EQ(Leftovers(roots), std::vector<PathString>{});
      }
    }
  }
  EXPECT_GT(runs, 0);
}

TEST_F(RacingActions, AKeptTwinThatVanishesWhenTheFileIsClaimedIsTheSameFileTwice) {
  // Two mounts of one folder look like this from the file that goes: claiming it takes the
  // twin's name away as well.
  const PathString dir = base_ + "/tree";
  Fixture(dir);
  engine::Search run;
  const std::optional<engine::SearchResult> result = testing::RunToEnd(run, {testing::Row(dir)});
  ASSERT_TRUE(result);
  std::vector<Group> groups = GroupsOf(result->files);
  ASSERT_EQ(groups.size(), 1u);
  ApplyKeepRule(groups[0], ParseKeepRule("name:keep.dat"));
  for (const ActionKind action : {ActionKind::kDelete, ActionKind::kLink}) {
    SCOPED_TRACE(std::string(ActionName(action)));
    RacingFileSystem fs;
    fs.claim_from = "go.dat";
    fs.at = Boundary::kAfterClaim;
    fs.hook = [&] { ASSERT_EQ(::rename((dir + "/keep.dat").c_str(), (dir + "/kept.away").c_str()), 0); };
    ActionUi ui;
    const ActionReport report = Execute(groups, MakePlan(groups, action), {}, ui, fs);
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_TRUE(fs.fired);
    EXPECT_FALSE(report.outcomes[0].done);
    EXPECT_EQ(report.outcomes[0].reason, kReasonSameFile);
    EXPECT_EQ(Read(dir + "/go.dat"), same_);  // back under its own name
    ASSERT_EQ(::rename((dir + "/kept.away").c_str(), (dir + "/keep.dat").c_str()), 0);
  }
  EXPECT_EQ(Leftovers({dir}), std::vector<PathString>{});
}

TEST(ClaimedFiles, TheTrashRecordsTheNameTheFileHadNotItsPrivateOne) {
  TempTree tree;
  testing::ScopedEnv data_home("XDG_DATA_HOME", tree.Path("data"));
  const std::string bytes = testing::Bytes(30000, 31);
  tree.Write("a/keep.dat", bytes);
  const PathString go = tree.Write("a/go dat%.txt", bytes);
  engine::Search run;
  const std::optional<engine::SearchResult> result =
      testing::RunToEnd(run, {testing::Row(tree.Path("a"))});
  ASSERT_TRUE(result);
  std::vector<Group> groups = GroupsOf(result->files);
  ASSERT_EQ(groups.size(), 1u);
  ApplyKeepRule(groups[0], ParseKeepRule("name:keep.dat"));
  ActionUi ui;
  const ActionReport report = Execute(groups, MakePlan(groups, ActionKind::kTrash), {}, ui);
  ASSERT_EQ(report.outcomes.size(), 1u);
  ASSERT_TRUE(report.outcomes[0].done) << report.outcomes[0].reason;
  EXPECT_EQ(Read(tree.Path("data/Trash/files/go dat%.txt")), bytes);
  const std::string info = Read(tree.Path("data/Trash/info/go dat%.txt.trashinfo"));
  char* real = ::realpath(tree.Path("a").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string folder = real;
  std::free(real);
  EXPECT_NE(info.find("Path=" + folder + "/go%20dat%25.txt\n"), std::string::npos) << info;
  EXPECT_EQ(Leftovers({tree.root()}), std::vector<PathString>{});
}

TEST(UnreadableFiles, AReadErrorIsNamedAsSuchForTheFileAndForItsTwin) {
  TempTree tree;
  const std::string bytes = testing::Bytes(300000, 21);
  tree.Write("a/keep.dat", bytes);
  tree.Write("a/go.dat", bytes);
  engine::Search run;
  const std::optional<engine::SearchResult> result =
      testing::RunToEnd(run, {testing::Row(tree.root())});
  ASSERT_TRUE(result);
  std::vector<Group> groups = GroupsOf(result->files);
  ASSERT_EQ(groups.size(), 1u);
  ApplyKeepRule(groups[0], ParseKeepRule("name:keep.dat"));
  const struct {
    const char* broken;
    std::string reason;
  } cases[] = {
      {"a/go.dat", "cannot be read: Input/output error"},
      {"a/keep.dat", "its kept copy cannot be read: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken);
    testing::FaultyFileSystem fs;
    // Good bytes first, then the bad sector: the read gives some data and then fails.
    fs.bad_ranges[tree.Path(c.broken)] = {200000, 200001};
    ActionUi ui;
    const ActionReport report = Execute(groups, MakePlan(groups, ActionKind::kDelete), {}, ui, fs);
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_FALSE(report.outcomes[0].done);
    EXPECT_EQ(report.outcomes[0].reason, c.reason);
    EXPECT_EQ(Read(tree.Path("a/go.dat")), bytes);
  }
}

}  // namespace
}  // namespace twinsift::fileops
