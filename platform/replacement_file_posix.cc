#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/file_helpers.h"
#include "platform/path_text.h"

namespace twinsift::platform {

namespace {

std::string Reason(const char* what, const PathString& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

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

ReplacementFile::~ReplacementFile() {
  Discard();
}

bool ReplacementFile::Open(const PathString& requested, std::string* error) {
  Discard();
  refused_ = false;
  stream_ = false;
  target_ = requested;
  if (const int named = DescriptorNamed(requested); named >= 0) {
    fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) {
      *error = Reason("cannot write", requested, errno);
      return false;
    }
    stream_ = true;
    write_error_ = 0;
    return true;
  }
  PathString target;
  if (const int link_error = FollowLinks(requested, &target); link_error != 0) {
    *error = Reason("cannot write", requested, link_error);
    return false;
  }
  target_ = target;
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    *error = Reason("cannot write", requested, errno);
    return false;
  }
  if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // A FIFO's open waits for its reader, as the shell's redirection does.
    fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {};
    if (fd_ >= 0 && (::fstat(fd_, &opened) != 0 || opened.st_dev != st.st_dev ||
                     opened.st_ino != st.st_ino)) {
      ::close(fd_);
      fd_ = -1;
      errno = EAGAIN;
    }
    if (fd_ < 0) {
      *error = Reason("cannot write", requested, errno);
      return false;
    }
    stream_ = true;
    write_error_ = 0;
    return true;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    refused_ = true;
    *error = PathText(requested) + (target == requested ? "" : " (" + PathText(target) + ")") +
             " is " + RefusedKind(st.st_mode) +
             "; the output goes only into a regular file, a character device or a FIFO";
    return false;
  }
  const auto slash = target.find_last_of('/');
  const PathString folder = slash == PathString::npos ? PathString() : target.substr(0, slash + 1);
  const PathString name = slash == PathString::npos ? target : target.substr(slash + 1);
  temporary_ = folder + "." + name + ".tmp-XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int open_error = errno;
    temporary_.clear();
    *error = Reason("cannot create a file beside", target, open_error);
    return false;
  }
  // mkostemp makes the file private; the output keeps the mode of the file it replaces, or
  // gets the one a new file would have.
  ::fchmod(fd_, exists ? (st.st_mode & 07777) : NewFileMode());
  write_error_ = 0;
  return true;
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0 || write_error_ != 0) return false;
  write_error_ = internal::WriteAll(fd_, bytes);
  return write_error_ == 0;
}

bool ReplacementFile::Commit(std::string* error) {
  if (fd_ < 0) {
    *error = Reason("cannot write", target_, EBADF);
    return false;
  }
  int failure = write_error_;
  if (stream_) {
    // Nothing to sync or rename: what a stream takes is gone already.
    if (::close(fd_) != 0 && failure == 0) failure = errno;
    fd_ = -1;
    stream_ = false;
    if (failure != 0) *error = Reason("cannot write", target_, failure);
    return failure == 0;
  }
  if (failure == 0 && ::fsync(fd_) != 0) failure = errno;
  if (::close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (failure != 0) {
    *error = Reason("cannot write", target_, failure);
    Discard();
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *error = Reason("cannot write", target_, errno);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stream_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace twinsift::platform
