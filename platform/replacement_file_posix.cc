#include "platform/replacement_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "platform/file_helpers.h"
#include "platform/file_operations.h"
#include "platform/path_text.h"

namespace twinsift::platform {

namespace {

// What a new file would get from open(2): 0666 less the umask, which can only be read by
// setting it.
mode_t NewFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

// The descriptor a name of the system's own stands for, or -1.
int DescriptorNamed(const PathString& target) {
  if (target == "/dev/stdout") return STDOUT_FILENO;
  if (target == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string_view p(prefix);
    if (target.size() <= p.size() || target.compare(0, p.size(), p) != 0) continue;
    const std::string_view digits = std::string_view(target).substr(p.size());
    int fd = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (ec == std::errc() && end == digits.data() + digits.size()) return fd;
  }
  return -1;
}

// Follows path while it is a symbolic link; the folders on the way are the kernel's to follow.
// 0 with *final, or an errno value.
int FollowLinks(const PathString& path, PathString* final) {
  PathString at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *final = at;
      return 0;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<std::size_t>(n));
    if (link.empty() || link.front() != '/') {
      const auto slash = at.find_last_of('/');
      link = (slash == PathString::npos ? PathString() : at.substr(0, slash + 1)) + link;
    }
    at = link;
  }
  return ELOOP;
}

const char* RefusedKind(mode_t mode) {
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

namespace internal {

OutputPlan PlanOutput(const PathString& requested) {
  OutputPlan plan;
  if (const int named = DescriptorNamed(requested); named >= 0) {
    plan.stream = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (plan.stream < 0) plan.error = errno;
    return plan;
  }
  PathString target;
  if (const int link_error = FollowLinks(requested, &target); link_error != 0) {
    plan.error = link_error;
    return plan;
  }
  plan.target = target;
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    plan.error = errno;
    return plan;
  }
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // A FIFO's open waits for its reader, as the shell's redirection does.
    int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 &&
        (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)) {
      ::close(fd);
      fd = -1;
      errno = EAGAIN;
    }
    if (fd < 0) {
      plan.error = errno;
    } else {
      plan.stream = fd;
    }
    return plan;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    plan.refusal = PathText(requested) +
                   (target == requested ? "" : " (" + PathText(target) + ")") + " is " +
                   RefusedKind(st.st_mode) +
                   "; the output goes only into a regular file, a character device or a FIFO";
    return plan;
  }
  // The output keeps the mode of the file it replaces, or gets the one a new file would have.
  plan.mode = exists ? (st.st_mode & 07777) : NewFileMode();
  return plan;
}

std::error_code CreateUniqueFile(const PathString& prefix, unsigned mode, PathString* name,
                                 FileHandle* handle) {
  *name = prefix + "XXXXXX";
  const int fd = ::mkostemp(name->data(), O_CLOEXEC);
  if (fd < 0) return ErrnoCode(errno);
  // mkostemp makes the file private.
  ::fchmod(fd, static_cast<mode_t>(mode));
  *handle = fd;
  return {};
}

std::error_code WriteAllTo(FileHandle handle, std::string_view bytes) {
  return ErrnoCode(WriteAll(static_cast<int>(handle), bytes));
}

std::error_code FlushToDisk(FileHandle handle) {
  return ::fsync(static_cast<int>(handle)) == 0 ? std::error_code() : ErrnoCode(errno);
}

std::error_code Close(FileHandle handle) {
  return ::close(static_cast<int>(handle)) == 0 ? std::error_code() : ErrnoCode(errno);
}

std::error_code RenameOver(const PathString& from, const PathString& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : ErrnoCode(errno);
}

}  // namespace internal

}  // namespace twinsift::platform
