// A result read back from a file is only a claim about the disk: what of it still holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_result.h"
#include "platform/file_system.h"

namespace twinsift::fileops {

struct DiskChange {
  std::size_t record = 0;  // index into the records given
  std::string reason;      // "size changed since the session was saved", ...
  bool gone = false;       // no file by its name at all
};

// Every record whose file is no longer the one it describes: gone, no longer a regular file,
// another size, another last-write time, another file (device and inode), or another change
// time where the record knows it. One stat per record and nothing read, so a large list is
// checked in moments. since ends each reason: the moment the records describe.
std::vector<DiskChange> ChangesOnDisk(const std::vector<engine::DuplicateFile>& records,
                                      platform::FileSystem& fs,
                                      std::string_view since = "since the session was saved");

}  // namespace twinsift::fileops
