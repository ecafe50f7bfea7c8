#include "fileops/actions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "fileops/disk_changes.h"
#include "run_helpers.h"
#include "temp_tree.h"
#include "test_mounts.h"

namespace twinsift::fileops {
namespace {

using testing::TempTree;

bool Exists(const PathString& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Read(const PathString& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

platform::FileId IdOf(const PathString& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Searches the tree's root the way the window does and returns its result.
std::vector<engine::DuplicateFile> Search(const PathString& root) {
  engine::Search run;
  const std::optional<engine::SearchResult> result = testing::RunToEnd(run, {testing::Row(root)});
  EXPECT_TRUE(result);
  return result ? result->files.ToVector() : std::vector<engine::DuplicateFile>{};
}

// File systems stamp change times from a clock that moves in ticks of a few milliseconds:
// after this, a change shows in the change time of a file written before.
void AfterAClockTick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// Writes one other byte into the middle of the file and puts its last-write time back: size
// and time are as the search saw them, and only the change time tells.
void RewriteInPlace(const PathString& path) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  char byte = 0;
  const bool rewritten = ::pread(fd, &byte, 1, st.st_size / 2) == 1 &&
                         (byte = static_cast<char>(byte ^ 0x5a), true) &&
                         ::pwrite(fd, &byte, 1, st.st_size / 2) == 1;
  ::close(fd);
  ASSERT_TRUE(rewritten);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void MarkAll(std::vector<Group>& groups) {
  for (Group& g : groups) {
    for (GroupFile& f : g.files) f.marked = !f.reference;
  }
}

void MarkBy(std::vector<Group>& groups, const KeepRule& rule) {
  for (Group& g : groups) ApplyKeepRule(g, rule);
}

// Records every question it is asked and answers from a script.
class ScriptedUi : public ActionUi {
 public:
  std::function<ErrorChoice(const Outcome&)> on_skip = [](const Outcome&) {
    return ErrorChoice::kSkip;
  };
  std::function<Confirmation(const Outcome&)> on_confirm = [](const Outcome&) {
    return Confirmation::kYes;
  };
  std::vector<Outcome> skips;
  std::vector<Outcome> questions;
  ErrorChoice OnSkip(const Outcome& outcome) override {
    skips.push_back(outcome);
    return on_skip(outcome);
  }
  Confirmation Confirm(const Outcome& outcome) override {
    questions.push_back(outcome);
    return on_confirm(outcome);
  }
};

GroupFile Synthetic(const std::string& path, std::int64_t seconds, bool reference = false) {
  GroupFile f;
  f.path = path;
  f.size = 10;
  f.modified = {seconds, 0};
  f.reference = reference;
  return f;
}

TEST(KeepRules, EachRuleKeepsItsFileAndTiesGoToSearchOrder) {
  Group group;
  group.files = {
      Synthetic("/b/photos/long-name.jpg", 300),    // 0
      Synthetic("/a/x.jpg", 100),                   // 1: oldest, shortest
      Synthetic("/a/y.jpg", 100),                   // 2: as old and as short as 1
      Synthetic("/c/keep/deep/deeper/z.png", 500),  // 3: newest, longest
      Synthetic("/c/keep/w.jpg", 500),              // 4: as new as 3
  };
  const struct {
    const char* rule;
    std::size_t kept;
  } cases[] = {
      {"first", 0},        {"oldest", 1},     {"newest", 3},      {"shortest-path", 1},
      {"longest-path", 3}, {"in:/c/keep", 3}, {"in:/c/keep/", 3}, {"in:/nowhere", 0},
      {"in:/c/kee", 0},    {"name:*.png", 3}, {"name:w.*", 4},    {"name:*.gif", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto rule = ParseKeepRule(c.rule);
    ASSERT_TRUE(rule);
    EXPECT_EQ(KeptIndex(group, *rule), c.kept);
    Group marked = group;
    ApplyKeepRule(marked, rule);
    for (std::size_t i = 0; i < marked.files.size(); ++i) {
      EXPECT_EQ(marked.files[i].marked, i != c.kept) << i;
    }
  }
  for (const char* bad : {"", "First", "in:", "name:", "largest", "oldest "}) {
    EXPECT_FALSE(ParseKeepRule(bad)) << bad;
  }
  for (const char* text : {"first", "newest", "longest-path", "in:/c/keep", "name:*.[jJ]pg"}) {
    EXPECT_EQ(KeepRuleText(*ParseKeepRule(text)), text);
  }
}

TEST(KeepRules, ReferenceFilesStayAndAGroupWithoutRuleOrReferenceIsLeftAlone) {
  std::vector<Group> groups(3);
  groups[0].files = {Synthetic("/w/a", 1), Synthetic("/ref/a", 2, true), Synthetic("/w/b", 3)};
  groups[1].files = {Synthetic("/w/c", 1), Synthetic("/w/d", 2)};
  groups[2].files = {Synthetic("/ref/e", 1, true), Synthetic("/ref/f", 2, true)};

  // Without a rule only the group with a reference file is marked, and all of its other files.
  for (Group& g : groups) ApplyKeepRule(g, std::nullopt);
  EXPECT_TRUE(groups[0].files[0].marked);
  EXPECT_FALSE(groups[0].files[1].marked);
  EXPECT_TRUE(groups[0].files[2].marked);
  EXPECT_FALSE(groups[1].files[0].marked || groups[1].files[1].marked);
  EXPECT_FALSE(groups[2].files[0].marked || groups[2].files[1].marked);

  // A rule decides the other groups, but never picks a reference file to go.
  const MarkCount preview = PreviewKeepRule(groups, ParseKeepRule("newest"));
  EXPECT_EQ(preview.groups, 2);
  EXPECT_EQ(preview.files, 3);
  EXPECT_EQ(preview.bytes, 30);
  MarkBy(groups, *ParseKeepRule("newest"));
  EXPECT_TRUE(groups[1].files[0].marked);
  EXPECT_FALSE(groups[1].files[1].marked);
  EXPECT_FALSE(groups[0].files[1].marked);

  // Whatever the marks say, a reference file is never planned, and it counts as the copy kept.
  groups[0].files[1].marked = true;
  const Plan plan = MakePlan(groups, ActionKind::kDelete);
  EXPECT_TRUE(plan.whole_groups.empty());
  for (const PlannedFile& p : plan.files) {
    EXPECT_FALSE(groups[p.group].files[p.file].reference);
    if (p.group == 0) {
      ASSERT_FALSE(p.kept.empty());
      EXPECT_EQ(p.kept.front(), 1u);  // the reference file is the first twin tried
    }
  }
}

GroupFile Trashed(const std::string& path, std::int64_t seconds, bool reference = false) {
  GroupFile f = Synthetic(path, seconds, reference);
  f.in_trash = true;
  return f;
}

// Emptying the trash would take whatever copy stayed there: every rule passes over it.
TEST(KeepRules, ACopyInTheTrashIsNeverTheOneKept) {
  Group group;
  group.files = {
      Trashed("/h/.local/share/Trash/files/p.jpg", 50),  // 0: first, oldest
      Synthetic("/h/docs/p.jpg", 300),                   // 1
      Synthetic("/h/a/p.png", 100),                      // 2
      Trashed("/m/.Trash-0/files/deep/deeper/p.png", 900),  // 3: newest, longest
  };
  const struct {
    const char* rule;
    std::size_t kept;
  } cases[] = {
      {"first", 1},         {"oldest", 2},   {"newest", 1},   {"shortest-path", 2},
      {"longest-path", 1},  {"in:/m", 1},    {"in:/h/.local", 1}, {"in:/h/a", 2},
      {"name:*.png", 2},    {"name:p.jpg", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto rule = ParseKeepRule(c.rule);
    ASSERT_TRUE(rule);
    EXPECT_EQ(KeptIndex(group, *rule), c.kept);
    Group marked = group;
    ApplyKeepRule(marked, rule);
    for (std::size_t i = 0; i < marked.files.size(); ++i) {
      EXPECT_EQ(marked.files[i].marked, i != c.kept) << i;
    }
    // What stays is the live copy, and the trashed ones are no twin to check against.
    const Plan plan = MakePlan({marked}, ActionKind::kDelete);
    EXPECT_TRUE(plan.whole_groups.empty());
    ASSERT_EQ(plan.files.size(), 3u);
    for (const PlannedFile& p : plan.files) {
      EXPECT_NE(p.file, c.kept);
      EXPECT_EQ(p.kept, std::vector<std::size_t>{c.kept});
    }
  }
}

TEST(KeepRules, AGroupWithNoCopyOutsideTheTrashIsLeftAlone) {
  std::vector<Group> groups(3);
  // All in the trash, one of them a reference file.
  groups[0].files = {Trashed("/h/Trash/files/a", 1), Trashed("/h/Trash/files/a.2", 2),
                     Trashed("/ref/.Trash-0/files/a", 3, true)};
  // A reference file in the trash keeps nothing: the rule decides among the live copies.
  groups[1].files = {Trashed("/ref/.Trash-0/files/b", 1, true), Synthetic("/w/b", 2),
                     Synthetic("/w/b.2", 3)};
  // The live copy's only twin is in the trash.
  groups[2].files = {Synthetic("/w/c", 1), Trashed("/h/Trash/files/c", 2)};

  for (const char* text : {"first", "oldest", "newest", "longest-path", "in:/h", "name:a*"}) {
    SCOPED_TRACE(text);
    const KeepRule rule = *ParseKeepRule(text);
    EXPECT_EQ(KeptIndex(groups[0], rule), groups[0].files.size());
    std::vector<Group> marked = groups;
    MarkBy(marked, rule);
    for (const GroupFile& f : marked[0].files) EXPECT_FALSE(f.marked) << f.path;
    EXPECT_FALSE(marked[1].files[0].marked);
    EXPECT_NE(marked[1].files[1].marked, marked[1].files[2].marked);
    EXPECT_TRUE(marked[2].files[1].marked);
    EXPECT_FALSE(marked[2].files[0].marked);
    // Keeping one of an all-trash group by the rule keeps none: it stays out of the plan.
    KeepOneOf(marked, {0}, rule);
    for (const GroupFile& f : marked[0].files) EXPECT_FALSE(f.marked) << f.path;
  }
  EXPECT_EQ(PreviewKeepRule({groups[0]}, ParseKeepRule("first")).files, 0);
  // Without a rule the trashed reference file marks nothing.
  Group unruled = groups[1];
  ApplyKeepRule(unruled, std::nullopt);
  for (const GroupFile& f : unruled.files) EXPECT_FALSE(f.marked) << f.path;

  // Marked by hand, the live copy has no kept twin outside the trash: the group is refused for
  // every action that takes a copy away.
  std::vector<Group> by_hand = groups;
  by_hand[2].files[0].marked = true;
  for (ActionKind action : {ActionKind::kTrash, ActionKind::kDelete, ActionKind::kMove,
                            ActionKind::kLink, ActionKind::kReflink}) {
    SCOPED_TRACE(std::string(ActionName(action)));
    const Plan plan = MakePlan({by_hand[2]}, action);
    EXPECT_TRUE(plan.files.empty());
    EXPECT_EQ(plan.whole_groups, std::vector<std::size_t>{0});
  }
}

TEST(Plans, EveryCopyMarkedIsRefusedForEveryActionButCopy) {
  std::vector<Group> groups(2);
  groups[0].files = {Synthetic("/a", 1), Synthetic("/b", 2), Synthetic("/c", 3)};
  groups[1].files = {Synthetic("/d", 1), Synthetic("/e", 2)};
  MarkAll(groups);
  groups[1].files[1].marked = false;
  for (ActionKind action : {ActionKind::kTrash, ActionKind::kDelete, ActionKind::kMove,
                            ActionKind::kLink, ActionKind::kReflink}) {
    SCOPED_TRACE(std::string(ActionName(action)));
    const Plan plan = MakePlan(groups, action);
    EXPECT_EQ(plan.whole_groups, std::vector<std::size_t>{0});
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].group, 1u);
    EXPECT_EQ(plan.files[0].kept, std::vector<std::size_t>{1});
  }
  EXPECT_EQ(MakePlan(groups, ActionKind::kCopy).files.size(), 4u);

  // Keeping one by the rule makes the group plannable, with the kept file out of the plan.
  std::vector<Group> fixed = groups;
  KeepOneOf(fixed, {0}, *ParseKeepRule("newest"));
  const Plan plan = MakePlan(fixed, ActionKind::kTrash);
  EXPECT_TRUE(plan.whole_groups.empty());
  std::set<PathString> planned;
  for (const PlannedFile& p : plan.files) planned.insert(fixed[p.group].files[p.file].path);
  EXPECT_EQ(planned, (std::set<PathString>{"/a", "/b", "/d"}));
}

// Deleting one name of a file that has others frees nothing; the summary says so.
TEST(Summary, ANameWhoseFileHasOtherLinksCountsNoBytes) {
  TempTree tree;
  tree.Write("in/x/a", testing::Bytes(1000, 1));
  tree.Write("in/y/a", testing::Bytes(1000, 1));
  tree.Write("in/x/b", testing::Bytes(3000, 2));
  tree.Write("in/y/b", testing::Bytes(3000, 2));
  tree.Folder("out");
  ASSERT_TRUE(testing::MakeHardLink(tree.Path("in/x/a"), tree.Path("out/a")));
  std::vector<engine::DuplicateFile> records = Search(tree.Path("in"));
  std::vector<Group> groups = GroupsOf(records);
  MarkBy(groups, *ParseKeepRule("in:" + tree.Path("in/y")));
  const struct {
    ActionKind action;
    bool dry_run;
    std::int64_t bytes;  // of the two files planned: x/a (two names) and x/b
    const char* summary;
  } cases[] = {
      {ActionKind::kDelete, true, 3000, "Dry run: 2 files to delete for good (2.93 KB), nothing changed"},
      {ActionKind::kTrash, true, 3000, "Dry run: 2 files to move to the trash (2.93 KB), nothing changed"},
      {ActionKind::kMove, true, 4000, "Dry run: 2 files to move (3.91 KB), nothing changed"},
      {ActionKind::kDelete, false, 3000, "2 files deleted for good (2.93 KB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ActionName(c.action)) + (c.dry_run ? ", dry run" : ""));
    ActionOptions options;
    options.dry_run = c.dry_run;
    options.destination = tree.Folder("dest");
    ScriptedUi ui;
    const ActionReport report = Execute(groups, MakePlan(groups, c.action), options, ui);
    ASSERT_EQ(report.outcomes.size(), 2u);
    std::int64_t bytes = 0;
    for (const Outcome& o : report.outcomes) bytes += o.bytes;
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(SummaryText(report), c.summary);
  }
  EXPECT_FALSE(Exists(tree.Path("in/x/a")));
  EXPECT_EQ(Read(tree.Path("out/a")), testing::Bytes(1000, 1));
}

// The search's word on the trash comes with the records; a result without it still has the
// path to go by.
TEST(Groups, AFileIsInTheTrashByTheSearchOrByItsPath) {
  std::vector<engine::DuplicateFile> records(3);
  for (engine::DuplicateFile& r : records) r.group = 1;
  records[0].folder = "/h/docs/";
  records[1].folder = "/h/Trash/files/";
  records[2].folder = "/elsewhere/";
  records[2].in_trash = true;
  const std::vector<Group> groups = GroupsOf(records, {}, {"/h/Trash"});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(groups[0].files[0].in_trash);
  EXPECT_TRUE(groups[0].files[1].in_trash);
  EXPECT_TRUE(groups[0].files[2].in_trash);
}

class ActionsOnDisk : public ::testing::Test {
 public:
  PathString P(const std::string& relative) const { return tree_.Path(relative); }

 protected:
  // Two groups: a1 a2 a3 (one content) and b1 b2 (another); u is unique.
  void SetUp() override {
    a_ = testing::Bytes(20000, 1);
    b_ = testing::Bytes(50000, 2);
    tree_.Write("one/a1.dat", a_);
    tree_.Write("two/a2.dat", a_);
    tree_.Write("two/deep/a3.dat", a_);
    tree_.Write("one/b1.txt", b_);
    tree_.Write("two/b2.txt", b_);
    tree_.Write("one/u.bin", testing::Bytes(20000, 3));  // an a's size, not its bytes
    records_ = Search(tree_.root());
    groups_ = GroupsOf(records_);
    ASSERT_EQ(groups_.size(), 2u);
  }

  TempTree tree_;
  std::string a_, b_;
  std::vector<engine::DuplicateFile> records_;
  std::vector<Group> groups_;
};

TEST_F(ActionsOnDisk, MarkAllThenDeleteChangesNothing) {
  MarkAll(groups_);
  for (ActionKind action : {ActionKind::kTrash, ActionKind::kDelete, ActionKind::kLink}) {
    const Plan plan = MakePlan(groups_, action);
    EXPECT_EQ(plan.whole_groups.size(), 2u);
    ScriptedUi ui;
    const ActionReport report = Execute(groups_, plan, {}, ui);
    EXPECT_TRUE(report.outcomes.empty());
  }
  for (const char* f : {"one/a1.dat", "two/a2.dat", "two/deep/a3.dat", "one/b1.txt", "two/b2.txt"})
    EXPECT_TRUE(Exists(P(f))) << f;
}

TEST_F(ActionsOnDisk, DeleteKeepsOneOfEachAndTheListFollows) {
  MarkBy(groups_, *ParseKeepRule("in:" + P("two")));
  const Plan plan = MakePlan(groups_, ActionKind::kDelete);
  ScriptedUi ui;
  const ActionReport report = Execute(groups_, plan, {}, ui);
  EXPECT_TRUE(ui.skips.empty());
  EXPECT_EQ(report.DoneFiles(), 3);
  EXPECT_EQ(report.DoneBytes(), 2 * 20000 + 50000);
  EXPECT_FALSE(Exists(P("one/a1.dat")));
  EXPECT_FALSE(Exists(P("two/deep/a3.dat")));
  EXPECT_FALSE(Exists(P("one/b1.txt")));
  EXPECT_EQ(Read(P("two/a2.dat")), a_);
  EXPECT_EQ(Read(P("two/b2.txt")), b_);
  EXPECT_EQ(SummaryText(report), "3 files deleted for good (87.89 KB)");

  // Both groups are down to one file each: nothing is left to show.
  Marks marks;
  FollowDisk(records_, marks, groups_, report);
  EXPECT_TRUE(records_.empty());
}

TEST_F(ActionsOnDisk, AFileNoLongerAsSearchedIsSkippedAndNamed) {
  // Each case spoils one file after the search; the plan deletes a1 (twin a2) and b1 (twin b2).
  const struct {
    const char* name;
    std::function<void(const ActionsOnDisk&)> spoil;
    std::string_view reason;  // for a1; b1 is always done
    bool a1_stays;
  } cases[] = {
      {"deleted", [](const ActionsOnDisk& t) { ::unlink(t.P("one/a1.dat").c_str()); }, kReasonGone,
       false},
      {"rewritten with other bytes of the same size",
       [](const ActionsOnDisk& t) {
         const PathString p = t.P("one/a1.dat");
         struct stat st {};
         ::stat(p.c_str(), &st);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << testing::Bytes(20000, 9);
         // A later time for sure: two writes may fall within one tick of the file clock.
         const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, 0}};
         ::utimensat(AT_FDCWD, p.c_str(), times, 0);
       },
       kReasonChanged, true},
      {"replaced by another file of the same size and time",
       [](const ActionsOnDisk& t) {
         const PathString p = t.P("one/a1.dat"), q = t.P("one/new.tmp");
         struct stat st {};
         ::stat(p.c_str(), &st);
         std::ofstream(q, std::ios::binary) << testing::Bytes(20000, 9);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ::utimensat(AT_FDCWD, q.c_str(), times, 0);
         ::rename(q.c_str(), p.c_str());
       },
       kReasonChanged, true},
      {"its kept twin changed",
       [](const ActionsOnDisk& t) {
         std::ofstream(t.P("two/a2.dat"), std::ios::binary | std::ios::app) << "x";
         std::ofstream(t.P("two/deep/a3.dat"), std::ios::binary | std::ios::app) << "x";
       },
       kReasonKeptChanged, true},
      {"its kept twins are gone",
       [](const ActionsOnDisk& t) {
         ::unlink(t.P("two/a2.dat").c_str());
         std::filesystem::remove_all(t.P("two/deep"));
       },
       kReasonKeptGone, true},
      {"one kept twin is gone and the other changed",
       [](const ActionsOnDisk& t) {
         ::unlink(t.P("two/a2.dat").c_str());
         std::ofstream(t.P("two/deep/a3.dat"), std::ios::binary | std::ios::app) << "x";
       },
       kReasonKeptChanged, true},
      // Only the change time tells which side was rewritten.
      {"its kept twins rewritten in place, size and time put back",
       [](const ActionsOnDisk& t) {
         AfterAClockTick();
         RewriteInPlace(t.P("two/a2.dat"));
         RewriteInPlace(t.P("two/deep/a3.dat"));
       },
       kReasonKeptChanged, true},
      {"the file itself rewritten in place, size and time put back",
       [](const ActionsOnDisk& t) {
         AfterAClockTick();
         RewriteInPlace(t.P("one/a1.dat"));
       },
       kReasonDiffers, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    groups_[0].files[0].marked = true;  // a1
    groups_[1].files[0].marked = true;  // b1
    const Plan plan = MakePlan(groups_, ActionKind::kDelete);
    ASSERT_EQ(plan.files.size(), 2u);
    c.spoil(*this);
    ScriptedUi ui;
    const ActionReport report = Execute(groups_, plan, {}, ui);
    ASSERT_EQ(report.outcomes.size(), 2u);
    EXPECT_FALSE(report.outcomes[0].done);
    EXPECT_EQ(report.outcomes[0].reason, c.reason);
    EXPECT_EQ(report.outcomes[0].path, P("one/a1.dat"));
    ASSERT_EQ(ui.skips.size(), 1u);
    EXPECT_EQ(ui.skips[0].path, P("one/a1.dat"));
    EXPECT_EQ(Exists(P("one/a1.dat")), c.a1_stays);
    EXPECT_TRUE(report.outcomes[1].done);
    EXPECT_FALSE(Exists(P("one/b1.txt")));
    EXPECT_EQ(SummaryText(report),
              "1 file deleted for good (48.83 KB), 1 skipped: " + std::string(c.reason));
  }
}

TEST_F(ActionsOnDisk, AnotherTwinStandsInWhenTheFirstKeptOneChanged) {
  groups_[0].files[0].marked = true;  // a1; a2 and a3 stay
  std::ofstream(P("two/a2.dat"), std::ios::binary | std::ios::app) << "x";
  ScriptedUi ui;
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kTrash), {}, ui);
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_TRUE(report.outcomes[0].done);
  EXPECT_EQ(report.outcomes[0].kept, P("two/deep/a3.dat"));
}

TEST_F(ActionsOnDisk, SkipAllAsksOncePerReasonAndStopLeavesTheRest) {
  MarkBy(groups_, *ParseKeepRule("first"));  // a2, a3, b2
  ::unlink(P("two/a2.dat").c_str());
  ::unlink(P("two/deep/a3.dat").c_str());
  {
    ScriptedUi ui;
    ui.on_skip = [](const Outcome&) { return ErrorChoice::kSkipAll; };
    const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kDelete), {}, ui);
    EXPECT_EQ(ui.skips.size(), 1u);
    EXPECT_EQ(report.DoneFiles(), 1);
    EXPECT_FALSE(Exists(P("two/b2.txt")));
  }
  SetUp();
  MarkBy(groups_, *ParseKeepRule("first"));
  ::unlink(P("two/a2.dat").c_str());
  ScriptedUi ui;
  ui.on_skip = [](const Outcome&) { return ErrorChoice::kStop; };
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kDelete), {}, ui);
  EXPECT_TRUE(report.stopped);
  ASSERT_EQ(report.outcomes.size(), 3u);
  EXPECT_EQ(report.DoneFiles(), 0);
  EXPECT_EQ(report.outcomes[2].reason, kReasonStopped);
  EXPECT_TRUE(Exists(P("two/deep/a3.dat")));
  EXPECT_TRUE(Exists(P("two/b2.txt")));
}

TEST_F(ActionsOnDisk, AnswersAreHeardAndAFileChangedWhileTheQuestionWaitsIsLeft) {
  MarkBy(groups_, *ParseKeepRule("first"));  // a2, a3, b2
  ActionOptions options;
  options.confirm_each = true;
  options.destination = tree_.Folder("dest");
  ScriptedUi ui;
  ui.on_confirm = [&](const Outcome& o) {
    if (o.path == P("two/a2.dat")) return Confirmation::kNo;
    // The user takes a while to answer; meanwhile the file is rewritten.
    if (o.path == P("two/deep/a3.dat")) {
      std::ofstream(o.path, std::ios::binary | std::ios::app) << "late";
    }
    return Confirmation::kYes;
  };
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kMove), options, ui);
  ASSERT_EQ(report.outcomes.size(), 3u);
  EXPECT_EQ(report.outcomes[0].reason, kReasonNotConfirmed);
  EXPECT_EQ(report.outcomes[1].reason, kReasonChanged);
  EXPECT_TRUE(report.outcomes[2].done);
  ASSERT_EQ(ui.questions.size(), 3u);
  EXPECT_EQ(ui.questions[2].placed, options.destination);  // the question names the folder
  EXPECT_EQ(ui.skips.size(), 1u);  // a "no" is the user's own answer: not asked about again
  EXPECT_TRUE(Exists(P("two/a2.dat")));
  EXPECT_TRUE(Exists(P("two/deep/a3.dat")));
  EXPECT_FALSE(Exists(P("two/b2.txt")));
}

TEST_F(ActionsOnDisk, RenameNeverTakesAnotherNameAndTheRecordFollows) {
  engine::DuplicateFile& a1 = records_[groups_[0].files[0].record];
  const struct {
    const char* name;
    int error;
    const char* file_name;
    const char* ext;
  } cases[] = {
      {"u.bin", EEXIST, "a1.dat", ".dat"},  // taken: nothing changes
      {"../x", EINVAL, "a1.dat", ".dat"},  {"", EINVAL, "a1.dat", ".dat"},
      {"a1.txt", 0, "a1.txt", ".txt"},     {"plain", 0, "plain", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenameRecord(a1, c.name), c.error);
    EXPECT_EQ(a1.name, c.file_name);
    EXPECT_EQ(a1.extension, c.ext);
    EXPECT_EQ(Read(a1.Path()), a_);
  }
  EXPECT_EQ(Read(P("one/u.bin")), testing::Bytes(20000, 3));
}

TEST_F(ActionsOnDisk, MoveNeverOverwritesAndTheRowFollowsTheFile) {
  const PathString dest = tree_.Folder("dest");
  tree_.Write("dest/a1.dat", "already here");
  groups_[0].files[0].marked = true;  // one/a1.dat
  groups_[1].files[0].marked = true;  // one/b1.txt
  ActionOptions options;
  options.destination = dest;

  ActionOptions dry = options;
  dry.dry_run = true;
  ScriptedUi ui;
  const ActionReport planned = Execute(groups_, MakePlan(groups_, ActionKind::kMove), dry, ui);
  EXPECT_EQ(planned.DoneFiles(), 0);
  EXPECT_EQ(planned.outcomes.size(), 2u);
  EXPECT_TRUE(Exists(P("one/a1.dat")));
  EXPECT_EQ(Read(P("dest/a1.dat")), "already here");
  EXPECT_EQ(SummaryText(planned), "Dry run: 2 files to move (68.36 KB), nothing changed");

  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kMove), options, ui);
  ASSERT_EQ(report.DoneFiles(), 2);
  EXPECT_EQ(Read(P("dest/a1.dat")), "already here");
  EXPECT_EQ(report.outcomes[0].placed, P("dest/a1 (2).dat"));
  EXPECT_EQ(Read(P("dest/a1 (2).dat")), a_);
  EXPECT_EQ(Read(P("dest/b1.txt")), b_);
  EXPECT_FALSE(Exists(P("one/a1.dat")));

  Marks marks(records_.size(), true);
  FollowDisk(records_, marks, groups_, report);
  // The rename moved the change time of each file moved: its record follows, so a session
  // saved now does not find it changed.
  EXPECT_TRUE(ChangesOnDisk(records_, platform::RealFileSystem()).empty());
  std::set<PathString> listed;
  for (const auto& r : records_) listed.insert(r.Path());
  EXPECT_EQ(listed,
            (std::set<PathString>{P("dest/a1 (2).dat"), P("two/a2.dat"), P("two/deep/a3.dat"),
                                  P("dest/b1.txt"), P("two/b2.txt")}));
  // The marks follow their records; the files moved lose theirs, the others keep them.
  ASSERT_EQ(marks.size(), records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    EXPECT_EQ(marks[i], records_[i].folder != P("dest/")) << i;
  }
}

TEST_F(ActionsOnDisk, MoveWithStructureRebuildsTheFolderBelowTheDestination) {
  const PathString dest = tree_.Folder("dest");
  groups_[0].files[2].marked = true;  // two/deep/a3.dat
  ActionOptions options;
  options.destination = dest + "/";
  options.keep_structure = true;
  ScriptedUi ui;
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kMove), options, ui);
  ASSERT_EQ(report.DoneFiles(), 1);
  EXPECT_EQ(report.outcomes[0].placed, dest + P("two/deep/a3.dat"));
  EXPECT_EQ(Read(dest + P("two/deep/a3.dat")), a_);
}

TEST_F(ActionsOnDisk, HardLinksReplaceTheCopyButNeverAcrossOwnersOrModes) {
  MarkBy(groups_, *ParseKeepRule("first"));  // a2, a3 -> a1; b2 -> b1
  ASSERT_EQ(::chown(P("two/deep/a3.dat").c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chmod(P("two/b2.txt").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(P("one/b1.txt").c_str(), 0644), 0);
  ScriptedUi ui;
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kLink), {}, ui);
  ASSERT_EQ(report.outcomes.size(), 3u);
  EXPECT_TRUE(report.outcomes[0].done);
  EXPECT_EQ(IdOf(P("two/a2.dat")), IdOf(P("one/a1.dat")));
  EXPECT_EQ(report.outcomes[1].reason, kReasonOwnerOrMode);
  EXPECT_EQ(report.outcomes[2].reason, kReasonOwnerOrMode);
  EXPECT_NE(IdOf(P("two/deep/a3.dat")), IdOf(P("one/a1.dat")));
  EXPECT_NE(IdOf(P("two/b2.txt")), IdOf(P("one/b1.txt")));
  // No temporary name is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(P("two"))) {
    EXPECT_EQ(entry.path().filename().string().rfind(".twinsift", 0), std::string::npos);
  }
  Marks marks;
  FollowDisk(records_, marks, groups_, report);
  for (const auto& r : records_) {
    if (r.name == "a1.dat" || r.name == "a2.dat") {
      EXPECT_EQ(r.links, 2u) << r.name;
    }
  }

  // Every row of a linked file shows all its names, the ones linked earlier in the run too.
  ASSERT_EQ(::chown(P("two/deep/a3.dat").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(P("two/b2.txt").c_str(), 0644), 0);
  SetUp();
  MarkBy(groups_, *ParseKeepRule("first"));
  FollowDisk(records_, marks, groups_,
             Execute(groups_, MakePlan(groups_, ActionKind::kLink), {}, ui));
  for (const auto& r : records_) {
    EXPECT_EQ(r.links, r.size == 20000 ? 3u : 2u) << r.name;
  }
}

// A hard link made to a kept copy moves its change time; the next file checked against that
// copy must not blame it for that, and the records follow what the run did.
TEST_F(ActionsOnDisk, ALinkMadeToTheKeptCopyEarlierInTheRunIsNoChangeOfIt) {
  MarkBy(groups_, *ParseKeepRule("first"));  // a2, a3 -> a1; b2 -> b1
  AfterAClockTick();
  RewriteInPlace(P("two/deep/a3.dat"));
  ScriptedUi ui;
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kLink), {}, ui);
  ASSERT_EQ(report.outcomes.size(), 3u);
  EXPECT_TRUE(report.outcomes[0].done) << report.outcomes[0].reason;
  EXPECT_EQ(report.outcomes[1].path, P("two/deep/a3.dat"));
  EXPECT_EQ(report.outcomes[1].reason, kReasonDiffers);
  EXPECT_TRUE(report.outcomes[2].done) << report.outcomes[2].reason;
  // The link did move a1's change time, or this test would prove nothing.
  platform::FileInfo a1;
  int error = 0;
  ASSERT_TRUE(platform::RealFileSystem().Stat(P("one/a1.dat"), &a1, &error));
  ASSERT_TRUE(records_[groups_[0].files[0].record].changed);
  EXPECT_NE(a1.changed, *records_[groups_[0].files[0].record].changed);

  Marks marks;
  FollowDisk(records_, marks, groups_, report);
  std::map<PathString, std::string> changed;
  for (const DiskChange& c : ChangesOnDisk(records_, platform::RealFileSystem())) {
    changed[records_[c.record].Path()] = c.reason;
  }
  EXPECT_EQ(changed, (std::map<PathString, std::string>{
                         {P("two/deep/a3.dat"),
                          "changed since the session was saved, though its size and time are "
                          "as they were"}}));
}

TEST_F(ActionsOnDisk, AReflinkWhereTheFileSystemCannotIsRefusedWithAMessage) {
  // The temporary tree lives on the machine's own file system; skip if that one can share data.
  const PathString probe_a = tree_.Write("probe/a", "x"), probe_b = P("probe/b");
  const int in = ::open(probe_a.c_str(), O_RDONLY),
            out = ::open(probe_b.c_str(), O_WRONLY | O_CREAT, 0600);
  const bool can_share = ::ioctl(out, FICLONE, in) == 0;
  ::close(in);
  ::close(out);
  if (can_share) GTEST_SKIP() << "the temporary folder's file system supports reflinks";
  groups_[1].files[1].marked = true;  // b2
  ScriptedUi ui;
  const ActionReport report = Execute(groups_, MakePlan(groups_, ActionKind::kReflink), {}, ui);
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_FALSE(report.outcomes[0].done);
  EXPECT_EQ(report.outcomes[0].reason, kReasonNoReflink);
  EXPECT_EQ(Read(P("two/b2.txt")), b_);
}

TEST(Reflinks, OnXfsTheCopyKeepsItsNameOwnerModeAndTimeAndSharesTheData) {
  TempTree tree;
  testing::XfsMount xfs(tree.root());
  if (!xfs.mounted()) GTEST_SKIP() << xfs.why();
  const std::string bytes = testing::Bytes(200000, 7);
  const PathString a = xfs.dir() + "/a.bin", b = xfs.dir() + "/sub/b.bin";
  std::filesystem::create_directories(xfs.dir() + "/sub");
  std::ofstream(a, std::ios::binary) << bytes;
  std::ofstream(b, std::ios::binary) << bytes;
  ASSERT_EQ(::chmod(b.c_str(), 0640), 0);
  ASSERT_EQ(::chown(b.c_str(), 4321, 4321), 0);
  std::vector<engine::DuplicateFile> records = Search(xfs.dir());
  std::vector<Group> groups = GroupsOf(records);
  ASSERT_EQ(groups.size(), 1u);
  MarkBy(groups, *ParseKeepRule("first"));
  struct stat before {};
  ASSERT_EQ(::stat(b.c_str(), &before), 0);
  ScriptedUi ui;
  const ActionReport report = Execute(groups, MakePlan(groups, ActionKind::kReflink), {}, ui);
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_TRUE(report.outcomes[0].done) << report.outcomes[0].reason;
  struct stat after {};
  ASSERT_EQ(::stat(b.c_str(), &after), 0);
  EXPECT_EQ(Read(b), bytes);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file holds the name...
  EXPECT_EQ(after.st_nlink, 1u);           // ...and it is no hard link
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Read(a), bytes);
}

TEST(ReferenceFolders, AFileFoundUnderAReferenceRowIsAReferenceFileUnderAnyName) {
  TempTree tree;
  const std::string bytes = testing::Bytes(5000, 4);
  tree.Write("work/x.dat", bytes);
  tree.Write("work/y.dat", bytes);
  tree.Write("ref/x.dat", bytes);
  tree.Write("ref/sub/z.dat", bytes);
  engine::CriteriaRow reference = testing::Row(tree.Path("ref"), false);
  reference.reference = true;
  // The whole tree by another spelling, which sorts first and so names the files in the result.
  const PathString other = tree.root() + "/.";
  engine::Search run;
  const std::optional<engine::SearchResult> result =
      testing::RunToEnd(run, {reference, testing::Row(other)});
  ASSERT_TRUE(result);
  std::vector<Group> groups = GroupsOf(result->files);
  ASSERT_EQ(groups.size(), 1u);
  std::map<PathString, bool> reference_of;
  for (const GroupFile& f : groups[0].files) reference_of[f.path] = f.reference;
  // The row does not take sub-folders, so ref/sub/z.dat may go.
  EXPECT_EQ(reference_of, (std::map<PathString, bool>{{other + "/work/x.dat", false},
                                                      {other + "/work/y.dat", false},
                                                      {other + "/ref/x.dat", true},
                                                      {other + "/ref/sub/z.dat", false}}));
  MarkAll(groups);
  ScriptedUi ui;
  const ActionReport report = Execute(groups, MakePlan(groups, ActionKind::kDelete), {}, ui);
  EXPECT_EQ(report.DoneFiles(), 3);
  EXPECT_EQ(Read(tree.Path("ref/x.dat")), bytes);
}

}  // namespace
}  // namespace twinsift::fileops
