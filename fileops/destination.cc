/*
 * Turns a proposed target folder into a refusal text, empty when nothing speaks against it. The
 * first test that fails supplies the text: existence, kind, access, system folder, then overlap
 * with the folders a move takes its files from. Outside Windows links are resolved first, so a
 * link is judged by the place it leads to.
 */
#include "fileops/destination.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "fs/path_utils.h"
#include "platform/path_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace twinsift::fileops {

namespace {

// The folder with every link and ".." resolved, so "inside" is asked of the real place;
// empty with errno set when it cannot be resolved.
PathString Resolved(const PathString& path) {
#ifdef _WIN32
  return path;
#else
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  PathString real(resolved);
  std::free(resolved);
  return real;
#endif
}

// The character after the shared prefix must be a delimiter: /a/b/c is inside /a/b, but /a/bc is
// not. An empty base stands for the root, which holds every path.
bool Inside(const PathString& path, const PathString& folder) {
  const PathString base = fs::WithoutEndingDelimiter(folder);
  if (base.empty() || path == base) return true;
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
         (path[base.size()] == '/' || base.back() == '/');
}

}  // namespace

std::string DestinationRefusal(const PathString& folder, ActionKind action,
                               const std::vector<PathString>& moving_files, bool protect_system,
                               const std::vector<PathString>& system_folders) {
  if (folder.empty()) return "no folder is chosen";
#ifdef _WIN32
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return "it is not a folder that exists";
  const PathString real = folder;
#else
  const PathString real = Resolved(folder);
  // errno still comes from realpath here, so no other call may slip in between. A dangling link
  // also reports ENOENT.
  if (real.empty()) {
    return errno == ENOENT ? std::string("it does not exist")
                           : std::string("it cannot be reached: ") + std::strerror(errno);
  }
  // realpath resolves plain files too, so the kind needs its own test.
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "it is not a folder";
  // Making an entry in a folder takes both write and search permission.
  if (::access(real.c_str(), W_OK | X_OK) != 0) {
    return std::string("new files cannot be made in it: ") + std::strerror(errno);
  }
  const bool root = real == "/";
#endif
#ifdef _WIN32
  const bool root = false;
#endif
  if (protect_system && (root || platform::SystemFolderContains(system_folders, real))) {
    return "it is a system folder (turn off \"Protect System Folder\" to use it)";
  }
  // A copy leaves its sources in place, so it may land among them.
  if (action != ActionKind::kMove) return {};
  std::set<PathString> sources;
  // The set has each source folder resolved once, however many files share it.
  for (const PathString& file : moving_files) sources.insert(fs::FolderWithDelimiterOf(file));
  for (const PathString& source : sources) {
    const PathString real_source = Resolved(source);
    if (!real_source.empty() && Inside(real, real_source)) {
      return (real == fs::WithoutEndingDelimiter(real_source) ? "it is " : "it is inside ") +
             platform::PathText(fs::WithoutEndingDelimiter(source)) +
             ", a folder the files are moved from";
    }
  }
  return {};
}

}  // namespace twinsift::fileops
