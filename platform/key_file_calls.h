// The system calls the hash key file is kept with (platform/hash_key.cc holds what is done with
// them, for both systems).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_system.h"

namespace twinsift::platform::internal {

// Why there is no settings folder: which variables the system would have named it by.
std::string NoSettingsFolderReason();

// mkdir -p; folders made here are readable by their owner alone where the system has modes.
std::error_code MakeOwnerOnlyFolders(const PathString& folder);

// The key file as found on the open file itself, not followed through a link.
struct OpenedKeyFile {
  int error = 0;          // it could not be opened or looked at
  bool regular = false;   // it is a regular file
  bool others = false;    // it belongs to another user
  bool readable = false;  // anyone but its owner may read or write it
  std::int64_t size = 0;
  std::string bytes;  // up to the size asked for, from its start
};
OpenedKeyFile ReadKeyFile(const PathString& file, std::size_t want);

// Creates file empty and private unless it exists; an existing file is left as it is.
std::error_code CreatePrivateFile(const PathString& file);

// A new file beside file, readable by its owner alone, holding bytes and flushed to the disk.
// *temporary receives its name, and on failure the name it was to have; *created says whether
// it was made (a file that was made but not written is removed again).
std::error_code WriteNewPrivateFile(const PathString& file, std::string_view bytes,
                                    PathString* temporary, bool* created);

// Renames temporary to file: replacing what is there, or never (EEXIST when the name is taken).
std::error_code PutInPlace(const PathString& temporary, const PathString& file, bool replace);

}  // namespace twinsift::platform::internal
