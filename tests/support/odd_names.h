// Names that hold something other than a regular file, for tests of what the program refuses to
// read or write. Device nodes are made in the test's own folder, never the system's /dev.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

namespace twinsift::testing {

// "fifo", "link" (to elsewhere), "node" (a character device like /dev/null, root only) or
// "folder" at path. False when it cannot be made here.
inline bool MakeOddName(const std::string& kind, const std::string& path,
                        const std::string& elsewhere) {
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0600) == 0;
  if (kind == "link") return ::symlink(elsewhere.c_str(), path.c_str()) == 0;
  if (kind == "node") return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (kind == "folder") return ::mkdir(path.c_str(), 0700) == 0;
  return false;
}

// What the refusal calls it.
inline const char* OddNameText(const std::string& kind) {
  if (kind == "fifo") return "a FIFO";
  if (kind == "link") return "a symbolic link";
  if (kind == "node") return "a character device";
  return "a folder";
}

// Type and inode, to see that the name was left as it was.
inline std::pair<mode_t, ino_t> Identity(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_mode, st.st_ino};
}

}  // namespace twinsift::testing
