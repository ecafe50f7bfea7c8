// What a search hands back: the duplicate files group by group, what every group's files share,
// the counts, and what could not be checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content_hash.h"
#include "engine/not_checked.h"
#include "engine/result_files.h"
#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;

// What every file of one group shares.
struct GroupDigest {
  std::uint32_t crc = 0;
  Hash128 hash;  // keyed, so comparable only under the same key
};

struct SearchResult {
  // Group by group, smallest size first, each group in path order.
  ResultFiles files;
  // One per group: group n's at n - 1.
  std::vector<GroupDigest> digests;
  std::int64_t group_count = 0;
  std::int64_t duplicate_files = 0;  // in all groups
  std::int64_t duplicate_bytes = 0;
  std::int64_t extra_files = 0;  // beyond the first of each group
  std::int64_t extra_bytes = 0;
  std::size_t listed_files = 0;
  // Folders and files that were not checked, with the reason: folders as the listing met them,
  // then files in the order the comparison gave up on them.
  std::vector<NotChecked> not_checked;
  // Why the checksum cache could not be used; empty when it could.
  std::string cache_warning;
};

}  // namespace twinsift::engine
