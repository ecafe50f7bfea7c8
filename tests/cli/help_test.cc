// The help of twinsift-cli for each system and build, made from the one option table: as it
// was printed before it came from the table, with nothing of Linux left in the Windows text,
// and every option in it that the parser takes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/option_table.h"

namespace twinsift::cli {
namespace {

constexpr HelpBuild kLinux{false, true}, kLinuxNoCache{false, false}, kWindows{true, false};

#ifndef _WIN32
TEST(Help, EachBuildPrintsTheTextItAlwaysHas) {
  const std::pair<HelpBuild, const char*> cases[] = {
      {kLinux, "linux.txt"}, {kLinuxNoCache, "linux-no-cache.txt"}, {kWindows, "windows.txt"}};
  for (const auto& [build, file] : cases) {
    std::ifstream in(std::string(TWINSIFT_SOURCE_DIR "/tests/cli/help/") + file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::ostringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(UsageText(build), expected.str()) << file;
  }
  EXPECT_EQ(UsageText(), UsageText(kThisBuild));
}
#endif

// What one system or build must never say, as each paragraph is given its own text there.
TEST(Help, NamesNothingTheSystemOrBuildLacks) {
  const struct {
    HelpBuild build;
    std::vector<std::string> absent, present;
  } cases[] = {
      {kWindows,
       {"/usr", "/proc", "~/", "/home", "/media", "statfs", "XDG_", "desktop trash", ".Trash",
        "byte for byte,", "as they\n", "names beginning with", "--reflink ", "--cache FILE",
        "remembered", "same file\n", "exact bytes in base64"},
       {"Program Files", "Recycle Bin", "volume's serial number", "%APPDATA%\\Twinsift",
        "%USERPROFILE%\\Pictures", "WTF-8 bytes in base64", "junctions"}},
      {kLinuxNoCache,
       {"--cache FILE", "remembered", "see --cache", "a --cache FILE"},
       {"accepted; this build never remembers checksums", "--reflink ", "/usr", "~/Pictures"}},
      {kLinux,
       {"Recycle Bin", "Program Files", "%APPDATA%", "never remembers", "WTF-8"},
       {"--cache FILE", "--reflink ", "/usr", "desktop trash"}},
  };
  for (const auto& c : cases) {
    const std::string help = UsageText(c.build);
    for (const std::string& text : c.absent) EXPECT_EQ(help.find(text), std::string::npos) << text;
    for (const std::string& text : c.present) EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

// Every option of the table is in the help with its names, and every option the help names at
// the start of a line the parser knows.
TEST(Help, ListsTheOptionsTheParserTakes) {
  for (const HelpBuild build : {kLinux, kLinuxNoCache, kWindows}) {
    const std::string help = UsageText(build);
    std::set<std::string> listed;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find("--");
      if ((line.rfind("  -", 0) != 0 && line.rfind("      --", 0) != 0) || at > 6) continue;
      listed.insert(line.substr(at, line.find(' ', at) - at));
    }
    for (const HelpEntry& entry : HelpEntries()) {
      if (entry.long_name == nullptr) continue;
      const std::string name = std::string("--") + entry.long_name;
      EXPECT_EQ(listed.count(name) == 1, !TextFor(entry.help, build).empty()) << name;
    }
    EXPECT_NE(listed.size(), 0u);
    for (const std::string& name : listed) {
      CliOptions options;
      std::string error;
      ParseCommandLine({name, "x", "/a"}, &options, &error);
      EXPECT_EQ(error.find("unknown"), std::string::npos) << name << ": " << error;
    }
  }
  // All options are in the help of Linux with the cache, with the names the parser reads.
  const std::string help = UsageText(kLinux);
  for (const HelpEntry& entry : HelpEntries()) {
    if (entry.long_name == nullptr) continue;
    std::string names = entry.short_name != 0 ? std::string("  -") + entry.short_name + ", --"
                                              : std::string("      --");
    names += entry.long_name;
    if (*entry.argument != '\0') names += std::string(" ") + entry.argument;
    EXPECT_NE(help.find("\n" + names + " "), std::string::npos) << names;
  }
}

}  // namespace
}  // namespace twinsift::cli
