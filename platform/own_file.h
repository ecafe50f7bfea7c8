// The files the program keeps for itself (the checksum cache, the hash key, sessions, exports)
// are used only while their name holds a regular file of this user's: never through a symbolic
// link, never a device, a folder, a socket or a FIFO, which a write would damage or an open would
// wait on for ever.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace twinsift::platform {

enum class NameHolds : std::uint8_t { kNothing, kOwnFile, kOther };

struct NameCheck {
  NameHolds holds = NameHolds::kNothing;
  FileId id;                  // the file found
  bool regular = false;       // a regular file, whoever owns it
  bool private_mode = false;  // no one else may read or write it
  int error = 0;              // errno when the name could not be looked at (holds is then kOther)
  // kOther: "a symbolic link", "a FIFO", "a file of another user", ...
  std::string what;
};

// Looks at path without following a symbolic link, opening a device or waiting on a FIFO.
NameCheck CheckOwnFile(const PathString& path);

// "PATH is a FIFO, not a regular file of yours", or why it could not be looked at.
std::string RefusalText(const PathString& path, const NameCheck& check);

// Opens path for reading when it holds a regular file of this user's, checked as above and
// again on the open descriptor; -1 with *error otherwise.
int OpenOwnFileForReading(const PathString& path, std::string* error);

// Whether a save may replace path: it is free, or it holds a regular file of this user's.
// False with *error saying what is there instead.
inline bool MayReplace(const PathString& path, std::string* error) {
  const NameCheck check = CheckOwnFile(path);
  if (check.holds == NameHolds::kOther) {
    *error = RefusalText(path, check);
    return false;
  }
  return true;
}

}  // namespace twinsift::platform
