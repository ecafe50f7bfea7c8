// Fixtures for tests: a folder tree in a fresh temporary folder, and a file system that fails
// where a test tells it to.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"

namespace twinsift::testing {

using platform::PathString;

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const PathString& root() const { return root_; }
  // Absolute path of a relative one.
  PathString Path(const std::string& relative) const;
  // Writes a file (making its folders), returns its absolute path.
  PathString Write(const std::string& relative, const std::string& content);
  PathString Folder(const std::string& relative);
  void SetModified(const std::string& relative, std::time_t when);

 private:
  PathString root_;
};

// A path from UTF-8 text, in the system's form: the same bytes on Linux, UTF-16 on Windows.
inline PathString P(std::string_view text) {
  return platform::PathFromText(text);
}

// A second name for a file; false when the system refuses.
bool MakeHardLink(const PathString& existing, const PathString& name);
// Sets a file's last-write time as precisely as its system keeps it (Windows: 100 ns).
bool SetModifiedExactly(const PathString& path, platform::FileTime when);

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string saved_;
};

// Sets TZ for the life of the object, so local dates read the same on every machine.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> tz_;
};

// Bytes of a given length from a seed, the same every time.
std::string Bytes(std::size_t length, std::uint32_t seed);

// The real file system, with failures on chosen paths.
class FaultyFileSystem : public platform::FileSystem {
 public:
  std::set<PathString> unlistable;  // ListFolder fails with EACCES
  // Named by their folder's listing, but their details cannot be read (EACCES).
  std::set<PathString> unstatable;
  std::set<PathString> unopenable;  // OpenRead fails with EACCES
  // Reads that touch bytes [first, second) of the file fail, as a bad disk sector would.
  std::map<PathString, std::pair<std::int64_t, std::int64_t>> bad_ranges;
  // Runs just before the path is opened (to delete, shrink or rewrite it after the listing).
  std::map<PathString, std::function<void()>> before_open;
  // Runs once, after the first read from the opened path (to change it while it is read).
  std::map<PathString, std::function<void()>> after_first_read;
  std::map<PathString, int> opens;  // how often each path was opened
  // With count_reads: the bytes the reads of each path returned, holes skipped not counted.
  bool count_reads = false;
  std::map<PathString, std::int64_t> bytes_read;
  // Runs just before the folder (named without a trailing delimiter) is listed.
  std::map<PathString, std::function<void()>> before_list;
  std::map<PathString, int> listings;  // how often each folder was listed
  std::mutex opens_mutex;              // files are opened and listed from several threads

  bool ListFolder(const PathString& folder, std::vector<platform::DirEntry>* entries,
                  int* error) override;
  std::unique_ptr<platform::ReadableFile> OpenRead(const PathString& path, int* error) override;
  bool Stat(const PathString& path, platform::FileInfo* info, int* error) override;
  // The real system's folder handles, counted; the hooks above hold for files opened through
  // them too.
  platform::FolderHandle OpenFolder(const PathString& folder) override;
  void CloseFolder(platform::FolderHandle folder) override;
  std::unique_ptr<platform::ReadableFile> OpenReadIn(platform::FolderHandle folder,
                                                     const PathString& path, std::size_t name_at,
                                                     int* error) override;
  std::atomic<int> folders_open{0};
  std::atomic<int> opened_through_folders{0};
};

}  // namespace twinsift::testing
