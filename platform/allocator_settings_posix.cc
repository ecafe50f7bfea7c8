#include "platform/allocator_settings.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace twinsift::platform {

AllocatorTuning AllocatorTuningFor(const char* user_tunables, long cores) {
  const std::string_view user = user_tunables != nullptr ? user_tunables : "";
  AllocatorTuning tuning;
  tuning.top_pad = user.find("glibc.malloc.top_pad") == std::string_view::npos;
  tuning.arena_max = user.find("glibc.malloc.arena_max") == std::string_view::npos;
  tuning.arenas = cores > 1 ? static_cast<int>(cores) : 1;
  return tuning;
}

void TuneAllocator() {
#if defined(__GLIBC__)
  const AllocatorTuning tuning =
      AllocatorTuningFor(std::getenv("GLIBC_TUNABLES"), sysconf(_SC_NPROCESSORS_ONLN));
  // More padding, or keeping freed memory instead of giving it back, saves a little more time
  // but costs a search of a million files a fifth more memory at its peak.
  if (tuning.top_pad) mallopt(M_TOP_PAD, 4 << 20);
  if (tuning.arena_max) mallopt(M_ARENA_MAX, tuning.arenas);
#endif
}

}  // namespace twinsift::platform
