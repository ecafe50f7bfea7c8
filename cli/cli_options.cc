#include "cli/cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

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

std::string IsoDate(const engine::CivilDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string ActionOptionName(fileops::ActionKind action) {
  return action == fileops::ActionKind::kMove ? "--move-to"
                                              : "--" + std::string(fileops::ActionName(action));
}

std::optional<platform::HashKey> ParseSeed(std::string_view text) {
  platform::HashKey key{};
  if (text.size() != 2 * key.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    key[i / 2] = static_cast<unsigned char>(key[i / 2] << 4 | digit);
  }
  return key;
}

// The passes write JSON lines for a driver: nothing of the report, the actions or the byte
// comparison goes with them.
std::optional<std::string> WorkerModeProblem(const CliOptions& options, bool format_given) {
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
  if (format_given || !options.output.empty()) {
    return "the --emit passes write JSON lines to standard output; --format, --null and "
           "--output do not go with them";
  }
  return std::nullopt;
}

// The help of a build for Windows or without the checksum cache: the lines that name Linux's
// folders and files, or options the build lacks, give way to what holds there.
std::string Adapted(std::string text) {
  const auto replace = [&text](std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  if (!TWINSIFT_HASH_CACHE) {
    replace(R"(      --cache FILE         remember checksums in FILE instead of
                           $XDG_CACHE_HOME/twinsift/hashes.sqlite (~/.cache/twinsift/...);
                           a file unchanged since it was remembered (same device, inode,
                           size, modification and change time) is not read again, except to
                           compare its bytes with --byte-compare; delete the file to forget
      --no-cache           neither use nor keep remembered checksums
)",
            R"(      --no-cache           accepted; this build never remembers checksums
)");
    replace(
        R"(  A quick CRC that an earlier search here remembered (see --cache) is taken without reading
  the file while the file is as it was; whole-file checksums under a seed are always read.
)",
        "");
    replace(R"(a folder or a socket, a --cache FILE that is not
       a regular file of yours))",
            "a folder or a socket)");
  }
#ifdef _WIN32
  replace(R"(include hidden folders and files (names beginning with "."))",
          "include hidden folders and files (the hidden attribute)");
  replace(R"(also search the system's own folders (/bin /boot /dev /etc /lib
                           /lib32 /lib64 /libx32 /proc /run /sbin /sys /usr) and pseudo file
                           systems such as /proc; they are left out by default)",
          R"(also search the Windows folder, Program Files and ProgramData,
                           and folders with the system attribute; they are left out by
                           default)");
  replace(R"(also search the trash folders ($XDG_DATA_HOME/Trash, by default
                           ~/.local/share/Trash, and .Trash-UID and .Trash/UID at the top
                           of each file system), which are left out by default)",
          R"(also search the Recycle Bin ($Recycle.Bin at the root of each
                           drive), which is left out by default)");
  replace(R"($XDG_CONFIG_HOME/twinsift, by default ~/.config/twinsift) agree)",
          R"(%APPDATA%\Twinsift) agree)");
  replace(R"("fs" is the file system's id (statfs
                           f_fsid, and the device's UUID where it has one), null when unknown)",
          R"("fs" is the volume's serial number
                           ("vol:" and 8 hex digits), null when unknown; "inode" is the
                           file's index on its volume)");
  replace(R"(Paths are written as they
         are, byte for byte.)",
          "Paths are written in UTF-8 (WTF-8 for\n         a name with an unpaired surrogate).");
  replace("paths are otherwise written byte for byte, without escapes.",
          "paths are otherwise written in UTF-8, without escapes.");
  replace("move the copies to the desktop trash", "move the copies to the Recycle Bin");
  replace(R"((same file
                           system, same owner and mode; the name stays))",
          R"((same volume,
                           same owner and read-only attribute; the name stays))");
  replace(
      R"(      --reflink            replace each copy by a reflink of the copy kept, sharing its data
                           (file systems that support it, such as XFS and Btrfs)
)",
      "");
  replace(R"(rebuilding each file's whole folder
                           there (/home/ann/a.jpg goes to DIR/home/ann/a.jpg);)",
          R"(rebuilding each file's folder
                           there without its drive (C:\Users\ann\a.jpg goes to
                           DIR\Users\ann\a.jpg);)");
  replace("Symbolic links, FIFOs, sockets and devices are skipped",
          "Symbolic links and junctions are skipped");
  replace(
      R"(In json and jsonl a path that is not valid UTF-8 has U+FFFD for each byte that is not, and
beside it "path_b64" (or "kept_b64", "placed_b64") holds its exact bytes in base64.)",
      R"(In json and jsonl a path that is not valid UTF-16 has U+FFFD for each unpaired surrogate,
and beside it "path_b64" (or "kept_b64", "placed_b64") holds its WTF-8 bytes in base64.)");
  const std::size_t examples = text.find("Examples:\n");
  if (examples != std::string::npos) {
    text.replace(examples, std::string::npos, R"(Examples:
  twinsift-cli --min-size 100KB --hidden --format csv %USERPROFILE%\Pictures D:\ > dups.csv
  twinsift-cli --format json -o dups.json %USERPROFILE%\Pictures D:\backup
  twinsift-cli --reference %USERPROFILE%\Pictures --trash --dry-run D:\backup
  twinsift-cli --keep oldest --link %USERPROFILE%\Music
)");
  }
#endif
  return text;
}

}  // namespace

std::string UsageText() {
  return Adapted(R"(Usage: twinsift-cli [OPTION]... FOLDER...
  or:  twinsift-cli [OPTION]... [--keep RULE] [--reference DIR]... ACTION [--dry-run] [--yes]
                    FOLDER...
Search the folders for duplicate files and print the groups found, one line per file; or act
on the copies of each group that the keep rule or the reference folders let go.

Search criteria (the same for every folder):
  -n, --no-subfolders      search each folder alone, not the folders below it
      --min-size SIZE      smallest file size: a whole number of bytes, or one with a unit
                           K, KB, M, MB, G, GB, T or TB in any case (for example 100KB or
                           "2 mb"; 1 KB = 1024 bytes); 0 means no limit
      --max-size SIZE      largest file size, in the same form
      --from DATE          only files last modified on or after DATE (YYYY-MM-DD), from its
                           first moment in local time
      --to DATE            only files last modified on or before DATE, to its last moment
  -m, --mask PATTERNS      file-name patterns separated by ";", case-insensitive, with * and ?
                           (default "*.*": every file)
Search options:
  -a, --hidden             include hidden folders and files (names beginning with ".")
      --no-protect-system  also search the system's own folders (/bin /boot /dev /etc /lib
                           /lib32 /lib64 /libx32 /proc /run /sbin /sys /usr) and pseudo file
                           systems such as /proc; they are left out by default
      --include-trash      also search the trash folders ($XDG_DATA_HOME/Trash, by default
                           ~/.local/share/Trash, and .Trash-UID and .Trash/UID at the top
                           of each file system), which are left out by default; a file in
                           the trash is never the copy that stays
  -b, --byte-compare       confirm every match by comparing the files byte by byte; without it
                           files match when their size, CRC-32 and a keyed 128-bit hash of the
                           whole file (XXH3, with a secret key kept in
                           $XDG_CONFIG_HOME/twinsift, by default ~/.config/twinsift) agree
      --cache FILE         remember checksums in FILE instead of
                           $XDG_CACHE_HOME/twinsift/hashes.sqlite (~/.cache/twinsift/...);
                           a file unchanged since it was remembered (same device, inode,
                           size, modification and change time) is not read again, except to
                           compare its bytes with --byte-compare; delete the file to forget
      --no-cache           neither use nor keep remembered checksums
Actions (one at a time; each file is checked again right before it is acted on: it must be
as the search found it and equal byte for byte to a copy that stays, or it is skipped):
      --trash              move the copies to the desktop trash
      --delete             delete the copies for good; asks once when stdin is a terminal
      --link               replace each copy by a hard link to the copy kept (same file
                           system, same owner and mode; the name stays)
      --reflink            replace each copy by a reflink of the copy kept, sharing its data
                           (file systems that support it, such as XFS and Btrfs)
      --move-to DIR        move the copies below DIR, rebuilding each file's whole folder
                           there (/home/ann/a.jpg goes to DIR/home/ann/a.jpg); a taken name
                           gets a number ("a (2).jpg"); nothing is ever overwritten
      --keep RULE          the copy of each group that stays:
                             first           the first in search order (path order)
                             oldest, newest  by last modified time
                             shortest-path, longest-path
                             in:DIR          the first under DIR (else the first)
                             name:PATTERN    the first whose name matches the shell
                                             pattern (else the first)
                           ties go to the first in search order
      --reference DIR      search DIR too (repeatable); its files always stay, and in a
                           group that holds one every other copy may go. Groups without one
                           are decided by --keep, or left alone without it
      --dry-run            print the plan; change nothing
      --yes                do not ask before --delete
  An action needs --keep or --reference: no group ever loses its last copy.

Passes of a search spread over several hosts (run by twinsift-dask on each host; only
sizes, checksums and names leave the host). Each lists the folders again with the criteria
above and writes JSON lines: first the lines named below, then {"type": "not_checked",
"path", "reason"} for each folder or file not checked, and last {"type": "end", "files",
"not_checked"}. A file listed under several names counts once, under its first name.
      --emit-sizes         {"type": "size", "size", "count"} for each size of file listed,
                           after {"type": "criteria", ...}: the criteria as read here, and
                           {"type": "listed_at", "ns"}: this host's clock as listing began
      --emit-quick FILE    for every file whose size is a line of FILE: {"type": "file",
                           "size", "quick" (CRC-32 of the first and last 8 KiB, 8 hex
                           digits), "fs", "inode", "links", "mtime_s", "mtime_nsec", "path"}
                           ("path_b64" as in json); "fs" is the file system's id (statfs
                           f_fsid, and the device's UUID where it has one), null when unknown
      --changed-since NS   with --emit-quick: a file whose change time is NS (a listed_at)
                           or later is named as changed since it was listed, not read
      --emit-hashes FILE   the same for every file whose size and quick CRC are a line of
                           FILE ("SIZE CRC"), with "crc32" and "hash" of the whole file
      --seed HEX           the key of the hash for --emit-hashes instead of the installed
                           one: 32 hex digits, the same on every host of one search
  A quick CRC that an earlier search here remembered (see --cache) is taken without reading
  the file while the file is as it was; whole-file checksums under a seed are always read.

Output:
  -f, --format FORMAT      text (default), csv, json or jsonl
  -0, --null               only the paths, each followed by a NUL byte, and one more NUL
                           between groups (for xargs -0)
  -o, --output FILE        write the output to FILE instead of standard output: through a
                           temporary file beside it, renamed over FILE once it is complete,
                           so FILE is never left half written; /dev/stdout, /dev/fd/N, a
                           character device or a FIFO is written straight into, a block
                           device, a folder or a socket is refused
  -q, --quiet              no progress line and no summary; folders and files that were not
                           checked are still named on stderr
  -h, --help               show this help and exit
      --version            show the version and exit

Short options combine (-aq is -a -q), and a long option may be cut short where no other
option begins the same way (--hid for --hidden).

Empty files are never grouped. Symbolic links, FIFOs, sockets and devices are skipped, and a
file reached twice (two folders that overlap, or a hard link) is listed once.

Output: the duplicate files in group order; the files of a group follow each other.
  text   group, size in bytes, last modified (YYYY-MM-DD HH:MM:SS, local time, whole seconds),
         path, separated by tabs; a blank line after each group. Paths are written as they
         are, byte for byte.
  csv    RFC 4180: a header line "group,size,modified,path", then one line per file, ended
         by CR LF. A field holding a comma, a quote, CR or LF is quoted, with quotes doubled;
         paths are otherwise written byte for byte, without escapes.
  json   one object: {"format": 1, "program", "created" (local time with its offset),
         "folders": [{"path", "subfolders", "min_size", "max_size", "from", "to",
         "reference"}], "options": {"hidden", "protect_system", "byte_compare", "mask"},
         "groups": [{"group", "size", "crc32" (8 hex digits), "hash" (the 128-bit content
         hash, 32 hex digits; comparable only on this installation, its key is the
         installation's), "files": [{"path", "modified", "mtime_ns", "inode", "links"}]}],
         "not_checked": [{"path", "reason"}], "summary": {"groups", "files", "extra_files",
         "extra_bytes", "not_checked"}}. "max_size", "from" and "to" are null without a
         limit, "min_size" is 0.
  jsonl  one object per line: {"type": "file", "group", "size", "path", "modified"} for each
         file, {"type": "not_checked", "path", "reason"} for each folder or file not checked,
         and last {"type": "summary", ...} with the counts of "summary" above.
  -0     the paths alone, each followed by NUL, one more NUL between two groups.
In json and jsonl a path that is not valid UTF-8 has U+FFFD for each byte that is not, and
beside it "path_b64" (or "kept_b64", "placed_b64") holds its exact bytes in base64.

With an action, the output is one record per file acted on (in a dry run, planned):
  text   ACTION, path, path of the copy kept, separated by tabs; the summary goes to stderr
  csv    a header "action,path,kept,done,reason", then one line per file planned
  json   {"actions": [{"action", "path", "kept", "done", "reason"}], "summary": {"dry_run",
         "done", "bytes", "skipped", "text"}}; a moved file also has "placed"
  csv and json write paths as above; jsonl and -0 do not go with an action.
Every file planned but not acted on is named on stderr with the reason.

Every folder or file that could not be checked (missing, not a folder, unreadable, inside a
protected system folder, a trash folder left out, or changed while it was read) is named on
stderr with the reason, as "twinsift-cli: PATH: REASON".

Exit status:
  0    everything asked was done; every file the criteria admit was checked
  1    done, but something was not checked or not acted on (a folder or file, named on
       stderr); also when the output could not be written (a full disk, a closed pipe,
       a folder for -o that is missing or not writable: the file there stays as it was)
  2    usage error, found before any work (a bad option or value, --min-size larger than
       --max-size, a date range that ends before it starts, an empty folder name or mask,
       an -o FILE that is a block device, a folder or a socket, a --cache FILE that is not
       a regular file of yours)
  130  interrupted (Ctrl+C); no output was written, or during an action, the files done
       so far are listed and the rest left alone


Examples:
  twinsift-cli --min-size 100KB --hidden --format csv ~/Pictures /media/backup > dups.csv
  twinsift-cli --format json -o dups.json ~/Pictures /media/backup
  twinsift-cli -0 --min-size 1M ~/Downloads | xargs -0 ls -l
  twinsift-cli --reference ~/Pictures --trash --dry-run /media/backup
  twinsift-cli --keep oldest --link ~/Music
)");
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, CliOptions* options,
                             std::string* error) {
  enum LongOnly : int {
    kMinSize = 256,
    kMaxSize,
    kFrom,
    kTo,
    kNoProtectSystem,
    kIncludeTrash,
    kVersion,
    kKeep,
    kReference,
    kTrash,
    kDelete,
    kLink,
    kReflink,
    kMoveTo,
    kDryRun,
    kYes,
    kCache,
    kNoCache,
    kEmitSizes,
    kEmitQuick,
    kEmitHashes,
    kSeed,
    kChangedSince,
  };
  bool format_given = false, null_given = false;
  static const option kLongOptions[] = {
      {"no-subfolders", no_argument, nullptr, 'n'},
      {"min-size", required_argument, nullptr, kMinSize},
      {"max-size", required_argument, nullptr, kMaxSize},
      {"from", required_argument, nullptr, kFrom},
      {"to", required_argument, nullptr, kTo},
      {"mask", required_argument, nullptr, 'm'},
      {"hidden", no_argument, nullptr, 'a'},
      {"no-protect-system", no_argument, nullptr, kNoProtectSystem},
      {"include-trash", no_argument, nullptr, kIncludeTrash},
      {"byte-compare", no_argument, nullptr, 'b'},
      {"format", required_argument, nullptr, 'f'},
      {"null", no_argument, nullptr, '0'},
      {"output", required_argument, nullptr, 'o'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {"keep", required_argument, nullptr, kKeep},
      {"reference", required_argument, nullptr, kReference},
      {"trash", no_argument, nullptr, kTrash},
      {"delete", no_argument, nullptr, kDelete},
      {"link", no_argument, nullptr, kLink},
      {"reflink", no_argument, nullptr, kReflink},
      {"move-to", required_argument, nullptr, kMoveTo},
      {"dry-run", no_argument, nullptr, kDryRun},
      {"yes", no_argument, nullptr, kYes},
      {"cache", required_argument, nullptr, kCache},
      {"no-cache", no_argument, nullptr, kNoCache},
      {"emit-sizes", no_argument, nullptr, kEmitSizes},
      {"emit-quick", required_argument, nullptr, kEmitQuick},
      {"emit-hashes", required_argument, nullptr, kEmitHashes},
      {"seed", required_argument, nullptr, kSeed},
      {"changed-since", required_argument, nullptr, kChangedSince},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long wants a C argument vector it may reorder; these copies are that.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.emplace_back("twinsift-cli");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());
  optind = 0;  // a fresh scan, also when called again
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv.data(), ":nm:abf:0o:qh", kLongOptions, nullptr);
    if (c == -1) break;
    // The word the option came from, as given (getopt has moved past it).
    const std::string given =
        optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
    const std::string name = given.rfind("--", 0) == 0 ? given.substr(0, given.find('='))
                                                       : "-" + std::string(1, static_cast<char>(optopt));
    const std::string value = optarg != nullptr ? optarg : "";
    switch (c) {
      case ':':
        *error = "option " + name + " needs a value";
        return ParseResult::kError;
      case '?':
        if (given.rfind("--", 0) == 0 && given.find('=') != std::string::npos && optopt != 0) {
          *error = "option " + name + " takes no value";
        } else if (given.rfind("--", 0) == 0) {
          *error = "unknown or ambiguous option " + name;
        } else {
          *error = "unknown option -" + std::string(1, static_cast<char>(optopt));
        }
        return ParseResult::kError;
      case 'h':
        return ParseResult::kHelp;
      case kVersion:
        return ParseResult::kVersion;
      case 'n':
        options->subfolders = false;
        break;
      case 'a':
        options->run.IncludeHidden = true;
        break;
      case kNoProtectSystem:
        options->run.ProtectSystem = false;
        break;
      case kIncludeTrash:
        options->run.IncludeTrash = true;
        break;
      case 'b':
        options->run.ByteCompare = true;
        break;
      case kCache:
        if (!TWINSIFT_HASH_CACHE) {
          *error = "--cache: this build does not remember checksums";
          return ParseResult::kError;
        }
        options->cache_file = platform::PathFromText(value);
        if (options->cache_file.empty()) {
          *error = "--cache: the file name is empty";
          return ParseResult::kError;
        }
        break;
      case kNoCache:
        options->use_cache = false;
        break;
      case 'q':
        options->quiet = true;
        break;
      case kMinSize:
      case kMaxSize:
        if (!SizeOption(value, c == kMinSize ? &options->min_size : &options->max_size, error)) {
          *error = (c == kMinSize ? "--min-size: " : "--max-size: ") + *error;
          return ParseResult::kError;
        }
        break;
      case kFrom:
      case kTo:
        (c == kFrom ? options->from_date : options->to_date) = engine::ParseIsoDate(value);
        if (!(c == kFrom ? options->from_date : options->to_date)) {
          *error = std::string(c == kFrom ? "--from" : "--to") +
                   ": not a date of the form YYYY-MM-DD: \"" + value + "\"";
          return ParseResult::kError;
        }
        break;
      case 'm':
        options->mask = value;
        if (!HasPattern(options->mask)) {
          *error = value.empty() ? "--mask: the pattern list is empty"
                                 : "--mask: \"" + value + "\" holds no pattern";
          return ParseResult::kError;
        }
        break;
      case 'f':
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
          return ParseResult::kError;
        }
        format_given = true;
        break;
      case '0':
        null_given = true;
        break;
      case 'o':
        if (value.empty()) {
          *error = "--output: the file name is empty";
          return ParseResult::kError;
        }
        options->output = platform::PathFromText(value);
        break;
      case kKeep:
        options->keep = fileops::ParseKeepRule(value);
        if (!options->keep) {
          *error =
              "--keep: choose first, oldest, newest, shortest-path, longest-path, in:DIR or "
              "name:PATTERN, not \"" +
              value + "\"";
          return ParseResult::kError;
        }
        break;
      case kReference:
        if (value.empty()) {
          *error = "--reference: the folder name is empty";
          return ParseResult::kError;
        }
        options->references.push_back(platform::PathFromText(value));
        break;
      case kTrash:
      case kDelete:
      case kLink:
      case kReflink:
      case kMoveTo: {
        static const std::map<int, fileops::ActionKind> kActions = {
            {kTrash, fileops::ActionKind::kTrash},   {kDelete, fileops::ActionKind::kDelete},
            {kLink, fileops::ActionKind::kLink},     {kReflink, fileops::ActionKind::kReflink},
            {kMoveTo, fileops::ActionKind::kMove},
        };
        const fileops::ActionKind action = kActions.at(c);
        if (action == fileops::ActionKind::kMove) {
          if (value.empty()) {
            *error = "--move-to: the folder name is empty";
            return ParseResult::kError;
          }
          options->move_to = platform::PathFromText(value);
        }
        if (options->action && *options->action != action) {
          *error = "choose one action, not both " + ActionOptionName(*options->action) + " and " +
                   ActionOptionName(action);
          return ParseResult::kError;
        }
        options->action = action;
        break;
      }
      case kDryRun:
        options->dry_run = true;
        break;
      case kEmitSizes:
      case kEmitQuick:
      case kEmitHashes: {
        const WorkerMode mode = c == kEmitSizes   ? WorkerMode::kSizes
                                : c == kEmitQuick ? WorkerMode::kQuick
                                                  : WorkerMode::kHashes;
        if (options->worker_mode != WorkerMode::kNone && options->worker_mode != mode) {
          *error = "choose one of --emit-sizes, --emit-quick and --emit-hashes";
          return ParseResult::kError;
        }
        if (c != kEmitSizes && value.empty()) {
          *error = name + ": the file name is empty";
          return ParseResult::kError;
        }
        options->worker_mode = mode;
        options->worker_list = platform::PathFromText(value);
        break;
      }
      case kChangedSince: {
        std::int64_t ns = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ns);
        if (ec != std::errc() || end != value.data() + value.size() || ns < 0) {
          *error = "--changed-since: a time in nanoseconds, not \"" + value + "\"";
          return ParseResult::kError;
        }
        options->changed_since_ns = ns;
        break;
      }
      case kSeed:
        options->seed = ParseSeed(value);
        if (!options->seed) {
          *error = "--seed: 32 hex digits, not \"" + value + "\"";
          return ParseResult::kError;
        }
        break;
      case kYes:
        options->yes = true;
        break;
      default:
        *error = "unknown option " + given;
        return ParseResult::kError;
    }
  }
  if (null_given) {
    if (format_given) {
      *error = "--null is a format of its own: give it or --format, not both";
      return ParseResult::kError;
    }
    options->format = OutputFormat::kNullSeparated;
  }
  if (!options->use_cache && !options->cache_file.empty()) {
    *error = "--cache names the file that --no-cache turns off: give one of them";
    return ParseResult::kError;
  }
  for (int i = optind; i < argc; ++i) {
    options->folders.push_back(platform::PathFromText(argv[static_cast<std::size_t>(i)]));
  }
#ifdef _WIN32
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
    return ParseResult::kError;
  }
#endif
  if (options->folders.empty() && options->references.empty()) {
    *error = "no folder to search";
    return ParseResult::kError;
  }
  for (const auto& folder : options->folders) {
    if (folder.empty()) {
      *error = "a folder name is empty";
      return ParseResult::kError;
    }
  }
  if (const std::optional<std::string> problem =
          WorkerModeProblem(*options, format_given || null_given)) {
    *error = *problem;
    return ParseResult::kError;
  }
  if (options->action) {
    if (options->format == OutputFormat::kJsonLines ||
        options->format == OutputFormat::kNullSeparated) {
      *error = "the files acted on are listed as text, csv or json, not " +
               std::string(null_given ? "--null" : "jsonl");
      return ParseResult::kError;
    }
    // Without a rule or a reference nothing says which copy stays.
    if (!options->keep && options->references.empty()) {
      *error = ActionOptionName(*options->action) +
               " needs --keep RULE or --reference DIR to tell which copy of each group stays";
      return ParseResult::kError;
    }
  } else {
    for (const auto& [given, what] :
         {std::pair{options->keep.has_value(), "--keep"}, std::pair{options->dry_run, "--dry-run"},
          std::pair{options->yes, "--yes"}}) {
      if (given) {
        *error = std::string(what) +
                 " goes with an action: --trash, --delete, --link, --reflink or --move-to DIR";
        return ParseResult::kError;
      }
    }
  }
  // Every row is checked here, before any work; the rows differ only by folder.
  engine::CriteriaRow sample = RowsFor(*options).front();
  if (const std::optional<std::string> problem = engine::RowProblem(sample)) {
    // The window searches a reversed range without date limits; on the command line that would
    // silently list files outside the range asked for.
    *error = sample.from_date && sample.to_date && *sample.to_date < *sample.from_date
                 ? "--from " + IsoDate(*sample.from_date) + " is later than --to " +
                       IsoDate(*sample.to_date)
                 : "--min-size " + fs::SizeLimitText(sample.min_size) +
                       " is larger than --max-size " + fs::SizeLimitText(sample.max_size);
    return ParseResult::kError;
  }
  return ParseResult::kRun;
}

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
