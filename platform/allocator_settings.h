// A search touches thousands of fresh pages of memory, and on virtual machines a page fault can
// cost some 12 µs: the 2,000 of a search of 20,000 files cost it about 25 ms. glibc's allocator
// can hand out transparent huge pages, which removes most of them, but it reads that setting
// only from the environment, when a program starts.
#pragma once

#include <string>

namespace twinsift::platform {

// Starts the program once more, with the same arguments, with those settings added in front of
// any the user gave in GLIBC_TUNABLES (theirs, coming later, win). Returns at once in the
// program so started, with the environment put back as the user gave it, and also where no
// restart is made: another C library or system, no /proc, or an exec that fails.
// To be called first thing in main, before any thread or file is opened.
void RestartWithAllocatorSettings(char** argv);

// GLIBC_TUNABLES as the program is restarted with, given the user's own (null when unset).
std::string AllocatorTunables(const char* user);

}  // namespace twinsift::platform
