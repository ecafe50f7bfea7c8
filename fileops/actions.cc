#include "fileops/actions.h"

#ifdef _WIN32
// windows.h first: the others build on it.
#include <windows.h>

#include <aclapi.h>
#include <shlwapi.h>
#else
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "engine/compare.h"
#include "fileops/checked_act.h"
#include "fileops/file_operation.h"
#include "fs/claim_names.h"
#include "fs/path_utils.h"
#include "fs/size_text.h"
#include "platform/file_operations.h"
#include "platform/path_text.h"
#include "platform/system_folders.h"

namespace twinsift::fileops {

using internal::FolderOf;
using internal::TargetFor;

PathString internal::FolderOf(const PathString& path) {
  const auto slash = path.rfind(platform::kPathDelimiter);
  if (slash == PathString::npos) return platform::AsciiPath(".");
  return slash == 0 ? PathString(1, platform::kPathDelimiter) : path.substr(0, slash);
}

bool internal::ChangeTimeAsFound(const GroupFile& twin, const platform::FileTime& now,
                                 const OwnChanges& own) {
  if (const auto it = own.find(twin.id); it != own.end()) return now == it->second;
  return !twin.changed || now == *twin.changed;
}

void internal::TwinFindings::Differs(bool twin_as_found) {
  if (twin_as_found) {
    differs_ = true;
  } else {
    changed_ = true;
  }
}

void internal::TwinFindings::Failed(const engine::ReadProblem& problem) {
  using engine::NotCheckedReason;
  const bool missing = problem.error == ENOENT || problem.error == ENOTDIR;
  if (problem.reason == NotCheckedReason::kVanished ||
      (problem.reason == NotCheckedReason::kCannotOpen && missing)) {
    gone_ = problem.error != 0 ? problem.error : ENOENT;
  } else if (problem.reason == NotCheckedReason::kCannotOpen ||
             problem.reason == NotCheckedReason::kReadError) {
    unreadable_ = problem.error;
  } else {
    changed_ = true;
  }
}

std::string internal::TwinFindings::Reason() const {
  if (differs_) return std::string(kReasonDiffers);
  if (changed_) return std::string(kReasonKeptChanged);
  if (unreadable_ != 0)
    return "its kept copy cannot be read: " + std::string(std::strerror(unreadable_));
  if (gone_ != 0) return std::string(kReasonKeptGone);
  return std::string(kReasonKeptChanged);
}

int internal::TwinFindings::Error() const {
  if (differs_ || changed_) return 0;
  return unreadable_ != 0 ? unreadable_ : gone_;
}

namespace {

bool IsUnder(const PathString& path, PathString folder) {
  if (folder.empty()) return false;
#ifdef _WIN32
  // Names differ in case alone on Windows only in how they are written.
  return platform::SystemFolderContains({folder}, path) &&
         !platform::SystemFolderContains({path}, folder);
#endif
  if (folder.back() != platform::kPathDelimiter) folder += platform::kPathDelimiter;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// Answers every question of the file operation with yes: the plan was the question.
class SilentOperationUi : public FileOperationUi {
 public:
  Answer Confirm(const std::string&) override { return Answer::kYes; }
  Answer ConfirmMakeFolder(const PathString&) override { return Answer::kYes; }
  void ProgressBegin(const std::string&) override {}
  void ProgressUpdate(double) override {}
  void ProgressEnd() override {}
};

}  // namespace

namespace {

// Records is a std::vector or engine::ResultFiles, which makes each record as it is asked.
template <typename Records>
std::vector<Group> GroupsOfRecords(const Records& records, const Marks& marks,
                                   const std::vector<PathString>& trash_folders) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const engine::DuplicateFile& r = records[i];
    if (groups.empty() || groups.back().number != r.group) {
      groups.push_back({r.group, {}});
    }
    GroupFile f;
    f.path = r.Path();
    f.size = r.size;
    f.modified = r.modified;
    f.changed = r.changed;
    f.id = r.id;
    f.links = r.links;
    f.reference = r.reference;
    // The search knows; a result saved before it did still has the path to go by.
    f.in_trash = r.in_trash || platform::SystemFolderContains(trash_folders, r.folder);
    f.marked = i < marks.size() && marks[i] && !r.reference;
    f.record = i;
    groups.back().files.push_back(std::move(f));
  }
  return groups;
}

}  // namespace

std::vector<Group> GroupsOf(const std::vector<engine::DuplicateFile>& records, const Marks& marks,
                            const std::vector<PathString>& trash_folders) {
  return GroupsOfRecords(records, marks, trash_folders);
}

std::vector<Group> GroupsOf(const engine::ResultFiles& records, const Marks& marks,
                            const std::vector<PathString>& trash_folders) {
  return GroupsOfRecords(records, marks, trash_folders);
}

// ---- Keep rules ----

std::optional<KeepRule> ParseKeepRule(std::string_view text) {
  static const std::pair<std::string_view, KeepRuleKind> kPlain[] = {
      {"first", KeepRuleKind::kFirst},
      {"oldest", KeepRuleKind::kOldest},
      {"newest", KeepRuleKind::kNewest},
      {"shortest-path", KeepRuleKind::kShortestPath},
      {"longest-path", KeepRuleKind::kLongestPath},
  };
  for (const auto& [name, kind] : kPlain) {
    if (text == name) return KeepRule{kind, {}, {}};
  }
  if (text.starts_with("in:") && text.size() > 3) {
    PathString folder = platform::PathFromText(text.substr(3));
    while (folder.size() > 1 && folder.back() == platform::kPathDelimiter) folder.pop_back();
    return KeepRule{KeepRuleKind::kInFolder, folder, {}};
  }
  if (text.starts_with("name:") && text.size() > 5) {
    return KeepRule{KeepRuleKind::kNameMatches, {}, std::string(text.substr(5))};
  }
  return std::nullopt;
}

std::string KeepRuleText(const KeepRule& rule) {
  switch (rule.kind) {
    case KeepRuleKind::kFirst:
      return "first";
    case KeepRuleKind::kOldest:
      return "oldest";
    case KeepRuleKind::kNewest:
      return "newest";
    case KeepRuleKind::kShortestPath:
      return "shortest-path";
    case KeepRuleKind::kLongestPath:
      return "longest-path";
    case KeepRuleKind::kInFolder:
      return "in:" + platform::PathText(rule.folder);
    case KeepRuleKind::kNameMatches:
      return "name:" + rule.pattern;
  }
  return "first";
}

std::size_t KeptIndex(const Group& group, const KeepRule& rule) {
  const auto& files = group.files;
  // Emptying the trash would take the kept copy away: the rules choose among the others only.
  std::size_t first = 0;
  while (first < files.size() && files[first].in_trash) ++first;
  if (first == files.size()) return files.size();
  // The first file for which better(candidate, best) never holds wins: search order breaks ties.
  auto best_by = [&](auto better) {
    std::size_t best = first;
    for (std::size_t i = first + 1; i < files.size(); ++i) {
      if (!files[i].in_trash && better(files[i], files[best])) best = i;
    }
    return best;
  };
  auto first_where = [&](auto wanted) {
    for (std::size_t i = first; i < files.size(); ++i) {
      if (!files[i].in_trash && wanted(files[i])) return i;
    }
    return first;
  };
  switch (rule.kind) {
    case KeepRuleKind::kFirst:
      return first;
    case KeepRuleKind::kOldest:
      return best_by(
          [](const GroupFile& a, const GroupFile& b) { return a.modified < b.modified; });
    case KeepRuleKind::kNewest:
      return best_by(
          [](const GroupFile& a, const GroupFile& b) { return a.modified > b.modified; });
    case KeepRuleKind::kShortestPath:
      return best_by(
          [](const GroupFile& a, const GroupFile& b) { return a.path.size() < b.path.size(); });
    case KeepRuleKind::kLongestPath:
      return best_by(
          [](const GroupFile& a, const GroupFile& b) { return a.path.size() > b.path.size(); });
    case KeepRuleKind::kInFolder:
      return first_where([&](const GroupFile& f) { return IsUnder(f.path, rule.folder); });
    case KeepRuleKind::kNameMatches:
      return first_where([&](const GroupFile& f) {
#ifdef _WIN32
        // The shell's own pattern rules, as Explorer's search box uses them.
        return ::PathMatchSpecW(platform::NameOf(f.path).c_str(),
                                platform::PathFromText(rule.pattern).c_str());
#else
        return ::fnmatch(rule.pattern.c_str(), platform::NameOf(f.path).c_str(), 0) == 0;
#endif
      });
  }
  return first;
}

namespace {

std::vector<bool> MarksFor(const Group& group, const std::optional<KeepRule>& rule) {
  std::vector<bool> marks(group.files.size(), false);
  // A reference file in the trash keeps nothing: it is on its way out too.
  const bool has_reference =
      std::any_of(group.files.begin(), group.files.end(),
                  [](const GroupFile& f) { return f.reference && !f.in_trash; });
  if (has_reference) {
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = !group.files[i].reference;
  } else if (rule && group.files.size() >= 2) {
    const std::size_t kept = KeptIndex(group, *rule);
    // All in the trash: nothing to keep, so nothing goes.
    if (kept == group.files.size()) return marks;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      marks[i] = i != kept && !group.files[i].reference;
    }
  }
  return marks;
}

}  // namespace

void ApplyKeepRule(Group& group, const std::optional<KeepRule>& rule) {
  const std::vector<bool> marks = MarksFor(group, rule);
  for (std::size_t i = 0; i < marks.size(); ++i) group.files[i].marked = marks[i];
}

MarkCount PreviewKeepRule(const std::vector<Group>& groups, const std::optional<KeepRule>& rule) {
  MarkCount count;
  for (const Group& group : groups) {
    const std::vector<bool> marks = MarksFor(group, rule);
    bool any = false;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (!marks[i]) continue;
      any = true;
      ++count.files;
      count.bytes += group.files[i].size;
    }
    count.groups += any;
  }
  return count;
}

// ---- Plans ----

std::string_view ActionName(ActionKind action) {
  switch (action) {
    case ActionKind::kTrash:
      return "trash";
    case ActionKind::kDelete:
      return "delete";
    case ActionKind::kMove:
      return "move";
    case ActionKind::kCopy:
      return "copy";
    case ActionKind::kLink:
      return "link";
    case ActionKind::kReflink:
      return "reflink";
  }
  return "?";
}

bool TakesCopyAway(ActionKind action) {
  return action != ActionKind::kCopy;
}

Plan MakePlan(const std::vector<Group>& groups, ActionKind action) {
  Plan plan;
  plan.action = action;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& files = groups[g].files;
    std::vector<std::size_t> marked, kept;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i].marked && !files[i].reference) {
        marked.push_back(i);
      } else if (files[i].in_trash) {
        // Unmarked, yet no copy that stays: emptying the trash takes it.
        continue;
      } else if (files[i].reference) {
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(std::count_if(
                                       kept.begin(), kept.end(),
                                       [&](std::size_t k) { return files[k].reference; })),
                    i);
      } else {
        kept.push_back(i);
      }
    }
    if (marked.empty()) continue;
    if (!TakesCopyAway(action)) {
      for (std::size_t i : marked) plan.files.push_back({g, i, {}});
      continue;
    }
    if (kept.empty()) {
      plan.whole_groups.push_back(g);
      continue;
    }
    for (std::size_t i : marked) plan.files.push_back({g, i, kept});
  }
  return plan;
}

void KeepOneOf(std::vector<Group>& groups, const std::vector<std::size_t>& which,
               const KeepRule& rule) {
  for (std::size_t g : which) {
    if (g >= groups.size()) continue;
    const std::size_t kept = KeptIndex(groups[g], rule);
    if (kept < groups[g].files.size()) groups[g].files[kept].marked = false;
  }
}

// ---- Carrying out ----

ErrorChoice ActionUi::OnSkip(const Outcome&) {
  return ErrorChoice::kSkip;
}
Confirmation ActionUi::Confirm(const Outcome&) {
  return Confirmation::kYes;
}
void ActionUi::Progress(std::size_t, std::size_t) {}

std::int64_t ActionReport::DoneFiles() const {
  return std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
}

std::int64_t ActionReport::DoneBytes() const {
  std::int64_t bytes = 0;
  for (const Outcome& o : outcomes) bytes += o.done ? o.bytes : 0;
  return bytes;
}

std::int64_t ActionReport::NotDone() const {
  return static_cast<std::int64_t>(outcomes.size()) - DoneFiles();
}

namespace {

// What the summary counts for the file: removing one name of a file that has others frees no
// space.
std::int64_t BytesOf(ActionKind action, const GroupFile& f) {
  const bool removes_name = action == ActionKind::kDelete || action == ActionKind::kTrash;
  return removes_name && f.links > 1 ? 0 : f.size;
}

#ifdef _WIN32
engine::ListedAs ListedOf(const GroupFile& f) {
  return {f.size, f.modified, f.id};
}
#endif

std::string ErrorText(int error) {
  return std::strerror(error);
}

#ifdef _WIN32
// Why the file must not be acted on, or empty when it may: it is as the search found it and
// equal byte for byte to a kept twin that is too. *kept gets that twin.
std::string Recheck(engine::FileComparer& comparer, platform::FileSystem& fs, const Group& group,
                    const PlannedFile& item, const internal::OwnChanges& own, std::size_t* kept,
                    int* error, const std::atomic<bool>* stop) {
  const GroupFile& file = group.files[item.file];
  const engine::ListedAs listed = ListedOf(file);
  internal::TwinFindings findings;
  for (std::size_t k : item.kept) {
    const GroupFile& twin = group.files[k];
    const engine::ListedAs twin_listed = ListedOf(twin);
    const engine::CompareResult result =
        comparer.Compare(file.path, &listed, twin.path, &twin_listed, stop);
    switch (result.outcome) {
      case engine::CompareOutcome::kEqual:
        *kept = k;
        return {};
      case engine::CompareOutcome::kFirstFailed:
        *error = result.error;
        if (result.reason == engine::NotCheckedReason::kVanished ||
            (result.reason == engine::NotCheckedReason::kCannotOpen && result.error == ENOENT)) {
          return std::string(kReasonGone);
        }
        if (result.reason == engine::NotCheckedReason::kCannotOpen ||
            result.reason == engine::NotCheckedReason::kReadError) {
          return "cannot be read: " + ErrorText(result.error);
        }
        return std::string(kReasonChanged);
      case engine::CompareOutcome::kStopped:
        return std::string(kReasonStopped);
      case engine::CompareOutcome::kDifferent: {
        // Both are as listed yet differ. A twin rewritten with its size and time put back
        // shows only in its change time; without that, the file acted on is what changed.
        // Another kept twin may still match.
        platform::FileInfo now;
        int stat_error = 0;
        if (!fs.Stat(twin.path, &now, &stat_error)) {
          findings.Failed({engine::NotCheckedReason::kCannotOpen, stat_error});
        } else {
          findings.Differs(now.id == twin.id &&
                           internal::ChangeTimeAsFound(twin, now.changed, own));
        }
        break;
      }
      case engine::CompareOutcome::kSecondFailed:
        findings.Failed({result.reason, result.error});
        break;
    }
  }
  *error = findings.Error();
  return findings.Reason();
}

// Why the kept twin no longer holds what the search listed, in the words of the report.
std::string_view KeptTwinProblem(const GroupFile& twin) {
  platform::FileInfo info;
  int error = 0;
  if (!platform::RealFileSystem().Stat(twin.path, &info, &error) &&
      (error == ENOENT || error == ENOTDIR)) {
    return kReasonKeptGone;
  }
  return kReasonKeptChanged;
}

// The same volume, owner and read-only attribute: a hard link shares the kept file's security,
// so it must not change who may read or write the name.
struct LinkSubject {};

std::string OwnerOf(const PathString& path, int* error) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = platform::SystemPath(path);
  const DWORD code =
      ::GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor);
  if (code != ERROR_SUCCESS) {
    *error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return {};
  }
  std::string bytes(static_cast<const char*>(owner), ::GetLengthSid(owner));
  ::LocalFree(descriptor);
  return bytes;
}

std::string LinkRefusal(const PathString& path, const PathString& kept, LinkSubject*, int* error) {
  platform::FileInfo file_info, kept_info;
  if (!platform::RealFileSystem().Stat(path, &file_info, error) ||
      !platform::RealFileSystem().Stat(kept, &kept_info, error)) {
    return *error == ENOENT ? std::string(kReasonGone) : "cannot be examined: " + ErrorText(*error);
  }
  if (file_info.id.dev != kept_info.id.dev) return std::string(kReasonOtherFileSystem);
  const std::string file_owner = OwnerOf(path, error);
  const std::string kept_owner = file_owner.empty() ? std::string() : OwnerOf(kept, error);
  if (kept_owner.empty()) return "cannot be examined: " + ErrorText(*error);
  const DWORD file_attributes = ::GetFileAttributesW(platform::SystemPath(path).c_str());
  const DWORD kept_attributes = ::GetFileAttributesW(platform::SystemPath(kept).c_str());
  if (file_owner != kept_owner || ((file_attributes ^ kept_attributes) & FILE_ATTRIBUTE_READONLY)) {
    return std::string(kReasonOwnerOrMode);
  }
  return {};
}

// The folder of a file without its drive or share ("C:\Users\ann" gives "\Users\ann"), for
// rebuilding it below another folder.
PathString WithoutDriveOrShare(PathString folder) {
  if (folder.size() >= 2 && folder[1] == L':') return folder.substr(2);
  if (folder.rfind(L"\\\\", 0) == 0) {
    const std::size_t server_end = folder.find(L'\\', 2);
    const std::size_t share_end =
        server_end == PathString::npos ? PathString::npos : folder.find(L'\\', server_end + 1);
    return share_end == PathString::npos ? PathString() : folder.substr(share_end);
  }
  return folder;
}

}  // namespace

namespace internal {

PathString TargetFor(const GroupFile& file, const ActionOptions& options) {
  PathString destination = options.destination;
  while (destination.size() > 3 && destination.back() == platform::kPathDelimiter) {
    destination.pop_back();
  }
  if (!destination.empty() && destination.back() == platform::kPathDelimiter) {
    destination.pop_back();
  }
  const PathString name = platform::NameOf(file.path);
  if (!options.keep_structure) return destination + L"\\" + name;
  std::error_code ec;
  PathString folder =
      std::filesystem::absolute(FolderOf(file.path), ec).lexically_normal().native();
  folder = WithoutDriveOrShare(folder);
  while (!folder.empty() && folder.back() == platform::kPathDelimiter) folder.pop_back();
  return destination + folder + L"\\" + name;
}

}  // namespace internal

namespace {

#else

}  // namespace

namespace internal {

PathString TargetFor(const GroupFile& file, const ActionOptions& options) {
  PathString destination = options.destination;
  while (destination.size() > 1 && destination.back() == platform::kPathDelimiter) {
    destination.pop_back();
  }
  const PathString name = platform::NameOf(file.path);
  if (!options.keep_structure) {
    return destination == "/" ? "/" + name : destination + "/" + name;
  }
  // The whole folder of the file, rebuilt below the destination.
  PathString folder = std::filesystem::absolute(FolderOf(file.path)).lexically_normal().native();
  while (folder.size() > 1 && folder.back() == platform::kPathDelimiter) folder.pop_back();
  if (folder == "/") folder.clear();
  return (destination == "/" ? PathString() : destination) + folder + "/" + name;
}

}  // namespace internal

namespace {

#endif

#ifdef _WIN32
// Windows has no rename relative to an open folder and no link from an open handle. The name
// is claimed instead by MoveFileExW without MOVEFILE_REPLACE_EXISTING, to a private name in the
// same folder, and the claimed name must then hold the listed file (its file ID, read from an
// open handle, its size and time). What this cannot see: a write between the comparison and the
// claim that keeps size and time (the comparison itself holds both files open to no writer),
// and one file reached through two mounts (the kept twin's name is looked at again, nothing
// more). The Recycle Bin records the path it is given, so a file goes there by its own name
// after a last look, not claimed.

int ErrnoOfLastError() {
  const DWORD code = ::GetLastError();
  switch (code) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

int MoveNoReplace(const PathString& from, const PathString& to) {
  return ::MoveFileExW(platform::SystemPath(from).c_str(), platform::SystemPath(to).c_str(),
                       MOVEFILE_WRITE_THROUGH)
             ? 0
             : ErrnoOfLastError();
}

// The name holds the file the search listed: same file ID, size and time.
bool HoldsListed(const PathString& path, const GroupFile& listed) {
  platform::FileInfo info;
  int error = 0;
  return platform::RealFileSystem().Stat(path, &info, &error) &&
         info.kind == platform::EntryKind::kFile && info.id == listed.id &&
         info.size == listed.size && info.modified == listed.modified;
}

// Gives the claimed file its name back, or a visible one beside it when that was taken.
void Unclaim(const PathString& claimed, const PathString& original, std::string* refusal) {
  for (int number = 0; number < 1000; ++number) {
    PathString back = original;
    if (number > 0) {
      back += L" (twinsift-kept)";
      if (number > 1) back += L" (" + std::to_wstring(number) + L")";
    }
    const int error = MoveNoReplace(claimed, back);
    if (error == EEXIST) continue;
    if (error == 0 && number > 0) {
      *refusal += "; its name was taken meanwhile, so it was left as " + platform::PathText(back);
    } else if (error != 0) {
      *refusal += "; it was left as " + platform::PathText(claimed);
    }
    return;
  }
}

// Claims the file under a private name; 0 with *claimed, or an errno value or -1 with *refusal.
int Claim(const GroupFile& file, const GroupFile& twin, PathString* claimed, std::string* refusal) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const PathString candidate =
        FolderOf(file.path) + L"\\" + fs::ClaimName(platform::NameOf(file.path));
    const int error = MoveNoReplace(file.path, candidate);
    if (error == EEXIST) continue;  // the private name was taken
    if (error == ENOENT) {
      *refusal = kReasonGone;
      return -1;
    }
    if (error != 0) return error;
    if (!HoldsListed(candidate, file)) {
      *refusal = kReasonChanged;
      Unclaim(candidate, file.path, refusal);
      return -1;
    }
    if (!HoldsListed(twin.path, twin)) {
      *refusal = KeptTwinProblem(twin);
      Unclaim(candidate, file.path, refusal);
      return -1;
    }
    *claimed = candidate;
    return 0;
  }
  return EEXIST;
}

// Acts on one file that passed its checks; 0 or an errno value.
int Act(ActionKind action, const GroupFile& file, const GroupFile& twin,
        const ActionOptions& options, PathString* placed, std::string* refusal) {
  FileOperation op;
  SilentOperationUi silent;
  PathString claimed;
  int error = 0;
  switch (action) {
    case ActionKind::kTrash:
      if (!HoldsListed(file.path, file)) {
        *refusal = kReasonChanged;
        return -1;
      }
      return platform::MoveToTrash(file.path).value();
    case ActionKind::kDelete:
      if (error = Claim(file, twin, &claimed, refusal); error != 0) return error;
      if (error = platform::DeleteFileForGood(claimed).value(); error != 0) {
        Unclaim(claimed, file.path, refusal);
      }
      return error;
    case ActionKind::kMove:
    case ActionKind::kCopy:
      if (action == ActionKind::kMove) {
        if (error = Claim(file, twin, &claimed, refusal); error != 0) return error;
      }
      op.kind = action == ActionKind::kMove ? FileOpKind::kMove : FileOpKind::kCopy;
      op.from = action == ActionKind::kMove ? claimed : file.path;
      op.to = TargetFor(file, options);
      op.flags = OpFlags::kAskNothing | OpFlags::kMakeFoldersSilently | OpFlags::kRenameOnCollision;
      error = RunFileOperation(op, silent, placed);
      if (error != 0 && !claimed.empty()) Unclaim(claimed, file.path, refusal);
      return error;
    case ActionKind::kLink: {
      LinkSubject file_st{};
      if (std::string why = LinkRefusal(file.path, twin.path, &file_st, &error); !why.empty()) {
        *refusal = std::move(why);
        return error == 0 ? -1 : error;
      }
      if (error = Claim(file, twin, &claimed, refusal); error != 0) return error;
      // The name is free now; the link must name the compared twin, not what holds its name.
      if (!::CreateHardLinkW(platform::SystemPath(file.path).c_str(),
                             platform::SystemPath(twin.path).c_str(), nullptr)) {
        error = ErrnoOfLastError();
        Unclaim(claimed, file.path, refusal);
        return error;
      }
      platform::FileInfo linked;
      if (!platform::RealFileSystem().Stat(file.path, &linked, &error) || linked.id != twin.id) {
        ::DeleteFileW(platform::SystemPath(file.path).c_str());
        *refusal = kReasonKeptChanged;
        Unclaim(claimed, file.path, refusal);
        return -1;
      }
      return platform::DeleteFileForGood(claimed).value();
    }
    case ActionKind::kReflink:
      *refusal = std::string(kReasonNoReflink);
      return EOPNOTSUPP;
  }
  return EINVAL;
}
#else
// A copy takes nothing away: it is made from the file's name into a fresh file of ours.
int CopyOut(const GroupFile& file, const ActionOptions& options, PathString* placed) {
  FileOperation op;
  SilentOperationUi silent;
  op.kind = FileOpKind::kCopy;
  op.from = file.path;
  op.to = TargetFor(file, options);
  op.flags = OpFlags::kAskNothing | OpFlags::kMakeFoldersSilently | OpFlags::kRenameOnCollision;
  return RunFileOperation(op, silent, placed);
}
#endif

}  // namespace

ActionReport Execute(const std::vector<Group>& groups, const Plan& plan,
                     const ActionOptions& options, ActionUi& ui, platform::FileSystem& fs,
                     const std::atomic<bool>* stop) {
  ActionReport report;
  report.action = plan.action;
  report.dry_run = options.dry_run;
#ifdef _WIN32
  engine::FileComparer comparer(fs);
  internal::OwnChanges own_changes;
#else
  internal::CheckedAct checked(fs, plan.action, options);
#endif
  std::set<std::string> skip_all;
  bool confirm_all = false;
  const std::size_t total = plan.files.size();
  for (std::size_t n = 0; n < total; ++n) {
    const PlannedFile& item = plan.files[n];
    const Group& group = groups[item.group];
    const GroupFile& file = group.files[item.file];
    Outcome outcome;
    outcome.group = item.group;
    outcome.file = item.file;
    outcome.path = file.path;
    outcome.bytes = BytesOf(plan.action, file);
    if (!item.kept.empty()) outcome.kept = group.files[item.kept.front()].path;
    ui.Progress(n, total);
    if (report.stopped || (stop != nullptr && stop->load())) {
      report.stopped = true;
      outcome.reason = kReasonStopped;
      report.outcomes.push_back(std::move(outcome));
      continue;
    }
    if (options.dry_run) {
      if (plan.action == ActionKind::kMove || plan.action == ActionKind::kCopy) {
        outcome.placed = TargetFor(file, options);
      }
      report.outcomes.push_back(std::move(outcome));
      continue;
    }
    std::size_t kept_index = item.kept.empty() ? item.file : item.kept.front();
    if (TakesCopyAway(plan.action)) {
      std::size_t& kept = kept_index;
#ifdef _WIN32
      outcome.reason = Recheck(comparer, fs, group, item, own_changes, &kept, &outcome.error, stop);
#else
      // The file and its twin stay open from here to the act.
      outcome.reason = checked.Check(group, item, &kept, &outcome.error, stop);
#endif
      outcome.kept = group.files[kept].path;
    }
    const bool confirm = options.confirm_each && !confirm_all;
    if (outcome.reason.empty() && confirm) {
      if (plan.action == ActionKind::kMove || plan.action == ActionKind::kCopy) {
        outcome.placed = FolderOf(TargetFor(file, options));
      }
      switch (ui.Confirm(outcome)) {
        case Confirmation::kYes:
          break;
        case Confirmation::kYesToAll:
          confirm_all = true;
          break;
        case Confirmation::kNo:
          outcome.reason = kReasonNotConfirmed;
          break;
        case Confirmation::kStop:
          outcome.reason = kReasonStopped;
          break;
      }
      outcome.placed.clear();
    }
    if (outcome.reason.empty()) {
      std::string refusal;
#ifdef _WIN32
      const GroupFile& twin = group.files[kept_index];
      const int error = Act(plan.action, file, twin, options, &outcome.placed, &refusal);
      // A link made to the twin moved its change time: that is no change for the next file
      // checked against it.
      platform::FileInfo twin_now;
      int twin_error = 0;
      if (error == 0 && TakesCopyAway(plan.action) && fs.Stat(twin.path, &twin_now, &twin_error) &&
          twin_now.id == twin.id) {
        own_changes[twin.id] = twin_now.changed;
      }
#else
      const int error = TakesCopyAway(plan.action) ? checked.Act(file, &outcome.placed, &refusal)
                                                   : CopyOut(file, options, &outcome.placed);
#endif
      if (error == 0) {
        outcome.done = true;
      } else {
        outcome.error = error > 0 ? error : 0;
        outcome.reason = !refusal.empty() ? refusal : ErrorText(error);
      }
    }
    if (!outcome.done && outcome.reason == kReasonStopped) report.stopped = true;
    // The answer was the user's own: nothing to ask about it again.
    const bool answered = outcome.reason == kReasonNotConfirmed;
    if (!outcome.done && !report.stopped && !answered && !skip_all.contains(outcome.reason)) {
      switch (ui.OnSkip(outcome)) {
        case ErrorChoice::kSkip:
          break;
        case ErrorChoice::kSkipAll:
          skip_all.insert(outcome.reason);
          break;
        case ErrorChoice::kStop:
          report.stopped = true;
          break;
      }
    }
    report.outcomes.push_back(std::move(outcome));
  }
  ui.Progress(total, total);
  return report;
}

std::string SummaryText(const ActionReport& report) {
  static const std::map<ActionKind, std::pair<std::string, std::string>> kVerbs = {
      {ActionKind::kTrash, {"moved to the trash", "to move to the trash"}},
      {ActionKind::kDelete, {"deleted for good", "to delete for good"}},
      {ActionKind::kMove, {"moved", "to move"}},
      {ActionKind::kCopy, {"copied", "to copy"}},
      {ActionKind::kLink, {"replaced by hard links", "to replace by hard links"}},
      {ActionKind::kReflink, {"replaced by reflinks", "to replace by reflinks"}},
  };
  const auto& [done_verb, planned_verb] = kVerbs.at(report.action);
  auto files = [](std::int64_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  std::int64_t count = 0, bytes = 0;
  for (const Outcome& o : report.outcomes) {
    if (o.done || report.dry_run) {
      ++count;
      bytes += o.bytes;
    }
  }
  std::string size = fs::SizeText(bytes, {});
  if (bytes < 1024) size = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (report.dry_run) {
    return "Dry run: " + files(count) + " " + planned_verb + " (" + size + "), nothing changed";
  }
  std::string text = files(count) + " " + done_verb + " (" + size + ")";
  // The reasons in the order they first came up, each with its count.
  std::vector<std::pair<std::string, std::int64_t>> reasons;
  for (const Outcome& o : report.outcomes) {
    if (o.done) continue;
    auto it = std::find_if(reasons.begin(), reasons.end(),
                           [&](const auto& r) { return r.first == o.reason; });
    if (it == reasons.end()) {
      reasons.emplace_back(o.reason, 1);
    } else {
      ++it->second;
    }
  }
  for (const auto& [reason, n] : reasons) {
    text += ", " + std::to_string(n) + " skipped: " + reason;
  }
  return text;
}

int RenameRecord(engine::DuplicateFile& record, const PathString& new_name) {
  if (new_name.empty() || new_name == platform::AsciiPath(".") ||
      new_name == platform::AsciiPath("..") ||
      new_name.find(platform::kPathDelimiter) != PathString::npos) {
    return EINVAL;
  }
  FileOperation op;
  op.kind = FileOpKind::kRename;
  op.from = record.Path();
  op.to = record.folder + new_name;
  op.flags = OpFlags::kAskNothing;
  SilentOperationUi silent;
  if (const int error = RunFileOperation(op, silent); error != 0) return error;
  record.name = new_name;
  record.extension = fs::ExtensionOf(op.to);
  return 0;
}

namespace {

// The record takes what its file now is; false, leaving it as it was, when the file cannot be
// looked at.
bool LookAgain(engine::DuplicateFile& r) {
  platform::FileInfo info;
  int error = 0;
  if (!platform::RealFileSystem().Stat(r.Path(), &info, &error)) return false;
  r.id = info.id;
  r.links = info.links;
  r.modified = info.modified;
  r.changed = info.changed;
  return true;
}

}  // namespace

void FollowDisk(std::vector<engine::DuplicateFile>& records, Marks& marks,
                const std::vector<Group>& groups, const ActionReport& report) {
  if (report.dry_run) return;
  std::vector<bool> gone(records.size(), false);
  // Records whose file an act of this report changed: the files linked, and every name of the
  // twins they were linked to, whose link count and change time moved.
  std::set<std::size_t> to_look_at;
  std::set<std::pair<std::size_t, platform::FileId>> twins;  // group, identity
  for (const Outcome& o : report.outcomes) {
    if (!o.done) continue;
    const Group& group = groups[o.group];
    const std::size_t index = group.files[o.file].record;
    if (index >= records.size()) continue;
    engine::DuplicateFile& r = records[index];
    if (index < marks.size()) marks[index] = false;
    switch (report.action) {
      case ActionKind::kTrash:
      case ActionKind::kDelete:
        gone[index] = true;
        break;
      case ActionKind::kMove:
        r.folder = fs::FolderWithDelimiterOf(o.placed);
        r.name = platform::NameOf(o.placed);
        r.extension = fs::ExtensionOf(o.placed);
        // A rename moves the change time, and a move to another file system makes a new file.
        to_look_at.insert(index);
        break;
      case ActionKind::kCopy:
        break;
      case ActionKind::kLink:
      case ActionKind::kReflink:
        to_look_at.insert(index);
        // A reflink is a file of its own that shares the twin's data: taking it away frees
        // nothing more. A hard link shows as much by taking the twin's identity.
        if (report.action == ActionKind::kReflink) r.shares_data = true;
        for (const GroupFile& f : group.files) {
          if (f.path == o.kept && f.record < records.size()) {
            twins.insert({o.group, records[f.record].id});
          }
        }
        break;
    }
  }
  for (const auto& [g, id] : twins) {
    for (const GroupFile& f : groups[g].files) {
      if (f.record < records.size() && records[f.record].id == id) to_look_at.insert(f.record);
    }
  }
  for (std::size_t index : to_look_at) LookAgain(records[index]);
  DropRecords(records, marks, gone);
}

void DropRecords(std::vector<engine::DuplicateFile>& records, Marks& marks,
                 const std::vector<bool>& gone) {
  std::vector<engine::DuplicateFile> kept;
  Marks kept_marks;
  kept.reserve(records.size());
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin;
    std::size_t left = 0;
    while (end < records.size() && records[end].group == records[begin].group) {
      left += !gone[end];
      ++end;
    }
    if (left >= 2) {
      for (std::size_t i = begin; i < end; ++i) {
        if (gone[i]) continue;
        kept.push_back(std::move(records[i]));
        kept_marks.push_back(i < marks.size() && marks[i]);
      }
    }
    begin = end;
  }
  records = std::move(kept);
  marks = std::move(kept_marks);
}

}  // namespace twinsift::fileops
