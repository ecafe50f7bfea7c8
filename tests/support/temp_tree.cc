#include "temp_tree.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace twinsift::testing {

TempTree::TempTree() {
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
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(root_.c_str(), 0755);
  std::filesystem::remove_all(root_, ec);
}

PathString TempTree::Path(const std::string& relative) const {
  return relative.empty() ? root_ : root_ + "/" + relative;
}

PathString TempTree::Folder(const std::string& relative) {
  PathString path = Path(relative);
  std::filesystem::create_directories(path);
  return path;
}

PathString TempTree::Write(const std::string& relative, const std::string& content) {
  PathString path = Path(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

void TempTree::SetModified(const std::string& relative, std::time_t when) {
  struct timeval times[2] = {{when, 0}, {when, 0}};
  if (::lutimes(Path(relative).c_str(), times) != 0) throw std::runtime_error("lutimes failed");
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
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

std::string Bytes(std::size_t length, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(length, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

namespace {

// Fails reads in a byte range, as a bad disk sector would, and runs a hook after the first read.
class FailingFile : public platform::ReadableFile {
 public:
  FailingFile(std::unique_ptr<platform::ReadableFile> inner,
              std::pair<std::int64_t, std::int64_t> bad, std::function<void()> after_first_read)
      : inner_(std::move(inner)), bad_(bad), after_first_read_(std::move(after_first_read)) {}
  const platform::FileInfo& Info() const override { return inner_->Info(); }
  std::int64_t Read(void* buffer, std::size_t n) override {
    std::int64_t got = ReadAt(buffer, n, position_);
    if (got > 0) position_ += got;
    return got;
  }
  std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset) override {
    const std::int64_t end = std::min(offset + static_cast<std::int64_t>(n), Info().size);
    if (offset < bad_.second && end > bad_.first) {
      errno = EIO;
      return -1;
    }
    const std::int64_t got = inner_->ReadAt(buffer, n, offset);
    if (after_first_read_) {
      auto hook = std::move(after_first_read_);
      after_first_read_ = nullptr;
      hook();
    }
    return got;
  }
  bool StatNow(platform::FileInfo* info, int* error) override {
    return inner_->StatNow(info, error);
  }
  void ReleaseCache() override { inner_->ReleaseCache(); }
  bool BroughtIn() const override { return inner_->BroughtIn(); }
  bool Seek(std::int64_t position) override {
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }

 private:
  std::unique_ptr<platform::ReadableFile> inner_;
  std::pair<std::int64_t, std::int64_t> bad_;
  std::function<void()> after_first_read_;
  std::int64_t position_ = 0;
};

}  // namespace

bool FaultyFileSystem::ListFolder(const PathString& folder,
                                  std::vector<platform::DirEntry>* entries, int* error) {
  PathString key = folder;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  if (unlistable.count(key) != 0) {
    *error = EACCES;
    return false;
  }
  if (!platform::RealFileSystem().ListFolder(folder, entries, error)) return false;
  for (platform::DirEntry& entry : *entries) {
    if (unstatable.count(key + "/" + entry.name) == 0) continue;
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
  {
    std::lock_guard<std::mutex> lock(opens_mutex);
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
      auto run = std::move(hook->second);
      before_open.erase(hook);
      run();
    }
    if (auto hook = after_first_read.find(path); hook != after_first_read.end()) {
      after_read = std::move(hook->second);
      after_first_read.erase(hook);
    }
  }
  auto file = platform::RealFileSystem().OpenRead(path, error);
  auto fail = bad_ranges.find(path);
  if (file && (fail != bad_ranges.end() || after_read)) {
    const auto bad =
        fail != bad_ranges.end() ? fail->second : std::pair<std::int64_t, std::int64_t>{0, 0};
    return std::make_unique<FailingFile>(std::move(file), bad, std::move(after_read));
  }
  return file;
}

bool FaultyFileSystem::Stat(const PathString& path, platform::FileInfo* info, int* error) {
  return platform::RealFileSystem().Stat(path, info, error);
}

}  // namespace twinsift::testing
