// A file system as the hosts of a search spread over several can compare it: two files on
// different hosts are one file only when their file systems' ids agree.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace twinsift::platform {

class FileSystemIds {
 public:
  // The id of the file system that holds path, whose FileId::dev is dev; empty when the
  // file system cannot be asked. Remembered per dev.
  std::string IdOf(const PathString& path, std::uint64_t dev);

 private:
  std::map<std::uint64_t, std::string> ids_;
  std::optional<std::map<std::uint64_t, std::string>> uuids_;
};

}  // namespace twinsift::platform
