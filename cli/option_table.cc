/*
 * Holds the text of the command-line help as one ordered table and renders it for a given build. A
 * table entry is either an option, with its names, argument and description, or a free block of
 * text such as a heading or a section on exit codes, marked by OptionId::kNone. Each entry can
 * carry wordings for Linux, for Windows and for a build without the checksum cache; TextFor picks
 * one of them, and UsageText walks the table from top to bottom, lays out the options in two
 * columns and copies the free blocks through. HelpEntries hands out the same table unfiltered.
 * Nothing here changes after start-up, so calls may come in any order.
 */
#include "cli/option_table.h"

#include <algorithm>

namespace twinsift::cli {

namespace {

// Where an option's text begins, after its names.
constexpr std::size_t kTextColumn = 27;

// clang-format off
const HelpEntry kHelp[] = {
    {OptionId::kNone, 0, nullptr, "",
     {R"(Usage: twinsift-cli [OPTION]... FOLDER...
  or:  twinsift-cli [OPTION]... [--keep RULE] [--reference DIR]... ACTION [--dry-run] [--yes]
                    FOLDER...
Search the folders for duplicate files and print the groups found, one line per file; or act
on the copies of each group that the keep rule or the reference folders let go.

Search criteria (the same for every folder):
)"}},
    {OptionId::kNoSubfolders, 'n', "no-subfolders", "",
     {"search each folder alone, not the folders below it"}},
    {OptionId::kMinSize, 0, "min-size", "SIZE",
     {R"(smallest file size: a whole number of bytes, or one with a unit
K, KB, M, MB, G, GB, T or TB in any case (for example 100KB or
"2 mb"; 1 KB = 1024 bytes); 0 means no limit)"}},
    {OptionId::kMaxSize, 0, "max-size", "SIZE",
     {"largest file size, in the same form"}},
    {OptionId::kFrom, 0, "from", "DATE",
     {R"(only files last modified on or after DATE (YYYY-MM-DD), from its
first moment in local time)"}},
    {OptionId::kTo, 0, "to", "DATE",
     {"only files last modified on or before DATE, to its last moment"}},
    {OptionId::kMask, 'm', "mask", "PATTERNS",
     {R"(file-name patterns separated by ";", case-insensitive, with * and ?
(default "*.*": every file))"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(Search options:
)"}},
    {OptionId::kHidden, 'a', "hidden", "",
     {R"(include hidden folders and files (names beginning with "."))",
      "include hidden folders and files (the hidden attribute)"}},
    {OptionId::kNoProtectSystem, 0, "no-protect-system", "",
     {R"(also search the system's own folders (/bin /boot /dev /etc /lib
/lib32 /lib64 /libx32 /proc /run /sbin /sys /usr) and pseudo file
systems such as /proc; they are left out by default)",
      R"(also search the Windows folder, Program Files and ProgramData,
and folders with the system attribute; they are left out by
default)"}},
    {OptionId::kIncludeTrash, 0, "include-trash", "",
     {R"(also search the trash folders ($XDG_DATA_HOME/Trash, by default
~/.local/share/Trash, and .Trash-UID and .Trash/UID at the top
of each file system), which are left out by default; a file in
the trash is never the copy that stays)",
      R"(also search the Recycle Bin ($Recycle.Bin at the root of each
drive), which is left out by default; a file in
the trash is never the copy that stays)"}},
    {OptionId::kByteCompare, 'b', "byte-compare", "",
     {R"(confirm every match by comparing the files byte by byte; without it
files match when their size, CRC-32 and a keyed 128-bit hash of the
whole file (XXH3, with a secret key kept in
$XDG_CONFIG_HOME/twinsift, by default ~/.config/twinsift) agree)",
      R"(confirm every match by comparing the files byte by byte; without it
files match when their size, CRC-32 and a keyed 128-bit hash of the
whole file (XXH3, with a secret key kept in
%APPDATA%\Twinsift) agree)"}},
    {OptionId::kCache, 0, "cache", "FILE",
     {R"(remember checksums in FILE instead of
$XDG_CACHE_HOME/twinsift/hashes.sqlite (~/.cache/twinsift/...);
a file unchanged since it was remembered (same device, inode,
size, modification and change time) is not read again, except to
compare its bytes with --byte-compare; delete the file to forget)",
      nullptr,
      ""}},
    {OptionId::kNoCache, 0, "no-cache", "",
     {"neither use nor keep remembered checksums",
      nullptr,
      "accepted; this build never remembers checksums"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(Actions (one at a time; each file is checked again right before it is acted on: it must be
as the search found it and equal byte for byte to a copy that stays, or it is skipped):
)"}},
    {OptionId::kTrash, 0, "trash", "",
     {"move the copies to the desktop trash",
      "move the copies to the Recycle Bin"}},
    {OptionId::kDelete, 0, "delete", "",
     {"delete the copies for good; asks once when stdin is a terminal"}},
    {OptionId::kLink, 0, "link", "",
     {R"(replace each copy by a hard link to the copy kept (same file
system, same owner and mode; the name stays))",
      R"(replace each copy by a hard link to the copy kept (same volume,
same owner and read-only attribute; the name stays))"}},
    {OptionId::kReflink, 0, "reflink", "",
     {R"(replace each copy by a reflink of the copy kept, sharing its data
(file systems that support it, such as XFS and Btrfs))",
      ""}},
    {OptionId::kMoveTo, 0, "move-to", "DIR",
     {R"(move the copies below DIR, rebuilding each file's whole folder
there (/home/ann/a.jpg goes to DIR/home/ann/a.jpg); a taken name
gets a number ("a (2).jpg"); nothing is ever overwritten)",
      R"(move the copies below DIR, rebuilding each file's folder
there without its drive (C:\Users\ann\a.jpg goes to
DIR\Users\ann\a.jpg); a taken name
gets a number ("a (2).jpg"); nothing is ever overwritten)"}},
    {OptionId::kKeep, 0, "keep", "RULE",
     {R"(the copy of each group that stays:
  first           the first in search order (path order)
  oldest, newest  by last modified time
  shortest-path, longest-path
  in:DIR          the first under DIR (else the first)
  name:PATTERN    the first whose name matches the shell
                  pattern (else the first)
ties go to the first in search order)"}},
    {OptionId::kReference, 0, "reference", "DIR",
     {R"(search DIR too (repeatable); its files always stay, and in a
group that holds one every other copy may go. Groups without one
are decided by --keep, or left alone without it)"}},
    {OptionId::kDryRun, 0, "dry-run", "",
     {"print the plan; change nothing"}},
    {OptionId::kYes, 0, "yes", "",
     {"do not ask before --delete"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  An action needs --keep or --reference: no group ever loses its last copy.

Passes of a search spread over several hosts (run by twinsift-dask on each host; only
sizes, checksums and names leave the host). Each lists the folders again with the criteria
above and writes JSON lines: first the lines named below, then {"type": "not_checked",
"path", "reason"} for each folder or file not checked, and last {"type": "end", "files",
"not_checked"}. A file listed under several names counts once, under its first name.
)"}},
    {OptionId::kEmitSizes, 0, "emit-sizes", "",
     {R"({"type": "size", "size", "count"} for each size of file listed,
after {"type": "criteria", ...}: the criteria as read here, and
{"type": "listed_at", "ns"}: this host's clock as listing began)"}},
    {OptionId::kEmitQuick, 0, "emit-quick", "FILE",
     {R"(for every file whose size is a line of FILE: {"type": "file",
"size", "quick" (CRC-32 of the first and last 8 KiB, 8 hex
digits), "fs", "inode", "links", "mtime_s", "mtime_nsec", "path"}
("path_b64" as in json); "fs" is the file system's id (statfs
f_fsid, and the device's UUID where it has one), null when unknown)",
      R"(for every file whose size is a line of FILE: {"type": "file",
"size", "quick" (CRC-32 of the first and last 8 KiB, 8 hex
digits), "fs", "inode", "links", "mtime_s", "mtime_nsec", "path"}
("path_b64" as in json); "fs" is the volume's serial number
("vol:" and 8 hex digits), null when unknown; "inode" is the
file's index on its volume)"}},
    {OptionId::kChangedSince, 0, "changed-since", "NS",
     {R"(with --emit-quick: a file whose change time is NS (a listed_at)
or later is named as changed since it was listed, not read)"}},
    {OptionId::kEmitHashes, 0, "emit-hashes", "FILE",
     {R"(the same for every file whose size and quick CRC are a line of
FILE ("SIZE CRC"), with "crc32" and "hash" of the whole file)"}},
    {OptionId::kSeed, 0, "seed", "HEX",
     {R"(the key of the hash for --emit-hashes instead of the installed
one: 32 hex digits, the same on every host of one search)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  A quick CRC that an earlier search here remembered (see --cache) is taken without reading
  the file while the file is as it was; whole-file checksums under a seed are always read.
)",
      nullptr,
      ""}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(
Output:
)"}},
    {OptionId::kFormat, 'f', "format", "FORMAT",
     {"text (default), csv, json or jsonl"}},
    {OptionId::kNull, '0', "null", "",
     {R"(only the paths, each followed by a NUL byte, and one more NUL
between groups (for xargs -0))"}},
    {OptionId::kOutput, 'o', "output", "FILE",
     {R"(write the output to FILE instead of standard output: through a
temporary file beside it, renamed over FILE once it is complete,
so FILE is never left half written; /dev/stdout, /dev/fd/N, a
character device or a FIFO is written straight into, a block
device, a folder or a socket is refused)"}},
    {OptionId::kQuiet, 'q', "quiet", "",
     {R"(no progress line and no summary; folders and files that were not
checked are still named on stderr)"}},
    {OptionId::kHelp, 'h', "help", "",
     {"show this help and exit"}},
    {OptionId::kVersion, 0, "version", "",
     {"show the version and exit"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(
Short options combine (-aq is -a -q), and a long option may be cut short where no other
option begins the same way (--hid for --hidden).
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(
Empty files are never grouped. Symbolic links, FIFOs, sockets and devices are skipped, and a
file reached twice (two folders that overlap, or a hard link) is listed once.
)",
      R"(
Empty files are never grouped. Symbolic links and junctions are skipped, and a
file reached twice (two folders that overlap, or a hard link) is listed once.
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(
Output: the duplicate files in group order; the files of a group follow each other.
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  text   group, size in bytes, last modified (YYYY-MM-DD HH:MM:SS, local time, whole seconds),
         path, separated by tabs; a blank line after each group. Paths are written as they
         are, byte for byte.
)",
      R"(  text   group, size in bytes, last modified (YYYY-MM-DD HH:MM:SS, local time, whole seconds),
         path, separated by tabs; a blank line after each group. Paths are written in UTF-8 (WTF-8 for
         a name with an unpaired surrogate).
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  csv    RFC 4180: a header line "group,size,modified,path", then one line per file, ended
         by CR LF. A field holding a comma, a quote, CR or LF is quoted, with quotes doubled;
         paths are otherwise written byte for byte, without escapes.
)",
      R"(  csv    RFC 4180: a header line "group,size,modified,path", then one line per file, ended
         by CR LF. A field holding a comma, a quote, CR or LF is quoted, with quotes doubled;
         paths are otherwise written in UTF-8, without escapes.
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  json   one object: {"format": 1, "program", "created" (local time with its offset),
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
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(In json and jsonl a path that is not valid UTF-8 has U+FFFD for each byte that is not, and
beside it "path_b64" (or "kept_b64", "placed_b64") holds its exact bytes in base64.
)",
      R"(In json and jsonl a path that is not valid UTF-16 has U+FFFD for each unpaired surrogate,
and beside it "path_b64" (or "kept_b64", "placed_b64") holds its WTF-8 bytes in base64.
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(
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
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  2    usage error, found before any work (a bad option or value, --min-size larger than
       --max-size, a date range that ends before it starts, an empty folder name or mask,
       an -o FILE that is a block device, a folder or a socket, a --cache FILE that is not
       a regular file of yours)
)",
      nullptr,
      R"(  2    usage error, found before any work (a bad option or value, --min-size larger than
       --max-size, a date range that ends before it starts, an empty folder name or mask,
       an -o FILE that is a block device, a folder or a socket)
)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(  130  interrupted (Ctrl+C); no output was written, or during an action, the files done
       so far are listed and the rest left alone

)"}},
    {OptionId::kNone, 0, nullptr, "",
     {R"(
Examples:
  twinsift-cli --min-size 100KB --hidden --format csv ~/Pictures /media/backup > dups.csv
  twinsift-cli --format json -o dups.json ~/Pictures /media/backup
  twinsift-cli -0 --min-size 1M ~/Downloads | xargs -0 ls -l
  twinsift-cli --reference ~/Pictures --trash --dry-run /media/backup
  twinsift-cli --keep oldest --link ~/Music
)",
      R"(
Examples:
  twinsift-cli --min-size 100KB --hidden --format csv %USERPROFILE%\Pictures D:\ > dups.csv
  twinsift-cli --format json -o dups.json %USERPROFILE%\Pictures D:\backup
  twinsift-cli --reference %USERPROFILE%\Pictures --trash --dry-run D:\backup
  twinsift-cli --keep oldest --link %USERPROFILE%\Music
)"}},
};
// clang-format on

}  // namespace

// Gives a view of the static table, not a copy, so it stays valid for the life of the program and
// costs nothing to call. The span is not fitted to a build: it still holds entries whose text is
// empty there, such as --reflink on Windows, and a caller that cares has to ask TextFor. It also
// holds the kNone blocks, whose long_name is null, so test the id or the pointer before comparing
// names.
std::span<const HelpEntry> HelpEntries() {
  return kHelp;
}

// Picks the wording by falling through: a null variant means "nothing special for this build, go
// on to the next", while an empty string is a real choice that means "leave this entry out". The
// two must not be swapped in the table. For --cache in a build without the cache, windows is null
// and no_cache is "", so the result is empty and UsageText drops the option. The view points into
// the table's own literals, so nothing is copied.
std::string_view TextFor(const HelpText& text, HelpBuild build) {
  // Windows is asked first, so an entry that had both variants would show its Windows text even in
  // a Windows build without the cache. No entry sets both at present; one that needs to differ in
  // both ways would need a further variant or a change of order here. The null test also matters
  // in itself, because a string_view must not be built from a null pointer.
  if (build.windows && text.windows != nullptr) return text.windows;
  // Reached on Linux, and on Windows for entries without a Windows text, so a Windows build
  // without the cache still gets the shorter account of exit status 2 and the "accepted" wording
  // of --no-cache.
  if (!build.cache && text.no_cache != nullptr) return text.no_cache;
  // The fallback for every entry, returned without a test, so linux_text has to be set even where
  // another variant exists.
  return text.linux_text;
}

// Builds the whole help in one string, in table order: moving an entry in kHelp moves it in the
// output. Options get their names on the left and their description from kTextColumn on; kNone
// blocks are copied as they are.
std::string UsageText(HelpBuild build) {
  std::string out;
  for (const HelpEntry& entry : kHelp) {
    const std::string_view text = TextFor(entry.help, build);
    // Comes before the split between blocks and options, so an empty text removes either kind.
    // Without it, --reflink on Windows would still print its name with nothing beside it.
    if (text.empty()) continue;
    // This branch has to leave the loop body before the names are put together: a block's
    // long_name is a null pointer, and appending that to a string is undefined.
    if (entry.id == OptionId::kNone) {
      // No newline or indent is added, so a block must bring its own line ends. That lets
      // neighbouring entries read as one passage: the exit status list is spread over three
      // entries, so that only the part on status 2 has to differ between builds.
      out += text;
      continue;
    }
    // Both forms are six characters wide, so the long names line up whether or not there is a
    // short one: "  -n, " against six spaces. The test is against the number 0, not the character
    // '0', so --null keeps its "-0". The second form needs its parentheses: with braces, 6 and ' '
    // would be taken as a list of two characters.
    std::string names = entry.short_name != 0
                            ? std::string{' ', ' ', '-', entry.short_name, ',', ' '}
                            : std::string(6, ' ');
    names += "--";
    names += entry.long_name;
    // An option without an argument has "" here, never null, since the first character is read
    // without a check.
    if (*entry.argument != '\0') names += std::string(" ") + entry.argument;
    // Pads to the text column but always leaves at least two spaces after the names. "  -n,
    // --no-subfolders" is 21 long, and 21 + 2 is below 27, so it is filled up to 27. "
    // --no-protect-system" is 25 long and lands on 27 exactly, which makes it the longest that
    // fits. A name one character longer would push its first line to column 28 while the lines
    // below it stayed at 27; raise kTextColumn for such an option.
    names.resize(std::max(names.size() + 2, kTextColumn), ' ');
    out += names;
    // Writes the description line by line, the first right after the names and each later one
    // behind an indent of kTextColumn spaces. The table therefore holds option texts without any
    // indent of their own, apart from what a list such as the one under --keep wants in addition.
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('\n', start);
      // On the last line end is npos, and end - start is still far larger than what is left;
      // substr cuts the length to the end of the text, so the last line needs no case of its own.
      out += text.substr(start, end - start);
      out += '\n';
      // Leaves after the line's newline but before the next indent. An option's text must
      // therefore not end in a newline itself: the loop would go round once more and print a line
      // of 27 spaces.
      if (end == std::string_view::npos) break;
      out.append(kTextColumn, ' ');
      start = end + 1;
    }
  }
  // The help ends in a newline whichever kind of entry comes last, because the loop above ends
  // each option with one and the blocks in the table carry theirs.
  return out;
}

}  // namespace twinsift::cli
