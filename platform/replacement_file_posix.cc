#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_helpers.h"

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

}  // namespace

ReplacementFile::~ReplacementFile() {
  Discard();
}

bool ReplacementFile::Open(const PathString& target, std::string* error) {
  Discard();
  target_ = target;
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
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
  ::fchmod(fd_, mode);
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
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace twinsift::platform
