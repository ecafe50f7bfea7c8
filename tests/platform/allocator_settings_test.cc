// The allocator's settings reach the restarted program, and nothing else changes for it: its
// arguments, and the environment it hands on, are the user's.
#include "platform/allocator_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

struct Seen {
  std::string now, marker, started, args;
};

Seen RunProbe(const std::string& env) {
  const std::string out = Run(env + " " + TWINSIFT_ALLOCATOR_PROBE + " 'two words' ''");
  Seen seen;
  std::size_t at = 0;
  for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end - at);
    const std::size_t colon = line.find(": ");
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "now") seen.now = value;
    if (key == "marker") seen.marker = value;
    if (key == "started") seen.started = value;
    if (key == "arg") seen.args += "[" + value + "]";
  }
  return seen;
}

TEST(AllocatorSettings, TheUserSettingsComeLastSoTheyWin) {
  const std::string ours = twinsift::platform::AllocatorTunables(nullptr);
  EXPECT_NE(ours.find("glibc.malloc.hugetlb=1"), std::string::npos) << ours;
  EXPECT_EQ(twinsift::platform::AllocatorTunables(""), ours);
  EXPECT_EQ(twinsift::platform::AllocatorTunables("glibc.malloc.hugetlb=0"),
            ours + ":glibc.malloc.hugetlb=0");
}

TEST(AllocatorSettings, RestartedProgramHasThemAndGivesTheUserEnvironmentOn) {
  struct Case {
    const char* env;  // how the user starts the program
    std::string now;  // GLIBC_TUNABLES as the program then sees it
  };
  const Case cases[] = {
      {"env -u GLIBC_TUNABLES", "(none)"},
      {"env GLIBC_TUNABLES=", ""},
      {"env GLIBC_TUNABLES=glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const Seen seen = RunProbe(c.env);
    // glibc cuts the settings apart where they were given as it reads them: only the first is
    // whole in the environment the program was started with.
    EXPECT_EQ(seen.started.rfind("glibc.malloc.hugetlb=1", 0), 0u) << seen.started;
    EXPECT_EQ(seen.now, c.now);
    EXPECT_EQ(seen.marker, "gone");
    EXPECT_EQ(seen.args, "[two words][]");
  }
}

}  // namespace
