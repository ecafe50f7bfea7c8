/*
 * Turns the words of the command line into a checked CliOptions, and that into the criteria rows a
 * search runs on. ParseCommandLine drives getopt_long with tables built from the help entries and
 * hands each option to TakeOption, which asks one group handler after another. Rules that span
 * several options wait until the words are all read, because options may come in any order. A
 * refusal puts its text in *error and ends the parse at once, so the first problem found is the
 * one told. getopt keeps its position in process-wide variables, so two parses must not overlap.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

#include "cli/option_table.h"
#include "platform/path_text.h"

namespace twinsift::cli {

namespace {

// A size limit from the command line: what fs::ParseSize reads; 0 is no limit.
bool SizeOption(std::string_view text, std::optional<std::int64_t>* limit, std::string* error) {
  const std::optional<std::int64_t> bytes = fs::ParseSize(text);
  if (!bytes) {
    *error =
        "a size is a whole number of bytes, or one with a unit K, KB, M, MB, G, GB, T or "
        "TB (for example 100KB): \"" +
        std::string(text) + "\"";
    return false;
  }
  *limit = fs::SizeLimit(*bytes);
  return true;
}

// Whether the list holds a pattern: ";;" or "; ;" hold none, as the matcher skips empty
// patterns and the spaces before one, and would let no file in.
bool HasPattern(std::string_view list) {
  // For "; *.jpg" the first piece is empty and the second, " *.jpg", holds more than spaces, so
  // the answer is true. An empty list gives one empty piece, start becomes 1, and the loop ends
  // with false.
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view pattern = list.substr(start, end - start);
    if (pattern.find_first_not_of(' ') != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

// Zero-padded to the form --from and --to accept, so a message shows a date as it could be typed,
// such as 2024-03-05.
std::string IsoDate(const engine::CivilDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// Used in messages. Moving is spelled --move-to on the command line; for the other actions the
// option is taken to be "--" plus the action's name, so the two spellings have to stay equal.
std::string ActionOptionName(fileops::ActionKind action) {
  return action == fileops::ActionKind::kMove ? "--move-to"
                                              : "--" + std::string(fileops::ActionName(action));
}

// Reads two hex digits per key byte, in either case. Text of another length or with another
// character gives nullopt, not a partly filled key.
std::optional<platform::HashKey> ParseSeed(std::string_view text) {
  platform::HashKey key{};
  // This length check also keeps key[i / 2] below within the array.
  if (text.size() != 2 * key.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    // The high digit comes first: for "a3" the byte becomes 0x0a, then 0x0a << 4 | 3, which is
    // 0xa3.
    key[i / 2] = static_cast<unsigned char>(key[i / 2] << 4 | digit);
  }
  return key;
}

// The passes write JSON lines for a driver: nothing of the report, the actions or the byte
// comparison goes with them.
std::optional<std::string> WorkerModeProblem(const CliOptions& options, bool format_given) {
  // Outside the passes the two options made for them are refused here, and the rest is left to
  // CheckAction.
  if (options.worker_mode == WorkerMode::kNone) {
    if (options.seed) return "--seed goes with --emit-hashes";
    if (options.changed_since_ns) return "--changed-since goes with --emit-quick";
    return std::nullopt;
  }
  if (options.worker_mode == WorkerMode::kHashes && !options.seed) {
    return "--emit-hashes needs --seed HEX, the key all hosts of the search share";
  }
  if (options.worker_mode != WorkerMode::kHashes && options.seed) {
    return "--seed goes with --emit-hashes";
  }
  if (options.worker_mode != WorkerMode::kQuick && options.changed_since_ns) {
    return "--changed-since goes with --emit-quick";
  }
  if (options.run.ByteCompare) return "--byte-compare does not go with the --emit passes";
  if (options.action || !options.references.empty() || options.keep || options.dry_run ||
      options.yes) {
    return "actions, --keep and --reference do not go with the --emit passes";
  }
  // format_given covers --null as well as --format, since the caller passes either one.
  if (format_given || !options.output.empty()) {
    return "the --emit passes write JSON lines to standard output; --format, --null and "
           "--output do not go with them";
  }
  return std::nullopt;
}

// What the words said besides the options' own values.
struct Given {
  // Records that --format was typed; options->format alone can't tell a typed choice from the
  // default.
  bool format = false;
  bool null = false;
};

// One group of options: nullopt when the option is not of the group, false (with *error) when
// its value is refused.
using Taken = std::optional<bool>;

Taken CriteriaOption(OptionId id, const std::string& value, CliOptions* options,
                     std::string* error) {
  switch (id) {
    case OptionId::kNoSubfolders:
      options->subfolders = false;
      return true;
    case OptionId::kMinSize:
    case OptionId::kMaxSize: {
      const bool min = id == OptionId::kMinSize;
      // SizeOption doesn't know which option it reads for, so the option's name is put in front of
      // its message here.
      if (!SizeOption(value, min ? &options->min_size : &options->max_size, error)) {
        *error = (min ? "--min-size: " : "--max-size: ") + *error;
        return false;
      }
      return true;
    }
    case OptionId::kFrom:
    case OptionId::kTo: {
      const bool from = id == OptionId::kFrom;
      std::optional<engine::CivilDate>& date = from ? options->from_date : options->to_date;
      // A failed parse leaves the date empty, which would otherwise mean no limit, so it has to be
      // refused here.
      date = engine::ParseIsoDate(value);
      if (!date) {
        *error = std::string(from ? "--from" : "--to") + ": not a date of the form YYYY-MM-DD: \"" +
                 value + "\"";
        return false;
      }
      return true;
    }
    case OptionId::kMask:
      options->mask = value;
      if (!HasPattern(options->mask)) {
        *error = value.empty() ? "--mask: the pattern list is empty"
                               : "--mask: \"" + value + "\" holds no pattern";
        return false;
      }
      return true;
    default:
      return std::nullopt;
  }
}

Taken SearchOption(OptionId id, const std::string& value, CliOptions* options, std::string* error) {
  switch (id) {
    case OptionId::kHidden:
      options->run.IncludeHidden = true;
      return true;
    case OptionId::kNoProtectSystem:
      options->run.ProtectSystem = false;
      return true;
    case OptionId::kIncludeTrash:
      options->run.IncludeTrash = true;
      return true;
    case OptionId::kByteCompare:
      options->run.ByteCompare = true;
      return true;
    case OptionId::kCache:
      // A plain if rather than #if, so the code after it is compiled in either kind of build; the
      // macro therefore needs a value, not just a definition.
      if (!TWINSIFT_HASH_CACHE) {
        *error = "--cache: this build does not remember checksums";
        return false;
      }
      options->cache_file = platform::PathFromText(value);
      // An empty cache_file stands for "not given" in SettleOutputAndCache, so an empty name can't
      // be let through.
      if (options->cache_file.empty()) {
        *error = "--cache: the file name is empty";
        return false;
      }
      return true;
    case OptionId::kNoCache:
      options->use_cache = false;
      return true;
    default:
      return std::nullopt;
  }
}

Taken OutputOption(OptionId id, const std::string& value, CliOptions* options, Given* given,
                   std::string* error) {
  switch (id) {
    case OptionId::kFormat:
      if (value == "text") {
        options->format = OutputFormat::kText;
      } else if (value == "csv") {
        options->format = OutputFormat::kCsv;
      } else if (value == "json") {
        options->format = OutputFormat::kJson;
      } else if (value == "jsonl") {
        options->format = OutputFormat::kJsonLines;
      } else {
        *error = "--format: choose text, csv, json or jsonl, not \"" + value + "\"";
        return false;
      }
      given->format = true;
      return true;
    case OptionId::kNull:
      // Only noted here. SettleOutputAndCache sets the format after the last word, so a clash with
      // --format is found whichever of the two comes first.
      given->null = true;
      return true;
    case OptionId::kOutput:
      // An empty output means that --output wasn't given, as WorkerModeProblem reads it.
      if (value.empty()) {
        *error = "--output: the file name is empty";
        return false;
      }
      options->output = platform::PathFromText(value);
      return true;
    case OptionId::kQuiet:
      options->quiet = true;
      return true;
    default:
      return std::nullopt;
  }
}

Taken ActionOption(OptionId id, const std::string& value, CliOptions* options, std::string* error) {
  static const std::map<OptionId, fileops::ActionKind> kActions = {
      {OptionId::kTrash, fileops::ActionKind::kTrash},
      {OptionId::kDelete, fileops::ActionKind::kDelete},
      {OptionId::kLink, fileops::ActionKind::kLink},
      {OptionId::kReflink, fileops::ActionKind::kReflink},
      {OptionId::kMoveTo, fileops::ActionKind::kMove},
  };
  // The action options share one path so that the clash check below covers any pair of them. A new
  // action needs its entry in the map.
  if (const auto it = kActions.find(id); it != kActions.end()) {
    const fileops::ActionKind action = it->second;
    if (action == fileops::ActionKind::kMove) {
      if (value.empty()) {
        *error = "--move-to: the folder name is empty";
        return false;
      }
      options->move_to = platform::PathFromText(value);
    }
    // Repeating the same action is accepted; with --move-to given twice, the later folder has
    // already replaced the earlier one.
    if (options->action && *options->action != action) {
      *error = "choose one action, not both " + ActionOptionName(*options->action) + " and " +
               ActionOptionName(action);
      return false;
    }
    options->action = action;
    return true;
  }
  switch (id) {
    case OptionId::kKeep:
      options->keep = fileops::ParseKeepRule(value);
      if (!options->keep) {
        *error =
            "--keep: choose first, oldest, newest, shortest-path, longest-path, in:DIR or "
            "name:PATTERN, not \"" +
            value + "\"";
        return false;
      }
      return true;
    case OptionId::kReference:
      if (value.empty()) {
        *error = "--reference: the folder name is empty";
        return false;
      }
      // Reference folders add up, while a repeated --keep replaces the rule before it.
      options->references.push_back(platform::PathFromText(value));
      return true;
    case OptionId::kDryRun:
      options->dry_run = true;
      return true;
    case OptionId::kYes:
      options->yes = true;
      return true;
    default:
      return std::nullopt;
  }
}

// name: the option as given, which may be cut short.
Taken WorkerPassOption(OptionId id, const std::string& name, const std::string& value,
                       CliOptions* options, std::string* error) {
  switch (id) {
    case OptionId::kEmitSizes:
    case OptionId::kEmitQuick:
    case OptionId::kEmitHashes: {
      const WorkerMode mode = id == OptionId::kEmitSizes   ? WorkerMode::kSizes
                              : id == OptionId::kEmitQuick ? WorkerMode::kQuick
                                                           : WorkerMode::kHashes;
      // Repeating the same pass is accepted and the later list file wins; two different passes are
      // refused.
      if (options->worker_mode != WorkerMode::kNone && options->worker_mode != mode) {
        *error = "choose one of --emit-sizes, --emit-quick and --emit-hashes";
        return false;
      }
      // The sizes pass may come with an empty value; the other two need the name of a list file.
      if (id != OptionId::kEmitSizes && value.empty()) {
        *error = name + ": the file name is empty";
        return false;
      }
      options->worker_mode = mode;
      options->worker_list = platform::PathFromText(value);
      return true;
    }
    case OptionId::kChangedSince: {
      std::int64_t ns = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ns);
      // from_chars stops at the first character it can't use without calling that an error, so
      // "12x" is caught by comparing end. Empty text and numbers too large for 64 bits set ec, and
      // "-5" parses well and is caught by the sign test.
      if (ec != std::errc() || end != value.data() + value.size() || ns < 0) {
        *error = "--changed-since: a time in nanoseconds, not \"" + value + "\"";
        return false;
      }
      options->changed_since_ns = ns;
      return true;
    }
    case OptionId::kSeed:
      options->seed = ParseSeed(value);
      if (!options->seed) {
        *error = "--seed: 32 hex digits, not \"" + value + "\"";
        return false;
      }
      return true;
    default:
      return std::nullopt;
  }
}

// word: the word the option came from, as typed; name: the option in it.
bool TakeOption(OptionId id, const std::string& word, const std::string& name,
                const std::string& value, CliOptions* options, Given* given, std::string* error) {
  // !taken asks whether the optional is empty, not whether the bool in it is false. A refused
  // value is therefore a settled answer: the later groups aren't asked, and the handler's message
  // isn't replaced by "unknown option".
  Taken taken = CriteriaOption(id, value, options, error);
  if (!taken) taken = SearchOption(id, value, options, error);
  if (!taken) taken = OutputOption(id, value, options, given, error);
  if (!taken) taken = ActionOption(id, value, options, error);
  if (!taken) taken = WorkerPassOption(id, name, value, options, error);
  if (!taken) *error = "unknown option " + word;
  return taken.value_or(false);
}

// getopt_long's tables, made from the option table, so the help and the parser name the same
// options.
struct GetoptTables {
  std::string short_options;
  std::vector<option> long_options;
};

// Built on the first call and kept until the program ends, so the pointers handed to getopt_long
// stay valid.
const GetoptTables& Getopt() {
  static const GetoptTables tables = [] {
    GetoptTables t;
    t.short_options = ":";  // a missing value told apart from an unknown option
    for (const HelpEntry& entry : HelpEntries()) {
      // An entry without a long name adds nothing to the tables, not even its short letter.
      if (entry.long_name == nullptr) continue;
      const bool value = *entry.argument != '\0';
      // getopt_long returns the id for a long option but the letter itself for a short one.
      // ParseCommandLine casts both to OptionId, so an entry with a short letter needs an id equal
      // to that letter, and no id may equal '?', ':' or -1.
      t.long_options.push_back({entry.long_name, value ? required_argument : no_argument, nullptr,
                                static_cast<int>(entry.id)});
      if (entry.short_name != 0) {
        t.short_options += entry.short_name;
        if (value) t.short_options += ':';
      }
    }
    // getopt_long finds the end of the array by this all-zero entry.
    t.long_options.push_back({nullptr, 0, nullptr, 0});
    return t;
  }();
  return tables;
}

// The options that only mean something together, once all are read.
bool SettleOutputAndCache(CliOptions* options, const Given& given, std::string* error) {
  if (given.null) {
    if (given.format) {
      *error = "--null is a format of its own: give it or --format, not both";
      return false;
    }
    options->format = OutputFormat::kNullSeparated;
  }
  if (!options->use_cache && !options->cache_file.empty()) {
    *error = "--cache names the file that --no-cache turns off: give one of them";
    return false;
  }
  return true;
}

#ifdef _WIN32
// Has to run after the plain words have been added to folders, because it rewrites the paths in
// place.
bool SettleForWindows(CliOptions* options, std::string* error) {
  // Either separator may be typed; the paths found are built and printed with "\".
  const auto native = [](engine::PathString& path) {
    std::replace(path.begin(), path.end(), L'/', platform::kPathDelimiter);
  };
  for (auto& folder : options->folders) native(folder);
  for (auto& folder : options->references) native(folder);
  native(options->move_to);
  native(options->output);
  if (options->keep) native(options->keep->folder);
  if (options->action == fileops::ActionKind::kReflink) {
    *error =
        "--reflink: Windows file systems here cannot share data between files; "
        "use --link for a hard link";
    return false;
  }
  return true;
}
#endif

bool CheckFolders(const CliOptions& options, std::string* error) {
  // A reference folder alone is enough, as RowsFor makes a row of it too. Passing this check also
  // means that RowsFor returns at least one row.
  if (options.folders.empty() && options.references.empty()) {
    *error = "no folder to search";
    return false;
  }
  // References aren't looked at again: ActionOption has already refused an empty one.
  for (const auto& folder : options.folders) {
    if (folder.empty()) {
      *error = "a folder name is empty";
      return false;
    }
  }
  return true;
}

bool CheckAction(const CliOptions& options, const Given& given, std::string* error) {
  if (options.action) {
    // Tested before the keep rule, so a wrong format is told first when both are at fault.
    if (options.format == OutputFormat::kJsonLines ||
        options.format == OutputFormat::kNullSeparated) {
      *error = "the files acted on are listed as text, csv or json, not " +
               std::string(given.null ? "--null" : "jsonl");
      return false;
    }
    // Without a rule or a reference nothing says which copy stays.
    if (!options.keep && options.references.empty()) {
      *error = ActionOptionName(*options.action) +
               " needs --keep RULE or --reference DIR to tell which copy of each group stays";
      return false;
    }
    return true;
  }
  // Without an action these options would do nothing, so they are refused rather than ignored; the
  // first one set, in this order, is named.
  for (const auto& [set, what] :
       {std::pair{options.keep.has_value(), "--keep"}, std::pair{options.dry_run, "--dry-run"},
        std::pair{options.yes, "--yes"}}) {
    if (set) {
      *error = std::string(what) +
               " goes with an action: --trash, --delete, --link, --reflink or --move-to DIR";
      return false;
    }
  }
  return true;
}

// Every row is checked here, before any work; the rows differ only by folder.
bool CheckRanges(const CliOptions& options, std::string* error) {
  // front() needs a row, so CheckFolders must have passed before this is called.
  engine::CriteriaRow sample = RowsFor(options).front();
  // Beyond this line a reversed date range is told as such, and whatever else RowProblem finds is
  // worded as a size range; a new kind of problem there needs its own message here.
  if (!engine::RowProblem(sample)) return true;
  // The window searches a reversed range without date limits; on the command line that would
  // silently list files outside the range asked for.
  *error = sample.from_date && sample.to_date && *sample.to_date < *sample.from_date
               ? "--from " + IsoDate(*sample.from_date) + " is later than --to " +
                     IsoDate(*sample.to_date)
               : "--min-size " + fs::SizeLimitText(sample.min_size) +
                     " is larger than --max-size " + fs::SizeLimitText(sample.max_size);
  return false;
}

}  // namespace

std::string UsageText() {
  return UsageText(kThisBuild);
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, CliOptions* options,
                             std::string* error) {
  // getopt_long wants a C argument vector it may reorder; these copies are that.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  // getopt_long skips the first word as the program's name, and args doesn't hold one.
  storage.emplace_back("twinsift-cli");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once storage is complete: a string added later could move the others
  // and leave these dangling.
  for (std::string& arg : storage) argv.push_back(arg.data());
  // The closing null follows the C convention for argv and isn't counted in argc.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());
  const GetoptTables& tables = Getopt();
  Given given;
  optind = 0;  // a fresh scan, also when called again
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv.data(), tables.short_options.c_str(),
                              tables.long_options.data(), nullptr);
    if (c == -1) break;
    // The word the option came from, as given (getopt has moved past it).
    const std::string word =
        optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
    // A long option is named without its value, so a mistyped "--fromat=csv" is reported as
    // "--fromat".
    const std::string name = word.rfind("--", 0) == 0
                                 ? word.substr(0, word.find('='))
                                 : "-" + std::string(1, static_cast<char>(optopt));
    // An option without a value and one with an empty value both arrive as "", which is why the
    // handlers test for empty text themselves.
    const std::string value = optarg != nullptr ? optarg : "";
    if (c == ':') {
      *error = "option " + name + " needs a value";
      return ParseResult::kError;
    }
    if (c == '?') {
      // getopt sets optopt to the option's id when a known long option gets a value it doesn't
      // take, as in "--dry-run=1", and to 0 when it doesn't know the long name.
      if (word.rfind("--", 0) == 0 && word.find('=') != std::string::npos && optopt != 0) {
        *error = "option " + name + " takes no value";
      } else if (word.rfind("--", 0) == 0) {
        *error = "unknown or ambiguous option " + name;
      } else {
        *error = "unknown option -" + std::string(1, static_cast<char>(optopt));
      }
      return ParseResult::kError;
    }
    const auto id = static_cast<OptionId>(c);
    // Help and version return before the checks below, so they work without a folder. An error in
    // an earlier word still comes first.
    if (id == OptionId::kHelp) return ParseResult::kHelp;
    if (id == OptionId::kVersion) return ParseResult::kVersion;
    if (!TakeOption(id, word, name, value, options, &given, error)) return ParseResult::kError;
  }
  if (!SettleOutputAndCache(options, given, error)) return ParseResult::kError;
  // getopt_long has stepped over the options, and what is left from optind on is the folders.
  for (int i = optind; i < argc; ++i) {
    options->folders.push_back(platform::PathFromText(argv[static_cast<std::size_t>(i)]));
  }
#ifdef _WIN32
  if (!SettleForWindows(options, error)) return ParseResult::kError;
#endif
  if (!CheckFolders(*options, error)) return ParseResult::kError;
  // Asked before CheckAction, so that --yes with a pass is told that it doesn't go with the pass,
  // not that it lacks an action.
  if (const std::optional<std::string> problem =
          WorkerModeProblem(*options, given.format || given.null)) {
    *error = *problem;
    return ParseResult::kError;
  }
  if (!CheckAction(*options, given, error) || !CheckRanges(*options, error)) {
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

// Gives one row per folder, the searched folders first and then the references, with the same
// limits and mask in each. Two folders and one reference make three rows, the last with reference
// set.
std::vector<engine::CriteriaRow> RowsFor(const CliOptions& options) {
  std::vector<engine::CriteriaRow> rows;
  std::vector<std::pair<engine::PathString, bool>> folders;
  for (const auto& folder : options.folders) folders.emplace_back(folder, false);
  for (const auto& folder : options.references) folders.emplace_back(folder, true);
  for (const auto& [folder, reference] : folders) {
    engine::CriteriaRow row;
    row.folder = folder;
    row.reference = reference;
    row.sub_folders = options.subfolders;
    row.mask = options.mask;
    row.min_size = options.min_size;
    row.max_size = options.max_size;
    row.from_date = options.from_date;
    row.to_date = options.to_date;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace twinsift::cli
