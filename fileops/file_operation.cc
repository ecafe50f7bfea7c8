#include "fileops/file_operation.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file_operations.h"
#include "platform/path_text.h"

namespace twinsift::fileops {

namespace {

using platform::PathString;

constexpr int kMaxCollisionNumber = 100000;

#ifdef _WIN32
constexpr char kTrashName[] = "the Recycle Bin";
#else
constexpr char kTrashName[] = "the trash";
#endif

// Calls ProgressEnd on every way out once ProgressBegin was called.
class ProgressScope {
 public:
  ProgressScope(const FileOperation& op, FileOperationUi& ui)
      : ui_(ui), active_(Has(op.flags, OpFlags::kShowProgress)) {
    if (active_) ui_.ProgressBegin(op.progress_title);
  }
  ~ProgressScope() {
    if (active_) ui_.ProgressEnd();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  // What a copy reports its progress to; nothing when nobody watches.
  platform::CopyProgress Reporter() {
    if (!active_) return {};
    return [this](double fraction) { ui_.ProgressUpdate(fraction); };
  }

 private:
  FileOperationUi& ui_;
  bool active_;
};

// An answer as the steps take it: 0 to go on, -1 to skip, ECANCELED to stop.
int StepOf(Answer answer) {
  switch (answer) {
    case Answer::kYes:
      return 0;
    case Answer::kNo:
      return -1;
    case Answer::kCancel:
      return ECANCELED;
  }
  return ECANCELED;
}

// Asks the item's question; 0 to go on, -1 to skip, ECANCELED to stop.
int AskItem(const FileOperation& op, FileOperationUi& ui, const std::string& question) {
  if (Has(op.flags, OpFlags::kAskNothing)) return 0;
  return StepOf(ui.Confirm(question));
}

// Before a missing target folder is made: 0 to make it, -1 to skip, ECANCELED to stop.
int AskMakeFolder(const FileOperation& op, FileOperationUi& ui, const PathString& folder) {
  if (Has(op.flags, OpFlags::kMakeFoldersSilently) || Has(op.flags, OpFlags::kAskNothing)) {
    return 0;
  }
  return StepOf(ui.ConfirmMakeFolder(folder));
}

std::string Quoted(const PathString& text) {
  return "\"" + platform::PathText(text) + "\"";
}

// "a.jpg" -> "a (2).jpg"; a leading dot starts a name, not an extension.
PathString NumberedName(const PathString& path, int number) {
  if (number <= 1) return path;
  const std::size_t name_start = path.size() - platform::NameOf(path).size();
  auto dot = path.rfind(platform::PathChar('.'));
  if (dot == PathString::npos || dot <= name_start) dot = path.size();
  return path.substr(0, dot) + platform::AsciiPath(" (" + std::to_string(number) + ")") +
         path.substr(dot);
}

// Places the item at to, or after a taken name (EEXIST) with rename_on_collision at the next
// numbered name; *placed receives the name that worked. A name taken meanwhile is skipped, never
// replaced, because place itself refuses taken names.
template <typename Place>
int AtAFreeName(const PathString& to, bool rename_on_collision, PathString* placed,
                const Place& place) {
  for (int number = 1; number <= kMaxCollisionNumber; ++number) {
    const PathString target = NumberedName(to, number);
    const std::error_code error = place(target);
    if (error == std::errc::file_exists && rename_on_collision) continue;
    if (!error) *placed = target;
    return error.value();
  }
  return EEXIST;
}

int Copy(const PathString& from, const PathString& to, bool rename_on_collision,
         ProgressScope& progress, PathString* placed) {
  platform::CopySource source;
  if (const std::error_code error = source.Open(from)) return error.value();
  const platform::CopyProgress report = progress.Reporter();
  return AtAFreeName(to, rename_on_collision, placed, [&](const PathString& target) {
    return platform::CopyToNewFile(source, target, report);
  });
}

// Puts `from` at `to` or, when allowed, at the next free numbered name; never replaces.
int PlaceNoReplace(const PathString& from, const PathString& to, bool rename_on_collision,
                   PathString* placed) {
  return AtAFreeName(to, rename_on_collision, placed, [&](const PathString& target) {
    return platform::RenameNoReplace(from, target);
  });
}

// Copy to a hidden temporary beside the target, then rename it into place; the source goes
// only once the copy is complete and durable.
int MoveAcrossFileSystems(const PathString& from, const PathString& to, bool rename_on_collision,
                          ProgressScope& progress, PathString* placed_as) {
  platform::CopySource source;
  if (const std::error_code error = source.Open(from)) return error.value();
  const PathString folder = platform::FolderOf(to);
  PathString temporary;
  if (const std::error_code error =
          platform::CopyToTemporary(source, folder, &temporary, progress.Reporter())) {
    return error.value();
  }
  PathString placed;
  if (const int error = PlaceNoReplace(temporary, to, rename_on_collision, &placed); error != 0) {
    platform::DeleteFileForGood(temporary);
    return error;
  }
  std::error_code error = platform::SyncFolder(folder);
  if (!error) error = platform::DeleteFileForGood(from);
  if (error) {
    // The source is still there, so taking the copy back loses nothing.
    platform::DeleteFileForGood(placed);
    return error.value();
  }
  *placed_as = placed;
  return 0;
}

int Move(const PathString& from, const PathString& to, bool rename_on_collision,
         ProgressScope& progress, PathString* placed) {
  const int error = PlaceNoReplace(from, to, rename_on_collision, placed);
  if (error != EXDEV) return error;
  return MoveAcrossFileSystems(from, to, rename_on_collision, progress, placed);
}

// Makes sure the target's folder exists; 0 to go on, -1 to skip, else an errno value.
int PrepareTargetFolder(const FileOperation& op, FileOperationUi& ui, const PathString& folder) {
  const std::error_code state = platform::CheckFolder(folder);
  if (state != std::errc::no_such_file_or_directory) return state.value();
  if (const int answer = AskMakeFolder(op, ui, folder); answer != 0) return answer;
  return platform::MakeFolders(folder).value();
}

int Delete(const FileOperation& op, FileOperationUi& ui, const PathString& from, bool folder) {
  if (folder && platform::IsRootOrMountPoint(from)) return EBUSY;
  const bool to_trash = Has(op.flags, OpFlags::kToTrash);
  const std::string what =
      folder ? "the folder " + Quoted(platform::NameOf(from)) + " and everything in it"
             : Quoted(platform::NameOf(from));
  const std::string question =
      to_trash ? "Move " + what + " to " + kTrashName + "?" : "Delete " + what + " permanently?";
  if (int answer = AskItem(op, ui, question); answer != 0) return answer < 0 ? 0 : answer;
  ProgressScope progress(op, ui);
  return (to_trash ? platform::MoveToTrash(from) : platform::DeleteForGood(from)).value();
}

int MoveOrCopy(const FileOperation& op, FileOperationUi& ui, const PathString& from,
               PathString* placed) {
  const PathString to = platform::WithoutTrailingSeparators(op.to);
  const PathString name = platform::NameOf(to);
  if (name.empty() || name == platform::AsciiPath(".") || name == platform::AsciiPath("..") ||
      platform::IsRootPath(to)) {
    return EINVAL;
  }
  const bool copy = op.kind == FileOpKind::kCopy;
  const std::string question =
      (copy ? "Copy " : "Move ") + Quoted(platform::NameOf(from)) + " to " + Quoted(to) + "?";
  if (int answer = AskItem(op, ui, question); answer != 0) return answer < 0 ? 0 : answer;
  if (int ready = PrepareTargetFolder(op, ui, platform::FolderOf(to)); ready != 0) {
    return ready < 0 ? 0 : ready;
  }
  ProgressScope progress(op, ui);
  const bool rename_on_collision = Has(op.flags, OpFlags::kRenameOnCollision);
  return copy ? Copy(from, to, rename_on_collision, progress, placed)
              : Move(from, to, rename_on_collision, progress, placed);
}

int Rename(const FileOperation& op, FileOperationUi& ui, const PathString& from) {
  const PathString prefix = platform::FolderPrefixOf(from);
  if (op.to.size() <= prefix.size() || op.to.compare(0, prefix.size(), prefix) != 0) {
    return EINVAL;
  }
  const PathString name = op.to.substr(prefix.size());
  if (name == platform::AsciiPath(".") || name == platform::AsciiPath("..") ||
      platform::NameOf(name) != name) {
    return EINVAL;
  }
  const std::string question =
      "Rename " + Quoted(platform::NameOf(from)) + " to " + Quoted(name) + "?";
  if (int answer = AskItem(op, ui, question); answer != 0) return answer < 0 ? 0 : answer;
  ProgressScope progress(op, ui);
  return platform::RenameNoReplace(from, op.to).value();
}

}  // namespace

int RunFileOperation(const FileOperation& op, FileOperationUi& ui, PathString* placed) {
  PathString ignored;
  if (placed == nullptr) placed = &ignored;
  const PathString from = platform::WithoutTrailingSeparators(op.from);
  if (from.empty()) return EINVAL;
  bool folder = false;
  if (const std::error_code error = platform::IsFolderEntry(from, &folder)) return error.value();
  switch (op.kind) {
    case FileOpKind::kDelete:
      return Delete(op, ui, from, folder);
    case FileOpKind::kMove:
    case FileOpKind::kCopy:
      return MoveOrCopy(op, ui, from, placed);
    case FileOpKind::kRename:
      return Rename(op, ui, from);
  }
  return EINVAL;
}

}  // namespace twinsift::fileops
