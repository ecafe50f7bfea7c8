#include "platform/hash_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_helpers.h"
#include "platform/own_file.h"

namespace twinsift::platform {

namespace {

std::string Reason(const std::string& what, const PathString& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// 1: read a good key; 0: no file; -1: a regular file that is no good as a key, *why says
// what is wrong with it; -2: a name that is not ours to replace or cannot be read, *why says
// why.
int ReadKey(const PathString& file, HashKey* key, std::string* why) {
  const NameCheck check = CheckOwnFile(file);
  if (check.holds == NameHolds::kNothing) return 0;
  if (check.error != 0) {
    *why = Reason("cannot read", file, check.error);
    return -2;
  }
  // A link may lead anywhere, and a device or a FIFO is no key: nothing is put in their place.
  if (!check.regular) {
    *why = "the key file " + file + " is " + check.what + "; it is left alone";
    return -2;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = Reason("cannot read", file, fd < 0 ? errno : EINVAL);
    if (fd >= 0) ::close(fd);
    return -2;
  }
  int found = -1;
  if (st.st_uid != ::geteuid()) {
    *why = "belongs to another user";
  } else if (st.st_size == 0) {
    *why = "was empty";
  } else if (st.st_size != static_cast<off_t>(key->size())) {
    *why = "held " + std::to_string(st.st_size) + " bytes instead of " +
           std::to_string(key->size());
  } else if ((st.st_mode & 077) != 0) {
    *why = "the key may have been read by others";
  } else if (::pread(fd, key->data(), key->size(), 0) == static_cast<ssize_t>(key->size())) {
    found = 1;
  } else {
    *why = "could not be read whole";
  }
  ::close(fd);
  return found;
}

}  // namespace

HashKey RandomHashKey() {
  HashKey key{};
  std::size_t filled = 0;
  while (filled < key.size()) {
    ssize_t got = ::getrandom(key.data() + filled, key.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // No kernel random source: never happens on a supported kernel, but do not hand out a
      // key of zeros.
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  return key;
}

PathString SettingsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return PathString(config) + "/twinsift";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return PathString(home) + "/.config/twinsift";
  return {};
}

PathString CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return PathString(cache) + "/twinsift";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return PathString(home) + "/.cache/twinsift";
  return {};
}

int EnsurePrivateFile(const PathString& file) {
  const auto slash = file.find_last_of('/');
  if (slash != PathString::npos && slash > 0) {
    if (const int error = internal::MakePrivateFolders(file.substr(0, slash)); error != 0) {
      return error;
    }
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

PathString DefaultHashKeyFile() {
  const PathString folder = SettingsFolder();
  return folder.empty() ? PathString() : folder + "/content-hash-key";
}

bool LoadOrCreateHashKey(const PathString& file, HashKey* key, std::string* error,
                         std::string* warning) {
  *key = RandomHashKey();
  if (file.empty()) {
    *error = "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  HashKey stored;
  std::string why;
  const int found = ReadKey(file, &stored, &why);
  if (found == 1) {
    *key = stored;
    return true;
  }
  if (found == -2) {
    *error = why;
    return false;
  }
  const auto slash = file.find_last_of('/');
  const PathString folder = slash == PathString::npos ? PathString(".") : file.substr(0, slash);
  if (const int folder_error = internal::MakePrivateFolders(folder); folder_error != 0) {
    *error = Reason("cannot create", folder, folder_error);
    return false;
  }
  PathString temporary = file + ".new-XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    *error = Reason("cannot create", temporary, errno);
    return false;
  }
  int write_error = internal::WriteAll(
      fd, std::string_view(reinterpret_cast<const char*>(key->data()), key->size()));
  if (write_error == 0 && ::fsync(fd) != 0) write_error = errno;
  const bool written = write_error == 0;
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    *error = Reason("cannot write", temporary, write_error);
    return false;
  }
  int rename_error = 0;
  if (found == 0) {
    // Two programs starting at once must end up with one key: the first to arrive wins.
    rename_error = internal::RenameNoReplace(temporary, file);
    if (rename_error == EEXIST) {
      ::unlink(temporary.c_str());
      if (ReadKey(file, &stored, &why) == 1) {
        *key = stored;
        return true;
      }
      *error = "the key file " + file + " changed while it was created";
      return false;
    }
  } else if (::rename(temporary.c_str(), file.c_str()) != 0) {
    rename_error = errno;
  }
  if (rename_error != 0) {
    ::unlink(temporary.c_str());
    *error = Reason("cannot create", file, rename_error);
    return false;
  }
  // Said once: the next run finds the new key good.
  if (found == -1 && warning != nullptr) {
    *warning = "the key file " + file + ": " + why +
               "; a new key was made, and checksums remembered under the old key are forgotten";
  }
  return true;
}

}  // namespace twinsift::platform
