#include "platform/file_operations.h"

#include "platform/file_helpers.h"
#include "platform/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace twinsift::platform {

namespace internal {

// Moves an entry to a name that must be free; never replaces what is there. Shared with trash.cc.
int RenameNoReplace(const PathString& from, const PathString& to) {
  return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int RenameNoReplaceAt(int from_folder, const PathString& from, int to_folder,
                      const PathString& to) {
  // The raw call works on any glibc; the kernel has had it since 3.15.
  if (::syscall(SYS_renameat2, from_folder, from.c_str(), to_folder, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int error = errno;
  if (error != EINVAL && error != ENOSYS) return error;
  struct stat st {};
  if (::fstatat(from_folder, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    // Folders cannot be linked. A plain rename could only replace an empty folder or fail
    // (ENOTEMPTY/ENOTDIR), so no data can be lost; still make sure the name is free first.
    if (::fstatat(to_folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
  }
  // link() fails with EEXIST instead of replacing, which is the guarantee we need. Where the
  // file system has no links (EPERM), report the original refusal.
  if (::linkat(from_folder, from.c_str(), to_folder, to.c_str(), 0) != 0) {
    return errno == EPERM ? error : errno;
  }
  if (::unlinkat(from_folder, from.c_str(), 0) != 0) {
    const int unlink_error = errno;
    ::unlinkat(to_folder, to.c_str(), 0);
    return unlink_error;
  }
  return 0;
}

namespace {

ssize_t KernelCopyRange(int in, int out, std::size_t length) {
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

}  // namespace

CopyRangeCall copy_range = KernelCopyRange;

}  // namespace internal

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes and reports a failed close, which can be a delayed write error.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

void ReportCopied(const CopyProgress& progress, std::int64_t done, const struct stat& src) {
  if (progress && src.st_size > 0) {
    progress(std::min(1.0, static_cast<double>(done) / static_cast<double>(src.st_size)));
  }
}

// Where the kernel cannot copy between these two files, or not between these file systems.
bool CopyRangeRefused(int error) {
  return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

constexpr int kReadTheRest = -1;

// Lets the kernel copy from the current offsets (no trip through our memory, and a clone where
// the file system can). 0 when done, kReadTheRest when reading must go on from where it
// stopped, or an errno value.
int CopyInKernel(int in, const struct stat& src, int out, const CopyProgress& progress,
                 std::int64_t* done) {
  for (;;) {
    const ssize_t n = internal::copy_range(in, out, kCopyBlock);
    if (n > 0) {
      *done += n;
      ReportCopied(progress, *done, src);
      continue;
    }
    if (n == 0) {
      // Files under /proc and the like give nothing this way yet have bytes to read, and their
      // size says nothing; a file that ends short of its size is read to its end as well.
      return *done == 0 || *done < src.st_size ? kReadTheRest : 0;
    }
    if (errno == EINTR) continue;
    if (*done == 0 && CopyRangeRefused(errno)) return kReadTheRest;
    return errno;
  }
}

int CopyByReading(int in, const struct stat& src, int out, const CopyProgress& progress,
                  std::int64_t* done) {
  std::vector<char> buffer(kCopyBlock);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (int error = internal::WriteAll(out, bytes); error != 0) return error;
    *done += got;
    ReportCopied(progress, *done, src);
  }
}

// Copies the bytes and the mode and times of an open regular file, from its start, into an
// open, fresh target, and makes them durable.
int CopyContents(int in, int out, const CopyProgress& progress) {
  struct stat src {};
  if (::fstat(in, &src) != 0) return errno;
  if (!S_ISREG(src.st_mode)) return ENOTSUP;
  if (::lseek(in, 0, SEEK_SET) != 0) return errno;
  std::int64_t done = 0;
  int error = CopyInKernel(in, src, out, progress, &done);
  if (error == kReadTheRest) error = CopyByReading(in, src, out, progress, &done);
  if (error != 0) return error;
  if (::fchmod(out, src.st_mode & 0777) != 0) return errno;
  const struct timespec times[2] = {src.st_atim, src.st_mtim};
  if (::futimens(out, times) != 0) return errno;
  if (::fsync(out) != 0) return errno;
  return 0;
}

// Copies into out, which was made at target for the copy; a failed copy removes it again.
int FillNewFile(int in, Fd& out, const PathString& target, const CopyProgress& progress) {
  int error = CopyContents(in, out.get(), progress);
  if (error == 0) error = out.Close();
  if (error != 0) {
    out.Reset();
    ::unlink(target.c_str());
  }
  return error;
}

// Removes the entries of an open folder without following links and without leaving its
// file system. Takes ownership of fd.
int EmptyFolder(int fd, dev_t dev) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
  // Removing entries while listing may make the listing skip some; list again until empty.
  for (bool removed = true; removed;) {
    removed = false;
    ::rewinddir(dir);
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) return errno;
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      removed = true;
      if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
      const int unlink_error = errno;
      if (unlink_error != EISDIR && unlink_error != EPERM) return unlink_error;
      const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) return errno == ENOTDIR ? unlink_error : errno;
      struct stat st {};
      if (::fstat(sub, &st) != 0 || st.st_dev != dev) {
        ::close(sub);
        return EBUSY;  // a file system mounted inside the tree stays untouched
      }
      if (int error = EmptyFolder(sub, dev); error != 0) return error;
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) return errno;
    }
  }
  return 0;
}

}  // namespace

int internal::CopyOpenFile(int in, int out) {
  return CopyContents(in, out, CopyProgress());
}

PathString WithoutTrailingSeparators(PathString path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

PathString FolderOf(const PathString& path) {
  const auto slash = path.rfind('/');
  if (slash == PathString::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

PathString NameOf(const PathString& path) {
  const auto slash = path.rfind('/');
  return slash == PathString::npos ? path : path.substr(slash + 1);
}

PathString FolderPrefixOf(const PathString& path) {
  const PathString folder = FolderOf(path);
  return folder == "/" ? folder : folder + "/";
}

bool IsRootPath(const PathString& path) {
  return path == "/";
}

std::error_code IsFolderEntry(const PathString& path, bool* folder) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return ErrnoCode(errno);
  *folder = S_ISDIR(st.st_mode);
  return {};
}

std::error_code CheckFolder(const PathString& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return ErrnoCode(errno);
  return S_ISDIR(st.st_mode) ? std::error_code() : ErrnoCode(ENOTDIR);
}

// mkdir -p; folders that exist already are fine, anything else in the way is an error.
std::error_code MakeFolders(const PathString& folder) {
  std::size_t pos = 0;
  while (pos != PathString::npos) {
    pos = folder.find('/', pos + 1);
    const PathString part = folder.substr(0, pos);
    if (part.empty() || part == "/") continue;
    if (::mkdir(part.c_str(), 0777) == 0) continue;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST && ::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return ErrnoCode(error == EEXIST ? ENOTDIR : error);
  }
  return {};
}

std::error_code RenameNoReplace(const PathString& from, const PathString& to) {
  return ErrnoCode(internal::RenameNoReplace(from, to));
}

CopySource::~CopySource() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code CopySource::Open(const PathString& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return ErrnoCode(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return ErrnoCode(errno);
  if (S_ISDIR(st.st_mode)) return ErrnoCode(EISDIR);
  if (!S_ISREG(st.st_mode)) return ErrnoCode(ENOTSUP);
  fd_ = fd.Release();
  return {};
}

std::error_code CopyToNewFile(CopySource& source, const PathString& to,
                              const CopyProgress& progress) {
  if (source.fd_ < 0) return ErrnoCode(EBADF);
  // O_EXCL: the target is ours alone, nothing existing is ever written to.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return ErrnoCode(errno);
  return ErrnoCode(FillNewFile(source.fd_, out, to, progress));
}

std::error_code CopyToTemporary(CopySource& source, const PathString& folder, PathString* temporary,
                                const CopyProgress& progress) {
  if (source.fd_ < 0) return ErrnoCode(EBADF);
  PathString name = folder + "/.twinsift-XXXXXX";
  Fd out(::mkostemp(name.data(), O_CLOEXEC));
  if (out.get() < 0) return ErrnoCode(errno);
  if (const int error = FillNewFile(source.fd_, out, name, progress); error != 0) {
    return ErrnoCode(error);
  }
  *temporary = name;
  return {};
}

std::error_code SyncFolder(const PathString& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return ErrnoCode(errno);
  return ::fsync(fd.get()) == 0 ? std::error_code() : ErrnoCode(errno);
}

std::error_code DeleteFileForGood(const PathString& path) {
  return ::unlink(path.c_str()) == 0 ? std::error_code() : ErrnoCode(errno);
}

std::error_code DeleteForGood(const PathString& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return ErrnoCode(errno);
  if (!S_ISDIR(st.st_mode)) return DeleteFileForGood(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ErrnoCode(errno);
  if (const int error = EmptyFolder(fd, st.st_dev); error != 0) return ErrnoCode(error);
  return ::rmdir(path.c_str()) == 0 ? std::error_code() : ErrnoCode(errno);
}

namespace {

bool ListedAsMountPoint(const PathString& folder) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(folder.c_str(), nullptr), ::free);
  if (!real) return false;
  for (const MountEntry& mount : ReadMountTable()) {
    if (mount.mount_point == real.get()) return true;
  }
  return false;
}

}  // namespace

bool IsRootOrMountPoint(const PathString& folder) {
  const PathString path = WithoutTrailingSeparators(folder);
  if (path.empty() || path == "/") return !folder.empty();
  struct stat st {};
  struct stat parent {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::stat((path + "/..").c_str(), &parent) != 0) return false;
  // The same inode as its parent: the root, reached by another name.
  if (st.st_dev != parent.st_dev || st.st_ino == parent.st_ino) return true;
  return ListedAsMountPoint(path);
}

}  // namespace twinsift::platform
