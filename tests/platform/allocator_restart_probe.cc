// Restarts itself as twinsift-cli does, then tells what the restarted program sees.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/allocator_settings.h"

int main(int argc, char** argv) {
  twinsift::platform::RestartWithAllocatorSettings(argv);
  const char* now = std::getenv("GLIBC_TUNABLES");
  std::printf("now: %s\n", now != nullptr ? now : "(none)");
  std::printf("marker: %s\n",
              std::getenv("TWINSIFT_ALLOCATOR_RESTART") != nullptr ? "set" : "gone");
  // The environment this program was started with, which is what glibc read.
  std::ifstream in("/proc/self/environ", std::ios::binary);
  const std::string initial((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = "GLIBC_TUNABLES=";
  std::string started = "(none)";
  for (std::size_t at = 0; at < initial.size();) {
    const std::size_t end = initial.find('\0', at);
    const std::string entry = initial.substr(at, end - at);
    if (entry.compare(0, name.size(), name) == 0) started = entry.substr(name.size());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::printf("started: %s\n", started.c_str());
  for (int i = 1; i < argc; ++i) std::printf("arg: %s\n", argv[i]);
  return 0;
}
