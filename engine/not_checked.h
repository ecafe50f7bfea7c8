// A folder or file that a search could not check, and why. Every one is told to the user: a
// silent gap in a search looks exactly like "no duplicates here".
#pragma once

#include <string>

#include "platform/file_system.h"

namespace twinsift::engine {

enum class NotCheckedReason {
  kFolderMissing,        // a folder to search does not exist
  kNotAFolder,           // a folder to search is a file or something else
  kCannotList,           // the folder could not be read (error holds errno)
  kProtectedFolder,      // left out by "Protect System Folder"
  kProtectedSubfolders,  // the folder lies inside a protected one: its sub-folders were left out
  kTrashFolder,          // a trash folder, left out unless trash folders are searched
  kCannotOpen,           // error holds errno
  kVanished,             // the file was listed, then gone before it could be read
  kReadError,            // error holds errno
  kChangedSinceListed,   // size, time or identity differ from the listing when opened
  kChangedWhileRead,     // size or time differ after the read
  kLeftClaimed,          // a file an interrupted action had taken from its name
  kLeftTemporary,        // a spare copy an interrupted action was building
};

struct NotChecked {
  platform::PathString path;
  NotCheckedReason reason = NotCheckedReason::kCannotOpen;
  int error = 0;  // errno where the reason carries one
  bool IsFolder() const {
    return reason == NotCheckedReason::kFolderMissing || reason == NotCheckedReason::kNotAFolder ||
           reason == NotCheckedReason::kCannotList ||
           reason == NotCheckedReason::kProtectedFolder ||
           reason == NotCheckedReason::kProtectedSubfolders ||
           reason == NotCheckedReason::kTrashFolder;
  }
};

// The reason as a short English phrase, e.g. "cannot open: Permission denied".
std::string ReasonText(const NotChecked& item);

}  // namespace twinsift::engine
