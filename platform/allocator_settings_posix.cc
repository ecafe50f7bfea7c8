#include "platform/allocator_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace twinsift::platform {

#if defined(__linux__) && defined(__GLIBC__)

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
// Set only between the two starts: "=" and the user's own GLIBC_TUNABLES, or "-" without one.
constexpr char kRestarted[] = "TWINSIFT_ALLOCATOR_RESTART";
// Huge pages where the kernel gives them on request, and the heap grown 4 MiB at a time so that
// they can be whole. More padding, or keeping freed memory instead of giving it back, saves a
// little more time but costs a search of a million files a fifth more memory at its peak. So
// does an arena of the allocator's for each of the many threads of a search on a slow disk,
// each holding a huge page: one arena a core.
constexpr char kSettings[] = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=4194304";

void PutBack(const char* saved) {
  if (saved[0] == '=') {
    setenv(kTunables, saved + 1, 1);
  } else {
    unsetenv(kTunables);
  }
  unsetenv(kRestarted);
}

}  // namespace

std::string AllocatorTunables(const char* user) {
  std::string settings = kSettings;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  settings += ":glibc.malloc.arena_max=" + std::to_string(cores > 1 ? cores : 1);
  if (user != nullptr && user[0] != '\0') settings += ":" + std::string(user);
  return settings;
}

void RestartWithAllocatorSettings(char** argv) {
  if (const char* saved = std::getenv(kRestarted)) {
    const std::string copy = saved;  // unsetenv may free what getenv gave
    PutBack(copy.c_str());
    return;
  }
  const char* user = std::getenv(kTunables);
  const std::string saved = user != nullptr ? "=" + std::string(user) : std::string("-");
  const std::string settings = AllocatorTunables(user);
  if (setenv(kRestarted, saved.c_str(), 1) != 0 || setenv(kTunables, settings.c_str(), 1) != 0) {
    PutBack(saved.c_str());
    return;
  }
  execv("/proc/self/exe", argv);
  PutBack(saved.c_str());
}

#else

std::string AllocatorTunables(const char* user) {
  return user != nullptr ? user : "";
}

void RestartWithAllocatorSettings(char**) {}

#endif

}  // namespace twinsift::platform
