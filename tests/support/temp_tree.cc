/*
 * Gives tests real files in a throwaway folder, scoped changes to the environment and time zone,
 * and a file system that fails on request. TempTree makes its root on construction, resolves names
 * against it and removes it on destruction. FaultyFileSystem passes calls on to the real file
 * system, but first consults the tables a test has filled by path, and it wraps an opened file in
 * FailingFile when reads must fail, trigger a hook or be counted. Counters and one-shot hooks are
 * guarded by opens_mutex, as files are opened from several threads.
 */
#include "temp_tree.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/path_text.h"

namespace twinsift::testing {

#ifdef _WIN32
TempTree::TempTree() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("twinsift-test-" + std::to_string(random()));
    std::error_code ec;
    // Returns false for a folder that already exists as well as on an error, so a name in use is
    // never adopted; the next attempt draws another number.
    if (std::filesystem::create_directory(folder, ec)) {
      root_ = folder.native();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempTree::~TempTree() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ec);
}

namespace {

// The fixtures hide a file by a leading dot, as Linux does; Windows hides by attribute, so the
// same names get it (Wine gives it to them by itself, Windows does not).
void HideDotNames(const PathString& root, const std::string& relative) {
  // Visits every component but hides it by its path from the root. For ".a/b/.c" the steps end at
  // 2, 4 and 7, so ".a" and ".a/b/.c" get the attribute and "b" is passed over.
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (relative[start] == '.') {
      PathString part = platform::PathFromText(relative.substr(0, end));
      std::replace(part.begin(), part.end(), L'/', L'\\');
      const std::wstring path = root + L"\\" + part;
      const DWORD attributes = ::GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
      }
    }
    start = end + 1;
  }
}

}  // namespace

PathString TempTree::Path(const std::string& relative) const {
  if (relative.empty()) return root_;
  PathString native = platform::PathFromText(relative);
  std::replace(native.begin(), native.end(), L'/', L'\\');
  return root_ + L"\\" + native;
}
#else
TempTree::TempTree() {
  // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string,
  // and it holds the final name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "twinsift-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  std::error_code ec;
  // Restore permissions a test may have taken away, so the folder can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root_, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // This must come before the increment, which is what opens the folder to descend into it.
    // Links are left out because both is_directory and chmod follow them, and the target may lie
    // outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(root_.c_str(), 0755);
  std::filesystem::remove_all(root_, ec);
}

PathString TempTree::Path(const std::string& relative) const {
  return relative.empty() ? root_ : root_ + "/" + relative;
}
#endif

PathString TempTree::Folder(const std::string& relative) {
  PathString path = Path(relative);
  std::filesystem::create_directories(path);
#ifdef _WIN32
  HideDotNames(root_, relative);
#endif
  return path;
}

PathString TempTree::Write(const std::string& relative, const std::string& content) {
  PathString path = Path(relative);
  // Missing parent folders are made here, so a test can write "a/b/c" without calling Folder
  // first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + platform::PathText(path));
#ifdef _WIN32
  out.close();
  HideDotNames(root_, relative);
#endif
  return path;
}

#ifdef _WIN32
void TempTree::SetModified(const std::string& relative, std::time_t when) {
  // Backup semantics are needed to open a folder this way, and the reparse point flag opens a link
  // itself rather than its target, as lutimes does in the other branch.
  HANDLE h =
      ::CreateFileW(Path(relative).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + platform::PathText(Path(relative)));
  // FILETIME counts 100 ns ticks from 1601, so the seconds from there to 1970 are added first. A
  // when of 0 gives 116444736000000000, and each further second adds 10000000.
  const auto ticks = static_cast<std::uint64_t>(
      (static_cast<std::int64_t>(when) + 11'644'473'600LL) * 10'000'000LL);
  FILETIME t = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool set = ::SetFileTime(h, nullptr, &t, &t);
  ::CloseHandle(h);
  if (!set) throw std::runtime_error("SetFileTime failed");
}

// name_ keeps the pointer, not a copy, so the name must outlive the object; a string literal does.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    saved_ = old;
  }
  ::_putenv_s(name, value.c_str());
}

// In the Windows C runtime an empty value removes the variable, so this also restores one that was
// not set before.
ScopedEnv::~ScopedEnv() {
  ::_putenv_s(name_, had_ ? saved_.c_str() : "");
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // TZ has to be set before _tzset, which reads it; the destructor keeps the same order when
  // putting the old zone back.
  tz_.emplace("TZ", tz);
  ::_tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  tz_.reset();
  ::_tzset();
}
#else
void TempTree::SetModified(const std::string& relative, std::time_t when) {
  // Sets both the access and the modification time, in whole seconds. lutimes changes a link
  // itself, not what it points to.
  struct timeval times[2] = {{when, 0}, {when, 0}};
  if (::lutimes(Path(relative).c_str(), times) != 0) throw std::runtime_error("lutimes failed");
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    // Copied into a string, since the text getenv points to may not survive the setenv below.
    saved_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    ::setenv(name_, saved_.c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  tz_.emplace("TZ", tz);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  tz_.reset();  // the old zone must be back before the C library reads it again
  ::tzset();
}
#endif

// An existing name, or a file system without hard links, gives false rather than an exception, so
// the caller can decide what to do.
bool MakeHardLink(const PathString& existing, const PathString& name) {
  std::error_code ec;
  std::filesystem::create_hard_link(existing, name, ec);
  return !ec;
}

bool SetModifiedExactly(const PathString& path, platform::FileTime when) {
#ifdef _WIN32
  HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The remainder is cut to whole ticks: 250 ns becomes 2 ticks, or 200 ns.
  const auto ticks = static_cast<std::uint64_t>((when.seconds + 11'644'473'600LL) * 10'000'000LL +
                                                when.nanoseconds / 100);
  FILETIME t = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool set = ::SetFileTime(h, nullptr, nullptr, &t);
  ::CloseHandle(h);
  return set;
#else
  // UTIME_OMIT leaves the access time alone. Unlike SetModified, the call below follows a link to
  // its target.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when.seconds, when.nanoseconds}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
#endif
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform, and
// a shorter result is a prefix of a longer one with the same seed.
std::string Bytes(std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(length, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

namespace {

// Fails reads in a byte range, as a bad disk sector would, runs a hook after the first read
// and counts the bytes read.
class FailingFile : public platform::ReadableFile {
 public:
  FailingFile(std::unique_ptr<platform::ReadableFile> inner,
              std::pair<std::int64_t, std::int64_t> bad, std::function<void()> after_first_read,
              std::function<void(std::int64_t)> count)
      : inner_(std::move(inner)),
        bad_(bad),
        after_first_read_(std::move(after_first_read)),
        count_(std::move(count)) {}
  const platform::FileInfo& Info() const override { return inner_->Info(); }
  // Reads at position_ and moves it on by what was got, so an error or the end of the file leaves
  // it in place. ReadAt itself never touches position_.
  std::int64_t Read(void* buffer, std::size_t n) override {
    std::int64_t got = ReadAt(buffer, n, position_);
    if (got > 0) position_ += got;
    return got;
  }
  std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset) override {
    // The bad range is half open, and the read is cut at the file's size before the two are
    // compared. With bad bytes 4096 to 8192 in a larger file, reading 8192 bytes at 0 is shortened
    // to 4096, a read at 4096 fails with EIO, and one at 8192 succeeds.
    const std::int64_t end = std::min(offset + static_cast<std::int64_t>(n), Info().size);
    if (offset < bad_.second && end > bad_.first) {
      // As the system does: the good bytes before the bad sector first, then the error.
      if (offset >= bad_.first) {
        errno = EIO;
        return -1;
      }
      n = static_cast<std::size_t>(bad_.first - offset);
    }
    const std::int64_t got = inner_->ReadAt(buffer, n, offset);
    if (count_ && got > 0) count_(got);
    if (after_first_read_) {
      // The hook is taken out before it runs, so it runs once even if it reads this file again.
      // The buffer is already filled by then, so the caller gets the bytes from before any change
      // the hook makes.
      auto hook = std::move(after_first_read_);
      after_first_read_ = nullptr;
      hook();
    }
    return got;
  }
  bool StatNow(platform::FileInfo* info, int* error) override {
    return inner_->StatNow(info, error);
  }
  platform::Extent DataAt(std::int64_t offset, std::int64_t limit) override {
    return inner_->DataAt(offset, limit);
  }
  void ReleaseCache() override { inner_->ReleaseCache(); }
  bool BroughtIn() const override { return inner_->BroughtIn(); }
  int Descriptor() const override { return inner_->Descriptor(); }
  bool Seek(std::int64_t position) override {
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }

 private:
  std::unique_ptr<platform::ReadableFile> inner_;
  std::pair<std::int64_t, std::int64_t> bad_;
  std::function<void()> after_first_read_;
  std::function<void(std::int64_t)> count_;
  std::int64_t position_ = 0;
};

}  // namespace

bool FaultyFileSystem::ListFolder(const PathString& folder,
                                  std::vector<platform::DirEntry>* entries, int* error) {
  // Trailing delimiters are dropped so that both spellings of a folder find the same table
  // entries; a lone delimiter stays.
  PathString key = folder;
  while (key.size() > 1 && key.back() == platform::kPathDelimiter) key.pop_back();
  // Runs without the lock and stays in the table, so it runs again at every listing of the folder,
  // unlike the open hooks.
  if (const auto hook = before_list.find(key); hook != before_list.end()) hook->second();
  {
    std::lock_guard<std::mutex> lock(opens_mutex);
    ++listings[key];
  }
  if (unlistable.count(key) != 0) {
    *error = EACCES;
    return false;
  }
  if (!platform::RealFileSystem().ListFolder(folder, entries, error)) return false;
  for (platform::DirEntry& entry : *entries) {
    // The entry stays in the listing but keeps just its name and kind, with EACCES as its error;
    // its other fields go back to their defaults.
    if (unstatable.count(key + platform::kPathDelimiter + entry.name) == 0) continue;
    platform::DirEntry named;
    named.name = entry.name;
    named.kind = entry.kind;
    named.error = EACCES;
    entry = named;
  }
  return true;
}

std::unique_ptr<platform::ReadableFile> FaultyFileSystem::OpenRead(const PathString& path,
                                                                   int* error) {
  // Goes through OpenReadIn so that both ways of opening meet the same faults, hooks and counts.
  return OpenReadIn(platform::kNoFolder, path, 0, error);
}

platform::FolderHandle FaultyFileSystem::OpenFolder(const PathString& folder) {
  const platform::FolderHandle handle = platform::RealFileSystem().OpenFolder(folder);
  // Only real handles are counted, here and in CloseFolder, so the count returns to zero once
  // every opened folder is closed.
  if (handle != platform::kNoFolder) ++folders_open;
  return handle;
}

void FaultyFileSystem::CloseFolder(platform::FolderHandle folder) {
  if (folder != platform::kNoFolder) --folders_open;
  platform::RealFileSystem().CloseFolder(folder);
}

std::unique_ptr<platform::ReadableFile> FaultyFileSystem::OpenReadIn(platform::FolderHandle folder,
                                                                     const PathString& path,
                                                                     std::size_t name_at,
                                                                     int* error) {
  if (folder != platform::kNoFolder) ++opened_through_folders;
  {
    std::lock_guard<std::mutex> lock(opens_mutex);
    // Counted before the refusal below, so attempts that fail are included. The path must match
    // the tables' keys exactly, as nothing is trimmed here.
    ++opens[path];
  }
  if (unopenable.count(path) != 0) {
    *error = EACCES;
    return nullptr;
  }
  std::function<void()> after_read;
  {
    // Hooks are taken under the lock: files are opened from several threads.
    std::lock_guard<std::mutex> lock(opens_mutex);
    if (auto hook = before_open.find(path); hook != before_open.end()) {
      // Moved out before the erase destroys it, and run once. It runs with opens_mutex held, which
      // is not recursive, so the hook must not open or list through this object.
      auto run = std::move(hook->second);
      before_open.erase(hook);
      run();
    }
    if (auto hook = after_first_read.find(path); hook != after_first_read.end()) {
      after_read = std::move(hook->second);
      after_first_read.erase(hook);
    }
  }
  auto file = platform::RealFileSystem().OpenReadIn(folder, path, name_at, error);
  auto fail = bad_ranges.find(path);
  if (file && (fail != bad_ranges.end() || after_read || count_reads)) {
    // An empty range at 0 overlaps no read, so a file wrapped just for its hook or its count never
    // fails.
    const auto bad =
        fail != bad_ranges.end() ? fail->second : std::pair<std::int64_t, std::int64_t>{0, 0};
    std::function<void(std::int64_t)> count;
    if (count_reads) {
      // Holds this, so the file system must outlive the files it has opened. The lock is taken per
      // read, since files may be read on different threads.
      count = [this, path](std::int64_t n) {
        std::lock_guard<std::mutex> lock(opens_mutex);
        bytes_read[path] += n;
      };
    }
    return std::make_unique<FailingFile>(std::move(file), bad, std::move(after_read),
                                         std::move(count));
  }
  return file;
}

// Passes straight through: the unstatable table affects listings, not this call.
bool FaultyFileSystem::Stat(const PathString& path, platform::FileInfo* info, int* error) {
  return platform::RealFileSystem().Stat(path, info, error);
}

}  // namespace twinsift::testing
