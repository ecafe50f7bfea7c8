#include <cinttypes>
#include <cstdio>

#include "platform/file_system_id.h"

namespace twinsift::platform {

// A file's FileId::dev is already its volume's serial number, which the volume keeps from
// its formatting on: "vol:" and 8 hex digits, never the form a Linux host gives.
std::string FileSystemIds::IdOf(const PathString&, std::uint64_t dev) {
  if (const auto found = ids_.find(dev); found != ids_.end()) return found->second;
  char text[16];
  std::snprintf(text, sizeof text, "vol:%08" PRIx32, static_cast<std::uint32_t>(dev));
  return ids_[dev] = text;
}

}  // namespace twinsift::platform
