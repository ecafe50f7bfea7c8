/*
 * Judges whether a name holds a regular file of the effective user, and opens such a file for
 * reading. FromStat gives the verdict in both places that need one: CheckOwnFile, which looks at
 * the name, and OpenOwnFileForReading, which looks again at the descriptor it is about to return.
 * The second look matters because the name may change hands between the two opens.
 */
#include "platform/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/path_text.h"

namespace twinsift::platform {

namespace {

const char* KindText(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

NameCheck FromStat(const struct stat& st) {
  NameCheck check;
  check.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  check.regular = S_ISREG(st.st_mode);
  check.private_mode = (st.st_mode & 077) == 0;
  // The kind is tested before the owner, so another user's folder is reported as a folder.
  if (!check.regular) {
    check.holds = NameHolds::kOther;
    check.what = KindText(st.st_mode);
  } else if (st.st_uid != ::geteuid()) {
    check.holds = NameHolds::kOther;
    check.what = "a file of another user";
  } else {
    check.holds = NameHolds::kOwnFile;
  }
  return check;
}

}  // namespace

NameCheck CheckOwnFile(const PathString& path) {
  // O_PATH opens nothing: no device driver is called and no FIFO waited on.
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    NameCheck check;
    // Only ENOENT means a free name. Other failures, such as EACCES, become kOther, so MayReplace
    // refuses a name it knows nothing about.
    if (errno != ENOENT) {
      check.holds = NameHolds::kOther;
      check.error = errno;
    }
    return check;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  // Copied before close can change errno; it means something only when fstat failed.
  const int stat_error = errno;
  ::close(fd);
  if (!stated) {
    NameCheck check;
    check.holds = NameHolds::kOther;
    check.error = stat_error;
    return check;
  }
  return FromStat(st);
}

std::string RefusalText(const PathString& path, const NameCheck& check) {
  // When the look failed, what is empty, so the error has to be tested first.
  if (check.error != 0) return PathText(path) + ": " + std::strerror(check.error);
  return PathText(path) + " is " + check.what + ", not a regular file of yours";
}

int OpenOwnFileForReading(const PathString& path, std::string* error) {
  const NameCheck check = CheckOwnFile(path);
  if (check.holds == NameHolds::kNothing) {
    *error = PathText(path) + ": " + std::strerror(ENOENT);
    return -1;
  }
  if (check.holds != NameHolds::kOwnFile) {
    *error = RefusalText(path, check);
    return -1;
  }
  // Whatever was put in its place since is found out on the descriptor itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = PathText(path) + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  NameCheck now;
  if (::fstat(fd, &st) != 0) {
    now.holds = NameHolds::kOther;
    now.error = errno;
  } else {
    now = FromStat(st);
    // Device and inode must match the first look, so even another regular file of the same user is
    // refused if it was swapped in between.
    if (now.holds == NameHolds::kOwnFile && now.id != check.id) {
      now.holds = NameHolds::kOther;
      now.what = "a file put in place of the one checked";
    }
  }
  if (now.holds != NameHolds::kOwnFile) {
    ::close(fd);
    *error = RefusalText(path, now);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // O_NONBLOCK served only to keep the open from waiting; with it cleared the caller gets blocking
  // reads, and must close the descriptor.
  return fd;
}

}  // namespace twinsift::platform
