// Whether a move or copy may go to a folder, asked once before any file is touched.
#pragma once

#include <string>
#include <vector>

#include "fileops/actions.h"

namespace twinsift::fileops {

// Why the files cannot go to folder, or empty when they can. The folder must be there, be a
// folder and take new files; while system folders are protected it is not the root nor one of
// system_folders; for a move it is not the folder of a file that moves, nor inside one (the
// files would land among those they come from).
std::string DestinationRefusal(
    const PathString& folder, ActionKind action, const std::vector<PathString>& moving_files,
    bool protect_system, const std::vector<PathString>& system_folders = platform::SystemFolders());

}  // namespace twinsift::fileops
