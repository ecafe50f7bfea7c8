// The freedesktop.org trash: an item goes to the trash of its own file system, with an info
// file that says where it came from and when.
#include "platform/file_operations.h"
#include "platform/file_helpers.h"
#include "platform/system_folders.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>


namespace twinsift::platform {

namespace {

constexpr int kMaxTrashNumber = 100000;
constexpr std::size_t kMaxNameBytes = 255;
const std::string kInfoSuffix = ".trashinfo";

PathString Parent(const PathString& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == PathString::npos ? "/" : path.substr(0, slash);
}

// The device of a path, or of its nearest existing folder when it does not exist yet.
bool DeviceOf(PathString path, dev_t* dev) {
  struct stat st {};
  while (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || path == "/") return false;
    path = Parent(path);
  }
  *dev = st.st_dev;
  return true;
}

// A folder of ours, created 0700 when missing; a link or a file in its place is refused.
int OwnFolder(const PathString& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != ::getuid()) return EACCES;
  return 0;
}

int MakeTrash(const PathString& trash) {
  for (const PathString& folder : {trash, trash + "/files", trash + "/info"}) {
    if (int error = OwnFolder(folder); error != 0) return error;
  }
  return 0;
}

// The highest folder above `folder` on the same device: the mount point.
PathString TopDirectory(PathString folder, dev_t dev) {
  while (folder != "/") {
    const PathString up = Parent(folder);
    struct stat st {};
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    folder = up;
  }
  return folder;
}

// The trash of a top directory: the shared sticky $topdir/.Trash/$uid when the administrator
// set one up, else $topdir/.Trash-$uid.
int TopDirectoryTrash(const PathString& topdir, PathString* trash) {
  const PathString base = topdir == "/" ? PathString() : topdir;
  const std::string uid = std::to_string(::getuid());
  struct stat st {};
  if (::lstat((base + "/.Trash").c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX) != 0) {
    *trash = base + "/.Trash/" + uid;
    if (MakeTrash(*trash) == 0) return 0;
  }
  *trash = base + "/.Trash-" + uid;
  return MakeTrash(*trash);
}

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

// Every other byte as %XX, so names that are not UTF-8 survive the text file.
std::string PercentEncode(const PathString& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// "a.jpg" -> "a.2.jpg", "README" -> "README.2"; shortened so "NAME.trashinfo" fits a name.
PathString TrashName(const PathString& name, int number) {
  auto dot = name.rfind('.');
  if (dot == PathString::npos || dot == 0) dot = name.size();
  PathString stem = name.substr(0, dot);
  const PathString ext = name.substr(dot);
  const PathString tag = number > 1 ? "." + std::to_string(number) : PathString();
  const std::size_t room = kMaxNameBytes - kInfoSuffix.size();
  if (stem.size() + tag.size() + ext.size() > room) {
    const std::size_t keep = room > tag.size() + ext.size() ? room - tag.size() - ext.size() : 1;
    stem.resize(std::min(stem.size(), keep));
    // Do not end in the middle of a UTF-8 sequence.
    while (stem.size() > 1 && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) {
      stem.pop_back();
    }
    if (stem.size() + tag.size() + ext.size() > room) return stem + tag;
  }
  return stem + tag + ext;
}

// Reserves a free name with the info file (O_EXCL), then moves the item under that name.
// The item is `item` in the folder open as item_folder (AT_FDCWD: a whole path).
int MoveInto(const PathString& trash, int item_folder, const PathString& item,
             const PathString& name, const std::string& info_path) {
  const std::string info = "[Trash Info]\nPath=" + PercentEncode(info_path) +
                           "\nDeletionDate=" + DeletionDate() + "\n";
  for (int number = 1; number <= kMaxTrashNumber; ++number) {
    const PathString trash_name = TrashName(name, number);
    const PathString info_file = trash + "/info/" + trash_name + kInfoSuffix;
    const PathString target = trash + "/files/" + trash_name;
    const int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    int error = internal::WriteAll(fd, info);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // A left-over entry without info file holds the name too.
    if (error == 0) error = internal::RenameNoReplaceAt(item_folder, item, AT_FDCWD, target);
    if (error == 0) return 0;
    ::unlink(info_file.c_str());
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Moves entry (of the folder open as item_folder, or a whole path with AT_FDCWD) to the trash;
// name is the name the trash shows and real_folder the absolute place it is recorded as from.
int TrashEntry(int item_folder, const PathString& entry, const PathString& name,
               const PathString& real_folder) {
  struct stat st {};
  if (::fstatat(item_folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  const PathString absolute = (real_folder == "/" ? "" : real_folder) + "/" + name;
  if (S_ISDIR(st.st_mode) && IsRootOrMountPoint(absolute)) return EBUSY;

  PathString trash;
  std::string info_path;
  const PathString home_trash = HomeTrashFolder();
  dev_t home_dev = 0;
  if (!home_trash.empty() && DeviceOf(home_trash, &home_dev) && home_dev == st.st_dev) {
    if (int error = internal::MakePrivateFolders(Parent(home_trash)); error != 0) return error;
    if (int error = MakeTrash(home_trash); error != 0) return error;
    trash = home_trash;
    info_path = absolute;
  } else {
    const PathString topdir = TopDirectory(real_folder, st.st_dev);
    if (int error = TopDirectoryTrash(topdir, &trash); error != 0) return error;
    info_path = topdir == "/" ? absolute.substr(1) : absolute.substr(topdir.size() + 1);
  }
  // A trash on another device would mean copying; that is never done.
  struct stat trash_st {};
  if (::stat((trash + "/files").c_str(), &trash_st) != 0) return errno;
  if (trash_st.st_dev != st.st_dev) return EXDEV;
  return MoveInto(trash, item_folder, entry, name, info_path);
}

int TrashPath(const PathString& path) {
  PathString item = path;
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  const auto slash = item.rfind('/');
  const PathString name = slash == PathString::npos ? item : item.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || item == "/") return EINVAL;
  struct stat st {};
  if (::lstat(item.c_str(), &st) != 0) return errno;

  // The info file needs the real absolute place, whatever links or "." led here.
  const PathString folder = slash == PathString::npos ? "." : item.substr(0, slash == 0 ? 1 : slash);
  std::unique_ptr<char, void (*)(void*)> real(::realpath(folder.c_str(), nullptr), ::free);
  if (!real) return errno;
  const PathString real_folder = real.get();
  return TrashEntry(AT_FDCWD, (real_folder == "/" ? "" : real_folder) + "/" + name, name,
                    real_folder);
}

int TrashIn(int folder, const PathString& entry, const PathString& original_path) {
  const auto slash = original_path.rfind('/');
  const PathString name = slash == PathString::npos ? original_path : original_path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return EINVAL;
  // Where the folder really is, whatever its path was called by.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  std::string real(4096, '\0');
  const ssize_t n = ::readlink(link, real.data(), real.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= real.size() || real[0] != '/') return ENOENT;
  real.resize(static_cast<std::size_t>(n));
  return TrashEntry(folder, entry, name, real);
}

}  // namespace

std::error_code MoveToTrash(const PathString& path) {
  return ErrnoCode(TrashPath(path));
}

std::error_code MoveToTrashIn(int folder, const PathString& entry,
                              const PathString& original_path) {
  return ErrnoCode(TrashIn(folder, entry, original_path));
}

namespace internal {

int MakePrivateFolders(const PathString& folder) {
  std::size_t pos = 0;
  while (pos != PathString::npos) {
    pos = folder.find('/', pos + 1);
    const PathString part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return errno;
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int WriteAll(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace internal

}  // namespace twinsift::platform
