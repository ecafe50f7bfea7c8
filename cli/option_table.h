// The options of twinsift-cli in one table: the names the parser takes and the help that
// describes them, with the prose between them, each with the text of the systems and builds
// where it differs.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace twinsift::cli {

// The ones with a short name are that letter, for getopt_long.
enum class OptionId : int {
  kNone = 0,  // prose
  kNoSubfolders = 'n',
  kMask = 'm',
  kHidden = 'a',
  kByteCompare = 'b',
  kFormat = 'f',
  kNull = '0',
  kOutput = 'o',
  kQuiet = 'q',
  kHelp = 'h',
  kMinSize = 256,
  kMaxSize,
  kFrom,
  kTo,
  kNoProtectSystem,
  kIncludeTrash,
  kCache,
  kNoCache,
  kTrash,
  kDelete,
  kLink,
  kReflink,
  kMoveTo,
  kKeep,
  kReference,
  kDryRun,
  kYes,
  kEmitSizes,
  kEmitQuick,
  kChangedSince,
  kEmitHashes,
  kSeed,
  kVersion,
};

// The system and build a help text is for.
struct HelpBuild {
  bool windows = false;
  bool cache = true;  // checksums remembered between searches
};
#ifdef _WIN32
inline constexpr HelpBuild kThisBuild{true, TWINSIFT_HASH_CACHE != 0};
#else
inline constexpr HelpBuild kThisBuild{false, TWINSIFT_HASH_CACHE != 0};
#endif

// A text of the help; null: as on Linux, "": left out there. Windows builds never remember
// checksums, so what a build without them says holds there too unless Windows has its own.
struct HelpText {
  const char* linux_text;
  const char* windows = nullptr;
  const char* no_cache = nullptr;
};

// An option (its text after its names, its later lines under the first) or, with kNone, prose
// written as it is.
struct HelpEntry {
  OptionId id = OptionId::kNone;
  char short_name = 0;
  const char* long_name = nullptr;
  const char* argument = "";  // empty: the option takes no value
  HelpText help;
};

std::span<const HelpEntry> HelpEntries();
std::string_view TextFor(const HelpText& text, HelpBuild build);
std::string UsageText(HelpBuild build);

}  // namespace twinsift::cli
