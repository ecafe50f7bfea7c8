#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/file_helpers.h"
#include "platform/file_operations.h"
#include "platform/mounts.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace twinsift::platform {

namespace {

FileInfo InfoFromStat(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::kFile;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::kFolder;
  }
  info.size = st.st_size;
  info.modified = {static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
  info.changed = {static_cast<std::int64_t>(st.st_ctim.tv_sec),
                  static_cast<std::int32_t>(st.st_ctim.tv_nsec)};
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  return info;
}

bool IsPseudoFileSystemType(std::string_view type) {
  static const std::set<std::string_view> kPseudo = {
      "proc",      "sysfs",          "devtmpfs", "devpts", "cgroup",     "cgroup2", "debugfs",
      "tracefs",   "securityfs",     "pstore",   "bpf",    "configfs",   "fusectl", "mqueue",
      "hugetlbfs", "binfmt_misc",    "efivarfs", "autofs", "rpc_pipefs", "nsfs",    "selinuxfs",
      "nfsd",      "fuse.gvfsd-fuse"};
  return kPseudo.count(type) != 0;
}

// Mount types by device number, read from /proc/self/mountinfo. tmpfs and devtmpfs share one
// statfs magic number, so the mount table is the only way to tell /dev from /tmp.
class MountTypes {
 public:
  bool IsPseudo(dev_t dev, const PathString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = types_.find(dev);
    if (it == types_.end()) {
      Reload();
      it = types_.find(dev);
    }
    if (it != types_.end()) return IsPseudoFileSystemType(it->second);
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return false;
    constexpr long kProc = 0x9fa0, kSysfs = 0x62656572, kDevpts = 0x1cd1;
    return fs.f_type == kProc || fs.f_type == kSysfs || fs.f_type == kDevpts;
  }

 private:
  void Reload() {
    types_.clear();
    for (const MountEntry& mount : ReadMountTable()) {
      types_[static_cast<dev_t>(mount.device)] = mount.type;
    }
  }

  std::mutex mutex_;
  std::unordered_map<dev_t, std::string> types_;
};

class PosixFile final : public ReadableFile {
 public:
  // status_flags: the flags the file was opened with that F_SETFL can change.
  // may_have_holes: its blocks cover less than its size, so asking where its data lies can pay.
  // unchecked: info is what was listed, not what the open file is, so the file may be no
  // regular file at all.
  PosixFile(int fd, const FileInfo& info, int status_flags, bool may_have_holes,
            bool unchecked = false)
      : fd_(fd),
        info_(info),
        status_flags_(status_flags),
        may_have_holes_(may_have_holes),
        unchecked_(unchecked),
        info_is_listed_(unchecked) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  const FileInfo& Info() const override { return info_; }

  std::int64_t Read(void* buffer, std::size_t n) override {
    std::int64_t got = ReadAt(buffer, n, position_);
    if (got > 0) position_ += got;
    return got;
  }

  std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset) override {
    char* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    // First from the page cache alone: what it cannot give had to come from the disk.
    bool missed_cache = false;
    if (ask_cache_first_ && n > 0) {
      struct iovec part = {out, n};
      const ssize_t r = ::preadv2(fd_, &part, 1, offset, RWF_NOWAIT);
      if (r == static_cast<ssize_t>(n) || r == 0) return r;  // all of it, or the end
      if (r > 0) {
        total = static_cast<std::size_t>(r);
        missed_cache = true;
      } else if (errno == EAGAIN) {
        missed_cache = true;
      } else if (errno == EOPNOTSUPP || errno == EINVAL) {
        ask_cache_first_ = false;  // a file system that cannot tell
      }
    }
    // A short read is not the end of a regular file; keep going until n or EOF.
    while (total < n) {
      ssize_t r = ::pread(fd_, out + total, n - total, offset + static_cast<off_t>(total));
      if (r < 0) {
        if (errno == EINTR) continue;
        // Opened without blocking, in case a FIFO had taken the file's place: a file system that
        // honours that for a regular file reads on once it is cleared.
        if (errno == EAGAIN && (status_flags_ & O_NONBLOCK) != 0) {
          // A FIFO that took the file's name would then hang the read: only a regular file
          // reads on.
          if (unchecked_) {
            struct stat st;
            if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
              errno = EINVAL;
              return -1;
            }
            unchecked_ = false;
          }
          status_flags_ &= ~O_NONBLOCK;
          if (::fcntl(fd_, F_SETFL, status_flags_) == 0) continue;
          errno = EAGAIN;
        }
        // Some bytes and then a failure is a read error, not the file's end: a caller that
        // took the short count would think the file had shrunk.
        return -1;
      }
      if (r == 0) break;
      if (missed_cache) {
        const std::int64_t from = offset + static_cast<std::int64_t>(total);
        brought_in_from_ = std::min(brought_in_from_, from);
      }
      total += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(total);
  }

  // Moves the descriptor's offset, which no reader here relies on (they read at offsets).
  Extent DataAt(std::int64_t offset, std::int64_t limit) override {
    if (!may_have_holes_ || offset >= limit) return {offset, limit};
    const off_t data = ::lseek(fd_, offset, SEEK_DATA);
    if (data < 0) {
      // No data after offset: a hole runs to the end (from offset 0, the whole file is one).
      if (errno == ENXIO) return {limit, limit};
      // EINVAL or EOPNOTSUPP: a file system that cannot tell; read it all from here on.
      may_have_holes_ = false;
      return {offset, limit};
    }
    if (data >= limit) return {limit, limit};
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    if (hole <= data) return {data, limit};
    return {data, std::min<std::int64_t>(hole, limit)};
  }

  // Pages before the first one the reading fetched were cached by someone else and stay; those
  // after it are dropped to the end, read-ahead included.
  void ReleaseCache() override {
    if (brought_in_from_ != kNothingBroughtIn) {
      ::posix_fadvise(fd_, brought_in_from_, 0, POSIX_FADV_DONTNEED);
    }
    brought_in_from_ = kNothingBroughtIn;
  }
  bool BroughtIn() const override { return brought_in_from_ != kNothingBroughtIn; }
  int Descriptor() const override { return fd_; }
  bool InfoIsListed() const override { return info_is_listed_; }

  bool Seek(std::int64_t position) override {
    if (position < 0) return false;
    position_ = position;
    return true;
  }
  std::int64_t Position() const override { return position_; }

  bool StatNow(FileInfo* info, int* error) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      *error = errno;
      return false;
    }
    *info = InfoFromStat(st);
    return true;
  }

 private:
  int fd_;
  FileInfo info_;
  int status_flags_;
  bool may_have_holes_;
  bool unchecked_;  // not yet known to be a regular file
  const bool info_is_listed_;
  std::int64_t position_ = 0;
  bool ask_cache_first_ = true;
  static constexpr std::int64_t kNothingBroughtIn = INT64_MAX;
  // Where the first read the page cache could not give began.
  std::int64_t brought_in_from_ = kNothingBroughtIn;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool ListFolder(const PathString& folder, std::vector<DirEntry>* entries, int* error) override {
    entries->clear();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      return false;
    }
    struct Close {
      int fd;
      ~Close() { ::close(fd); }
    } close_folder{fd};
    // The folder's own device tells a mount point below it; most folders have no sub-folder,
    // so it is asked for only when one comes.
    dev_t self_device = 0;
    bool self_known = false;
    PathString prefix = folder;
    if (prefix.empty() || prefix.back() != kPathDelimiter) prefix.push_back(kPathDelimiter);
    // getdents64 itself, not readdir(): fdopendir() costs two more calls per folder, and a
    // tree has tens of thousands of folders.
    alignas(struct dirent64) char buffer[32 * 1024];
    for (;;) {
      const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        *error = errno;
        return false;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        // Links, FIFOs, sockets and devices are neither listed nor followed.
        if (d->d_type != DT_UNKNOWN && d->d_type != DT_REG && d->d_type != DT_DIR) continue;
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          // Gone since the listing named it, like a file deleted a moment earlier; any other
          // failure is the entry's, not the folder's.
          if (errno != ENOENT) {
            DirEntry entry;
            entry.name = name;
            entry.kind = d->d_type == DT_REG   ? EntryKind::kFile
                         : d->d_type == DT_DIR ? EntryKind::kFolder
                                               : EntryKind::kOther;
            entry.error = errno;
            entries->push_back(std::move(entry));
          }
          continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        DirEntry entry;
        entry.name = name;
        FileInfo info = InfoFromStat(st);
        entry.kind = info.kind;
        entry.size = info.size;
        entry.modified = info.modified;
        entry.changed = info.changed;
        entry.id = info.id;
        if (info.kind == EntryKind::kFolder) {
          if (!self_known) {
            struct stat self;
            if (::fstat(fd, &self) != 0) {
              *error = errno;
              return false;
            }
            self_device = self.st_dev;
            self_known = true;
          }
          if (st.st_dev != self_device) {
            entry.system = mounts_.IsPseudo(st.st_dev, prefix + entry.name);
          }
        }
        entries->push_back(std::move(entry));
      }
    }
    return true;
  }

  std::unique_ptr<ReadableFile> OpenRead(const PathString& path, int* error) override {
    return OpenAt(AT_FDCWD, path.c_str(), error);
  }

  FolderHandle OpenFolder(const PathString& folder) override {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Half of what the process may open stays for the files themselves.
    static const int ceiling = [] {
      struct rlimit limit;
      if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 512;
      return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 2, 1 << 20));
    }();
    if (fd < 0) return kNoFolder;
    if (fd >= ceiling) {
      ::close(fd);
      return kNoFolder;
    }
    return fd;
  }

  void CloseFolder(FolderHandle folder) override {
    if (folder != kNoFolder) ::close(folder);
  }

  std::unique_ptr<ReadableFile> OpenReadIn(FolderHandle folder, const PathString& path,
                                           std::size_t name_at, int* error) override {
    if (folder == kNoFolder || name_at >= path.size()) return OpenRead(path, error);
    return OpenAt(folder, path.c_str() + name_at, error);
  }

  std::unique_ptr<ReadableFile> OpenListedIn(FolderHandle folder, const PathString& path,
                                             std::size_t name_at, const FileInfo& listed,
                                             int* error) override {
    const bool whole = folder == kNoFolder || name_at >= path.size();
    int status_flags = 0;
    const int fd = OpenDescriptor(whole ? AT_FDCWD : folder,
                                  whole ? path.c_str() : path.c_str() + name_at, &status_flags);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    // Only small files, read in one go, are opened this way: their holes are not worth a look.
    return std::make_unique<PosixFile>(fd, listed, status_flags, /*may_have_holes=*/false,
                                       /*unchecked=*/true);
  }

  bool Stat(const PathString& path, FileInfo* info, int* error) override {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      *error = errno;
      return false;
    }
    *info = InfoFromStat(st);
    return true;
  }

 private:
  // path: relative to folder, or whole with AT_FDCWD.
  std::unique_ptr<ReadableFile> OpenAt(int folder, const char* path, int* error) {
    int status_flags = 0;
    const int fd = OpenDescriptor(folder, path, &status_flags);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      *error = errno;
      ::close(fd);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ::close(fd);
      return nullptr;
    }
    // A file whose blocks cover its size has no hole worth a look, which spares two system
    // calls per file read whole. Preallocated space past the end may hide one: then it is read.
    const bool may_have_holes = static_cast<std::int64_t>(st.st_blocks) * 512 < st.st_size;
    return std::make_unique<PosixFile>(fd, InfoFromStat(st), status_flags, may_have_holes);
  }

  // The descriptor, or -1 with errno; *status_flags: those it was opened with that F_SETFL
  // can change.
  int OpenDescriptor(int folder, const char* path, int* status_flags_out) {
    // O_NONBLOCK: if a FIFO took the file's place since the scan, opening it must not hang.
    // Regular files ignore it on the usual file systems, so it stays set until a read says
    // otherwise, which spares a system call per file.
    // O_NOATIME: reading files to compare them is not the kind of access users look for in the
    // access time. Only the file's owner may ask for it; anyone may read without it.
    int status_flags =
        O_NONBLOCK | (no_access_time_.load(std::memory_order_relaxed) ? O_NOATIME : 0);
    int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | status_flags);
    if (fd < 0 && errno == EPERM && (status_flags & O_NOATIME) != 0) {
      status_flags &= ~O_NOATIME;
      fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | status_flags);
      if (fd >= 0) RefusedNoAccessTime();
    }
    *status_flags_out = status_flags;
    return fd;
  }

  // A user who owns few of the files read would pay a second open for most of them: after a
  // run of refusals the flag is no longer asked for.
  void RefusedNoAccessTime() {
    if (refusals_.fetch_add(1, std::memory_order_relaxed) + 1 >= kMaxNoAccessTimeRefusals) {
      no_access_time_.store(false, std::memory_order_relaxed);
    }
  }
  static constexpr int kMaxNoAccessTimeRefusals = 64;

  MountTypes mounts_;
  std::atomic<bool> no_access_time_{true};
  std::atomic<int> refusals_{0};
};

}  // namespace

int FileSystem::OpenFolderToAct(const PathString& folder, int* fd) {
  int follow = O_NOFOLLOW;
  for (int mode : {O_RDONLY, O_PATH}) {
    *fd = ::open(folder.c_str(), mode | O_DIRECTORY | follow | O_CLOEXEC);
    // A folder the user named by a link: the descriptor, not the name, is what keeps every
    // later step in the folder that was checked.
    if (*fd < 0 && errno == ELOOP && follow != 0) {
      follow = 0;
      *fd = ::open(folder.c_str(), mode | O_DIRECTORY | O_CLOEXEC);
    }
    // A folder one may change but not list still takes renames and removals by name; only a
    // sync of it needs more.
    if (*fd >= 0 || errno != EACCES) break;
  }
  return *fd < 0 ? errno : 0;
}

void FileSystem::CloseDescriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

int FileSystem::StatIn(int folder, const PathString& name, FileInfo* info) {
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  *info = InfoFromStat(st);
  return 0;
}

int FileSystem::StatOpen(int fd, bool from_server, FileInfo* info) {
  struct statx sx {};
  const int flags = AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW |
                    (from_server ? AT_STATX_FORCE_SYNC : AT_STATX_SYNC_AS_STAT);
  if (::statx(fd, "", flags, STATX_BASIC_STATS, &sx) != 0) return errno;
  info->kind = S_ISREG(sx.stx_mode)   ? EntryKind::kFile
               : S_ISDIR(sx.stx_mode) ? EntryKind::kFolder
                                      : EntryKind::kOther;
  info->size = static_cast<std::int64_t>(sx.stx_size);
  info->modified = {sx.stx_mtime.tv_sec, static_cast<std::int32_t>(sx.stx_mtime.tv_nsec)};
  info->changed = {sx.stx_ctime.tv_sec, static_cast<std::int32_t>(sx.stx_ctime.tv_nsec)};
  info->id = {static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
              static_cast<std::uint64_t>(sx.stx_ino)};
  info->links = sx.stx_nlink;
  return 0;
}

int FileSystem::RenameNoReplaceIn(int from_folder, const PathString& from, int to_folder,
                                  const PathString& to) {
  // No fallback here: the caller decides what to do where the file system cannot promise it.
  if (::syscall(SYS_renameat2, from_folder, from.c_str(), to_folder, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  return errno == ENOSYS ? EINVAL : errno;
}

int FileSystem::RenameIn(int from_folder, const PathString& from, int to_folder,
                         const PathString& to) {
  return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

int FileSystem::LinkOpenFile(int fd, int folder, const PathString& name) {
  // Through /proc, which anyone may; AT_EMPTY_PATH needs a capability most users lack.
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc_path, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error != ENOENT && error != EACCES) return error;
  if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  // An open file with no name left (deleted meanwhile) gives ENOENT both ways.
  return error;
}

int FileSystem::RemoveIn(int folder, const PathString& name) {
  return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

int FileSystem::CreateIn(int folder, const PathString& name, int* fd) {
  *fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  return *fd < 0 ? errno : 0;
}

int FileSystem::CloneData(int from, int to) {
  return ::ioctl(to, FICLONE, from) == 0 ? 0 : errno;
}

int FileSystem::CopyData(int from, int to) {
  return internal::CopyOpenFile(from, to);
}

int FileSystem::CopyAttributes(int info_of, int to) {
  struct stat st;
  if (::fstat(info_of, &st) != 0) return errno;
  if (::fchown(to, st.st_uid, st.st_gid) != 0) return errno;
  if (::fchmod(to, st.st_mode & 07777) != 0) return errno;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  return ::futimens(to, times) == 0 ? 0 : errno;
}

int FileSystem::SyncDescriptor(int fd) {
  return ::fsync(fd) == 0 ? 0 : errno;
}

int FileSystem::TrashIn(int folder, const PathString& name, const PathString& original_path) {
  return MoveToTrashIn(folder, name, original_path).value();
}

FileSystem& RealFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace twinsift::platform
