// A search touches thousands of fresh pages of memory, and allocates from many threads at once.
// glibc's allocator is set for that in the running program: its heap grows 4 MiB at a time, and
// it keeps one arena a core rather than one for each of the many threads of a search on a slow
// disk. (The program's own large arrays ask for huge pages themselves: platform/large_allocation.)
#pragma once

namespace twinsift::platform {

struct AllocatorTuning {
  bool top_pad = false;    // grow the heap 4 MiB at a time
  bool arena_max = false;  // at most `arenas` arenas
  int arenas = 1;
};

// What TuneAllocator sets, given the user's GLIBC_TUNABLES (null when unset) and the cores
// online: only what the user did not set there, so theirs win.
AllocatorTuning AllocatorTuningFor(const char* user_tunables, long cores);

// Sets it. To be called first thing in main, before any thread starts; does nothing on another
// C library or system.
void TuneAllocator();

}  // namespace twinsift::platform
