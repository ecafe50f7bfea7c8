/*
 * Draws the random key, finds the per-user folders in the environment and makes the POSIX calls
 * that keep the key file. LoadOrCreateHashKey first reads through ReadKeyFile; without a good key
 * it writes a temporary file and then moves it with PutInPlace, so the key's name is not given to
 * a half-written file. Failures travel back as errno values, and the calls share no state.
 */
#include "platform/hash_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_helpers.h"
#include "platform/file_operations.h"
#include "platform/key_file_calls.h"

namespace twinsift::platform {

HashKey RandomHashKey() {
  HashKey key{};
  std::size_t filled = 0;
  while (filled < key.size()) {
    // A call may deliver fewer bytes than asked for: after 10 of 16, the next one asks for the
    // last 6 at offset 10.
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
  // An empty or relative value counts as unset, since it would make the folder depend on the
  // working directory.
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

namespace internal {

std::string NoSettingsFolderReason() {
  return "no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
}

std::error_code MakeOwnerOnlyFolders(const PathString& folder) {
  return ErrnoCode(MakePrivateFolders(folder));
}

OpenedKeyFile ReadKeyFile(const PathString& file, std::size_t want) {
  OpenedKeyFile found;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // Taken before close, which may overwrite errno.
    found.error = errno;
    if (fd >= 0) ::close(fd);
    return found;
  }
  found.regular = S_ISREG(st.st_mode);
  found.others = st.st_uid != ::geteuid();
  // Tests the group and other bits: 0640 leaves 040 and counts as readable, 0600 leaves 0.
  found.readable = (st.st_mode & 077) != 0;
  found.size = st.st_size;
  if (found.regular) {
    found.bytes.resize(want);
    const ssize_t got = ::pread(fd, found.bytes.data(), want, 0);
    // A failed read leaves bytes empty, which ReadKey reports as a key that could not be read
    // whole.
    found.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  ::close(fd);
  return found;
}

std::error_code CreatePrivateFile(const PathString& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return ErrnoCode(errno);
  ::close(fd);
  return {};
}

std::error_code WriteNewPrivateFile(const PathString& file, std::string_view bytes,
                                    PathString* temporary, bool* created) {
  *temporary = file + ".new-XXXXXX";
  *created = false;
  const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return ErrnoCode(errno);
  *created = true;
  int error = WriteAll(fd, bytes);
  // Flushed before the rename, or a crash could leave the key's name on a file without its bytes.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  if (error != 0) ::unlink(temporary->c_str());
  return ErrnoCode(error);
}

std::error_code PutInPlace(const PathString& temporary, const PathString& file, bool replace) {
  // LoadOrCreateHashKey takes EEXIST to mean that another program was first, and reads that
  // program's key instead.
  if (!replace) return ErrnoCode(RenameNoReplace(temporary, file));
  return ::rename(temporary.c_str(), file.c_str()) == 0 ? std::error_code() : ErrnoCode(errno);
}

}  // namespace internal

}  // namespace twinsift::platform
