// What a search hands back: the duplicate files group by group, what every group's files share,
// the counts, and what could not be checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/content_hash.h"
#include "engine/not_checked.h"
#include "platform/file_system.h"

namespace twinsift::engine {

using platform::PathString;

// One duplicate file of the result.
struct DuplicateFile {
  std::int64_t group = 0;
  PathString name;
  PathString folder;  // with its trailing delimiter
  std::int64_t size = 0;
  PathString extension;         // with its dot; empty when the name has none
  platform::FileTime modified;  // the last write, as listed and checked
  // The last change of the file or of its status, as listed; none where it is not known (a
  // session saved before it was kept). No one can set it back, so a file rewritten with its
  // size and last write put back shows here.
  std::optional<platform::FileTime> changed;
  platform::FileId id;      // as listed: an action first checks the file is still this one
  std::uint64_t links = 1;  // names of the file; more than one frees nothing when deleted
  bool reference = false;   // under a reference row: never marked or acted on
  bool in_trash = false;    // in a trash folder: never the copy that stays
  // Replaced by a reflink of a twin since the search: it shares that twin's data, so taking it
  // away frees nothing more.
  bool shares_data = false;

  // The whole path, put together when asked.
  PathString Path() const { return folder + name; }
};

// What every file of one group shares.
struct GroupDigest {
  std::uint32_t crc = 0;
  Hash128 hash;  // keyed, so comparable only under the same key
};

struct SearchResult {
  // Group by group, smallest size first, each group in path order.
  std::vector<DuplicateFile> files;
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
