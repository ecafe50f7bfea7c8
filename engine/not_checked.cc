/*
 * Turns a NotChecked record into the phrase shown to the user: the reason picks the wording, and
 * only some reasons add the errno text or a name worked out from the path.
 */
#include "engine/not_checked.h"

#include "fs/claim_names.h"
#include "platform/file_operations.h"
#include "platform/path_text.h"

#include <cstring>

namespace twinsift::engine {

std::string ReasonText(const NotChecked& item) {
  // Copied into a string at once, since a later strerror call may overwrite its buffer. Zero means
  // no errno was recorded, and strerror(0) would read like success.
  const std::string error = item.error != 0 ? std::strerror(item.error) : "unknown error";
  switch (item.reason) {
    case NotCheckedReason::kFolderMissing:
      return "no such folder";
    case NotCheckedReason::kNotAFolder:
      return "is not a folder";
    case NotCheckedReason::kCannotList:
      return "cannot read folder: " + error;
    case NotCheckedReason::kProtectedFolder:
      return "inside a protected system folder, not searched";
    case NotCheckedReason::kProtectedSubfolders:
      return "inside a protected system folder: its sub-folders were not searched";
    case NotCheckedReason::kTrashFolder:
      return "a trash folder, not searched";
    case NotCheckedReason::kCannotOpen:
      return "cannot open: " + error;
    case NotCheckedReason::kVanished:
      return "vanished since it was listed";
    case NotCheckedReason::kReadError:
      return "read error: " + error;
    case NotCheckedReason::kChangedSinceListed:
      return "changed since it was listed";
    case NotCheckedReason::kChangedWhileRead:
      return "changed while read";
    // The braces keep leftover local: without them the next case label would jump past its
    // initialisation, which does not compile.
    case NotCheckedReason::kLeftClaimed: {
      // When no original name comes back, the text falls back to item.path.
      const auto leftover = fs::LeftoverOf(platform::NameOf(item.path));
      return "left by an interrupted action: rename it back to " +
             platform::PathText(leftover ? leftover->original : item.path);
    }
    case NotCheckedReason::kLeftTemporary:
      return "left by an interrupted action: a spare copy, safe to delete";
  }
  // Reached only by a value outside the enumerators, as every listed reason returns above.
  return "not checked";
}

}  // namespace twinsift::engine
