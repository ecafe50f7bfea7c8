// Actions on the files of a result: the rules that choose which file of a group stays, a plan
// that never takes the last copy of a group, and the steps that check every file again right
// before it is acted on. The window and the command line both drive this; it knows no Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_result.h"
#include "platform/file_system.h"
#include "platform/system_folders.h"

namespace twinsift::fileops {

using platform::PathString;

// One file of a group as the search saw it.
struct GroupFile {
  PathString path;
  std::int64_t size = 0;
  platform::FileTime modified;
  // The change time the search saw; none when not known. Only a file that still has it is as
  // the search found it, since no one can set it back.
  std::optional<platform::FileTime> changed;
  platform::FileId id;
  std::uint64_t links = 1;
  bool reference = false;  // never marked, never acted on
  // In a trash folder: on its way out, so never the copy that stays, nor a kept twin.
  bool in_trash = false;
  bool marked = false;
  std::size_t record = 0;  // index of its record in the result it came from
};

struct Group {
  std::int64_t number = 0;
  std::vector<GroupFile> files;  // in search order
};

// Which files of a result are marked, by their place in it; a file past its end is not.
using Marks = std::vector<bool>;

// The groups of a result, in record order, with its marks (never on a reference file). A file
// the search found in the trash, or under one of trash_folders, is known as in the trash.
std::vector<Group> GroupsOf(
    const std::vector<engine::DuplicateFile>& records, const Marks& marks = {},
    const std::vector<PathString>& trash_folders = platform::TrashFolders());
std::vector<Group> GroupsOf(
    const engine::ResultFiles& records, const Marks& marks = {},
    const std::vector<PathString>& trash_folders = platform::TrashFolders());

// ---- Keep rules ----

enum class KeepRuleKind {
  kFirst,         // search order
  kOldest,        // earliest modified time
  kNewest,        // latest modified time
  kShortestPath,  // fewest bytes in the whole path
  kLongestPath,
  kInFolder,     // the first file under folder; without one, the first file
  kNameMatches,  // the first file whose name matches the pattern; without one, the first
};

struct KeepRule {
  KeepRuleKind kind = KeepRuleKind::kFirst;
  PathString folder;    // kInFolder
  std::string pattern;  // kNameMatches: a shell pattern on the file name, as fnmatch reads it
};

// "first", "oldest", "newest", "shortest-path", "longest-path", "in:DIR", "name:PATTERN";
// nullopt for anything else.
std::optional<KeepRule> ParseKeepRule(std::string_view text);
// The same form back.
std::string KeepRuleText(const KeepRule& rule);

// The file the rule keeps, never one in the trash; ties go to the earlier file in search order.
// group.files.size() when every file is in the trash.
std::size_t KeptIndex(const Group& group, const KeepRule& rule);

// Marks every file that may go: in a group holding a reference file outside the trash, every
// other file; in any other group, every file but the one the rule keeps; without a rule, none
// there. A group whose files are all in the trash is left unmarked.
void ApplyKeepRule(Group& group, const std::optional<KeepRule>& rule);

struct MarkCount {
  std::int64_t groups = 0;  // groups with at least one file marked
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};
// What ApplyKeepRule would mark over all groups, without marking anything.
MarkCount PreviewKeepRule(const std::vector<Group>& groups, const std::optional<KeepRule>& rule);

// ---- Plans ----

enum class ActionKind { kTrash, kDelete, kMove, kCopy, kLink, kReflink };

// "trash", "delete", "move", "copy", "link", "reflink".
std::string_view ActionName(ActionKind action);
// Every action but copy takes a copy away from its place (a link keeps the name, not the data).
bool TakesCopyAway(ActionKind action);

struct PlannedFile {
  std::size_t group = 0;
  std::size_t file = 0;
  // Files of the group that stay, in the order they are tried as the twin to check against:
  // reference files first, then search order; never one in the trash. Empty for a copy.
  std::vector<std::size_t> kept;
};

struct Plan {
  ActionKind action = ActionKind::kTrash;
  std::vector<PlannedFile> files;
  // Groups in which every file outside the trash is marked for an action that takes copies
  // away: none of their files is planned. The caller may keep one by a rule (KeepOneOf) and
  // plan again.
  std::vector<std::size_t> whole_groups;
};

Plan MakePlan(const std::vector<Group>& groups, ActionKind action);

// Unmarks, in each listed group, the file the rule keeps.
void KeepOneOf(std::vector<Group>& groups, const std::vector<std::size_t>& which,
               const KeepRule& rule);

// ---- Carrying out ----

struct ActionOptions {
  PathString destination;       // move and copy: an existing folder
  bool keep_structure = false;  // move and copy: the file's whole folder is rebuilt below it
  bool dry_run = false;         // check nothing, change nothing: every file is reported planned
  bool confirm_each = false;    // ask ActionUi::Confirm before each file
};

struct Outcome {
  std::size_t group = 0;
  std::size_t file = 0;
  PathString path;
  PathString kept;    // the copy it was checked against and stays
  PathString placed;  // move and copy: where the file went
  bool done = false;
  std::string reason;  // why not, when not done
  int error = 0;       // the system's error number behind the reason, when there is one
  // The file's size; none for a name deleted or trashed while the file has other hard links.
  std::int64_t bytes = 0;
};

enum class ErrorChoice { kSkip, kSkipAll, kStop };
enum class Confirmation { kYes, kYesToAll, kNo, kStop };

// What the caller shows and answers while a plan runs. The defaults ask nothing: skip, go on.
class ActionUi {
 public:
  virtual ~ActionUi() = default;
  // A file was not acted on; outcome names it and the reason. kSkipAll skips every later file
  // with the same reason without asking again; kStop leaves the rest of the plan undone.
  virtual ErrorChoice OnSkip(const Outcome& outcome);
  // Asked before each file when ActionOptions::confirm_each is set, after its checks passed:
  // outcome.path and, for move and copy, the target folder in outcome.placed.
  virtual Confirmation Confirm(const Outcome& outcome);
  virtual void Progress(std::size_t done, std::size_t total);
};

struct ActionReport {
  ActionKind action = ActionKind::kTrash;
  bool dry_run = false;
  bool stopped = false;
  std::vector<Outcome> outcomes;  // one per planned file, in plan order
  std::int64_t DoneFiles() const;
  std::int64_t DoneBytes() const;
  std::int64_t NotDone() const;
};

// Carries out the plan: every file that takes a copy away is first found unchanged since the
// search (size, time, identity) and equal byte for byte to a kept twin that is itself unchanged.
ActionReport Execute(const std::vector<Group>& groups, const Plan& plan,
                     const ActionOptions& options, ActionUi& ui,
                     platform::FileSystem& fs = platform::RealFileSystem(),
                     const std::atomic<bool>* stop = nullptr);

// "12 files moved to the trash (3.4 MB), 1 skipped: changed since the search".
std::string SummaryText(const ActionReport& report);

// The records after the report: deleted and trashed files leave, a moved file's record points
// at its new place, a file replaced by a hard link takes its twin's identity, one replaced by a
// reflink is known to share its twin's data (shares_data), the twin shows its new link count,
// files acted on show their change time as it now is, marks of files acted on are dropped, and
// groups left with one file leave; the marks follow their records. Group numbers stay.
void FollowDisk(std::vector<engine::DuplicateFile>& records, Marks& marks,
                const std::vector<Group>& groups, const ActionReport& report);

// Drops the records flagged gone (one flag per record) and every group left with fewer than
// two files; the marks follow their records. Group numbers stay.
void DropRecords(std::vector<engine::DuplicateFile>& records, Marks& marks,
                 const std::vector<bool>& gone);

// Renames the record's file within its folder, never over another name, and the record
// follows (name and extension). 0, or an errno value with the record unchanged.
int RenameRecord(engine::DuplicateFile& record, const PathString& new_name);

// Reasons a file is skipped, as reports show them.
inline constexpr std::string_view kReasonGone = "gone since the search";
inline constexpr std::string_view kReasonChanged = "changed since the search";
// The kept twin is not as the search found it (size, time, identity or change time), or, of
// several twins tried, some are gone and the rest changed.
inline constexpr std::string_view kReasonKeptChanged = "its kept copy changed since the search";
// Every kept twin tried no longer exists.
inline constexpr std::string_view kReasonKeptGone = "its kept copy is gone";
// The twin is as the search found it, so the file acted on is the one that changed.
inline constexpr std::string_view kReasonDiffers = "differs from its kept copy";
inline constexpr std::string_view kReasonStopped = "stopped before it was reached";
inline constexpr std::string_view kReasonNotConfirmed = "not confirmed";
inline constexpr std::string_view kReasonOwnerOrMode =
    "differs from its kept copy in owner or mode (a link would change who may read or write it)";
inline constexpr std::string_view kReasonOtherFileSystem =
    "on another file system than its kept copy";
inline constexpr std::string_view kReasonSameFile =
    "the same file as its kept copy, reached through another mount";
inline constexpr std::string_view kReasonNoReflink = "this file system cannot share data (reflink)";

}  // namespace twinsift::fileops
