/*
 * Runs argument lists through ParseCommandLine and compares the options it fills in, or the error
 * text it leaves, with tables of expected values. Lines that must be accepted for a later step go
 * through Parsed, whose result RowsFor turns into criteria rows, one per folder. The date tests
 * follow those rows further, through engine::LimitsOf and engine::PassesFileTest, to see whether a
 * made-up file would be let in. Each parse starts from a fresh CliOptions and error string, so the
 * order of table rows does not matter; the time zone held by the RowDates fixture is the one
 * setting outside the arguments.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/scanner.h"
#include "fs/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "temp_tree.h"

namespace twinsift::cli {
namespace {

using Bytes = std::optional<std::int64_t>;
using Date = std::optional<engine::CivilDate>;
// Each unit is 1024 times the one before, held in 64 bits because the tables go past 32:
// 2147483648KB is 2^31 * 2^10 = 2^41 bytes, written below as kGB << 11.
constexpr std::int64_t kKB = 1024, kMB = kKB << 10, kGB = kMB << 10;

TEST(ParseCommandLine, AcceptedLines) {
  // The defaults are what a line of folders alone must give, so a row names just what its
  // arguments change. The row with "--format csv -f text" therefore expects kText and checks that
  // the later option wins. The rows use designated initializers, which C++ requires in the order
  // of declaration: moving a field here breaks rows that name it.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> folders;
    // No limit is nullopt, not 0. After "--min-size 5KB --min-size 0" the expected value is
    // nullopt again, so a typed zero has to clear a limit given earlier.
    Bytes min_size = std::nullopt, max_size = std::nullopt;
    Date from = std::nullopt, to = std::nullopt;
    std::string mask = "*.*";
    OutputFormat format = OutputFormat::kText;
    bool subfolders = true, hidden = false, protect = true, byte_compare = false, quiet = false;
    std::string output{};
    bool trash = false;
  };
  // The size rows sit on both sides of the 32-bit edge: 2147483647KB is the largest signed 32-bit
  // number times 1024, or 2199023254528 bytes, and 2147483648KB is one step more.
  const Case cases[] = {
      {.args = {"/a"}, .folders = {"/a"}},
      {.args = {"/a", "/b", "rel/c"}, .folders = {"/a", "/b", "rel/c"}},
      {.args = {"--min-size", "100KB", "/a"}, .folders = {"/a"}, .min_size = 100 * kKB},
      {.args = {"--max-size", "2 mb", "/a"}, .folders = {"/a"}, .max_size = 2 * kMB},
      {.args = {"--min-size=3Gb", "--max-size=7gB", "/a"},
       .folders = {"/a"},
       .min_size = 3 * kGB,
       .max_size = 7 * kGB},
      {.args = {"--max-size", "2147483647KB", "/a"},
       .folders = {"/a"},
       .max_size = 2147483647 * kKB},
      {.args = {"--min-size", "007kb", "/a"}, .folders = {"/a"}, .min_size = 7 * kKB},
      // No unit is bytes; a unit may be one letter; terabytes too, past 32 bits of number.
      {.args = {"--min-size", "100", "--max-size=3m", "/a"},
       .folders = {"/a"},
       .min_size = 100,
       .max_size = 3 * kMB},
      {.args = {"--max-size", "10TB", "/a"}, .folders = {"/a"}, .max_size = 10 * (kGB << 10)},
      {.args = {"--max-size", "2147483648KB", "/a"}, .folders = {"/a"}, .max_size = kGB << 11},
      // A zero limit is no limit, with or without a unit.
      {.args = {"--min-size", "5KB", "--min-size", "0", "/a"}, .folders = {"/a"}},
      {.args = {"--max-size=0MB", "/a"}, .folders = {"/a"}},
      // 0 on either side means no limit and never conflicts; equal limits are one size.
      {.args = {"--min-size", "5MB", "--max-size", "0", "/a"},
       .folders = {"/a"},
       .min_size = 5 * kMB},
      {.args = {"--min-size", "1MB", "--max-size", "1024KB", "/a"},
       .folders = {"/a"},
       .min_size = kMB,
       .max_size = kMB},
      {.args = {"--from", "2024-02-29", "--to=2024-03-01", "/a"},
       .folders = {"/a"},
       .from = engine::CivilDate{2024, 2, 29},
       .to = engine::CivilDate{2024, 3, 1}},
      {.args = {"-m", "*.jpg;*.PNG", "/a"}, .folders = {"/a"}, .mask = "*.jpg;*.PNG"},
      {.args = {"--mask=a=b*", "/a"}, .folders = {"/a"}, .mask = "a=b*"},
      // A value may itself begin with a dash.
      {.args = {"--mask", "-x*", "/a"}, .folders = {"/a"}, .mask = "-x*"},
      // Empty patterns beside a real one are no harm.
      {.args = {"-m", ";; *.jpg;", "/a"}, .folders = {"/a"}, .mask = ";; *.jpg;"},
      {.args = {"--include-trash", "-a", "/a"}, .folders = {"/a"}, .hidden = true, .trash = true},
      {.args = {"-f", "json", "/a"}, .folders = {"/a"}, .format = OutputFormat::kJson},
      {.args = {"--format=csv", "/a"}, .folders = {"/a"}, .format = OutputFormat::kCsv},
      {.args = {"--format", "csv", "-f", "text", "/a"}, .folders = {"/a"}},
      {.args = {"-f", "jsonl", "/a"}, .folders = {"/a"}, .format = OutputFormat::kJsonLines},
      {.args = {"-0", "/a"}, .folders = {"/a"}, .format = OutputFormat::kNullSeparated},
      {.args = {"--null", "-q0", "/a"},
       .folders = {"/a"},
       .format = OutputFormat::kNullSeparated,
       .quiet = true},
      {.args = {"-o", "out.json", "--format=json", "/a"},
       .folders = {"/a"},
       .format = OutputFormat::kJson,
       .output = "out.json"},
      {.args = {"--output=/x/o", "--keep", "first", "--trash", "-f", "csv", "/a"},
       .folders = {"/a"},
       .format = OutputFormat::kCsv,
       .output = "/x/o"},
      {.args = {"-n", "-a", "-b", "-q", "/a"},
       .folders = {"/a"},
       .subfolders = false,
       .hidden = true,
       .byte_compare = true,
       .quiet = true},
      {.args = {"/a", "--no-subfolders", "--hidden", "--byte-compare", "--quiet",
                "--no-protect-system", "/b"},
       .folders = {"/a", "/b"},
       .subfolders = false,
       .hidden = true,
       .protect = false,
       .byte_compare = true,
       .quiet = true},
      // After "--" everything is a folder, even "--" itself and names that look like options.
      {.args = {"-a", "--", "-n", "--hidden", "--"},
       .folders = {"-n", "--hidden", "--"},
       .hidden = true},
      {.args = {"-"}, .folders = {"-"}},
      // Short options combine, and long ones may be cut short where that is unambiguous.
      {.args = {"-aqb", "/a"},
       .folders = {"/a"},
       .hidden = true,
       .byte_compare = true,
       .quiet = true},
      {.args = {"-nmx.txt", "/a"}, .folders = {"/a"}, .mask = "x.txt", .subfolders = false},
      {.args = {"--hid", "--no-s", "--form=csv", "/a"},
       .folders = {"/a"},
       .format = OutputFormat::kCsv,
       .subfolders = false,
       .hidden = true},
  };
  for (const Case& c : cases) {
    // The joined arguments appear with each failure of this round, which otherwise would point at
    // the same source line whichever row was being tested.
    std::string line;
    for (const auto& a : c.args) line += a + ' ';
    SCOPED_TRACE(line);
    CliOptions options;
    std::string error;
    // A refused line leaves no options worth comparing, so ASSERT ends the whole test here, later
    // rows included. The EXPECTs below carry on after a mismatch and show each wrong field of a
    // row in one run.
    ASSERT_EQ(ParseCommandLine(c.args, &options, &error), ParseResult::kRun) << error;
    // Paths come out with the system's separator, whichever was typed.
    const auto native = [](const std::string& text) {
      // With a backslash as delimiter "/a" becomes "\a"; where the delimiter is already a slash
      // the replacement changes nothing. The slash is written as a PathChar because std::replace
      // needs the old and the new value to have one type.
      engine::PathString path = platform::PathFromText(text);
      std::replace(path.begin(), path.end(), platform::PathChar{'/'}, platform::kPathDelimiter);
      return path;
    };
    std::vector<engine::PathString> folders;
    for (const std::string& f : c.folders) folders.push_back(native(f));
    // Vector equality also compares order, so folders must come out in the order they were typed.
    EXPECT_EQ(options.folders, folders);
    EXPECT_EQ(options.min_size, c.min_size);
    EXPECT_EQ(options.max_size, c.max_size);
    EXPECT_EQ(options.from_date, c.from);
    EXPECT_EQ(options.to_date, c.to);
    EXPECT_EQ(options.mask, c.mask);
    EXPECT_EQ(options.format, c.format);
    EXPECT_EQ(options.subfolders, c.subfolders);
    EXPECT_EQ(options.run.IncludeHidden, c.hidden);
    EXPECT_EQ(options.run.ProtectSystem, c.protect);
    EXPECT_EQ(options.run.ByteCompare, c.byte_compare);
    EXPECT_EQ(options.run.IncludeTrash, c.trash);
    EXPECT_EQ(options.quiet, c.quiet);
    // The expected output file gets the same separator treatment as the folders. An empty string
    // in the table stands for a line without -o.
    EXPECT_EQ(options.output, native(c.output));
  }
}

TEST(ParseCommandLine, RejectedLines) {
  struct Case {
    std::vector<std::string> args;
    // A fragment is enough, so the wording of a message may change as long as it still names the
    // option or value at fault. For "-az" it must name -z, the unknown letter, though -a before it
    // is accepted.
    const char* error_part;  // the message must name what was wrong
  };
  // 8388608TB is 2^23 * 2^40 = 2^63 bytes, one more than a signed 64-bit number holds, so the size
  // must be refused and not wrap round. 1025KB against 1MB is a conflict by a single kilobyte,
  // which shows that limits are compared in bytes, not by number or unit. The three malformed
  // seeds are too short, of the right 32 characters but with a "g", and too long by two digits.
  const Case cases[] = {
      {{"--bogus", "/a"}, "--bogus"},
      {{"-z", "/a"}, "-z"},
      {{"-az", "/a"}, "-z"},
      {{"--no", "/a"}, "--no"},  // could be --no-subfolders or --no-protect-system
      {{"--min-size", "100B", "/a"}, "100B"},
      {{"--min-size", "KB", "/a"}, "KB"},
      {{"--max-size", "1.5MB", "/a"}, "1.5MB"},
      {{"--max-size", "-5KB", "/a"}, "-5KB"},
      {{"--min-size", "8388608TB", "/a"}, "8388608TB"},
      {{"--min-size", "99999999999GB", "/a"}, "99999999999GB"},
      {{"--min-size", "10PB", "/a"}, "10PB"},
      // Read by the one size reader the window uses too, which once read these otherwise.
      {{"--min-size", "5XB", "/a"}, "5XB"},
      {{"--min-size", "1 2KB", "/a"}, "1 2KB"},
      {{"--min-size=+5KB", "/a"}, "+5KB"},
      {{"--min-size=", "/a"}, "--min-size"},
      {{"--from", "2023-02-29", "/a"}, "2023-02-29"},
      {{"--to", "2024-13-01", "/a"}, "2024-13-01"},
      {{"--to=2024-1-1", "/a"}, "2024-1-1"},
      {{"/a", "--min-size"}, "--min-size"},
      {{"/a", "--from"}, "--from"},
      {{"/a", "-m"}, "-m"},
      {{"/a", "--format"}, "--format"},
      {{"--mask=", "/a"}, "--mask"},
      // Patterns that are all empty would let no file in, as an empty list would.
      {{"-m", ";;;", "/a"}, "\";;;\" holds no pattern"},
      {{"--mask= ; ;", "/a"}, "--mask"},
      {{"--include-trash=yes", "/a"}, "--include-trash"},
      {{"--format", "xml", "/a"}, "xml"},
      {{"-f", "JSON", "/a"}, "JSON"},
      {{"-0", "-f", "text", "/a"}, "--null"},
      {{"-f", "json", "--null", "/a"}, "--null"},
      {{"--format", "jsonl", "--keep", "first", "--trash", "/a"}, "jsonl"},
      {{"-0", "--reference", "/r", "--link", "/a"}, "--null"},
      {{"-o", "", "/a"}, "--output"},
      {{"/a", "-o"}, "-o"},
      {{}, "folder"},
      {{"-a", "-q"}, "folder"},
      {{
           "--",
       },
       "folder"},
      {{"--hidden=yes", "/a"}, "--hidden"},
      {{"--quiet=", "/a"}, "--quiet"},
      {{"--byte-compare=1", "/a"}, "--byte-compare"},
      {{"--no-subfolders=no", "/a"}, "--no-subfolders"},
      {{"--min-size", "2MB", "--max-size", "1MB", "/a"}, "--min-size 2MB"},
      {{"--min-size", "1025KB", "--max-size", "1MB", "/a"}, "--max-size 1MB"},
      {{"--from", "2024-05-02", "--to", "2024-05-01", "/a"}, "--from 2024-05-02"},
      {{"/a", ""}, "empty"},
      {{"--", ""}, "empty"},
      // The passes of a search over several hosts.
      {{"--emit-hashes", "pairs", "/a"}, "--seed"},
      {{"--emit-quick", "sizes", "--seed", "00112233445566778899aabbccddeeff", "/a"}, "--seed"},
      {{"--seed", "00112233445566778899aabbccddeeff", "/a"}, "--emit-hashes"},
      {{"--emit-hashes", "p", "--seed", "0011", "/a"}, "0011"},
      {{"--emit-hashes", "p", "--seed", "00112233445566778899aabbccddeefg", "/a"}, "eefg"},
      {{"--emit-hashes", "p", "--seed", "00112233445566778899aabbccddeeff00", "/a"}, "ff00"},
      {{"--emit-sizes", "--emit-quick", "s", "/a"}, "--emit-sizes"},
      {{"--emit-quick=", "/a"}, "--emit-quick"},
      {{"--emit-sizes", "-b", "/a"}, "--byte-compare"},
      {{"--emit-sizes", "-f", "json", "/a"}, "--format"},
      {{"--emit-sizes", "-0", "/a"}, "--null"},
      {{"--emit-sizes", "-o", "x", "/a"}, "--output"},
      {{"--emit-sizes", "--keep", "first", "--trash", "/a"}, "actions"},
      {{"--emit-sizes", "--reference", "/r", "/a"}, "--reference"},
      {{"--emit-sizes"}, "folder"},
      {{"--emit-sizes", "--changed-since", "5", "/a"}, "--emit-quick"},
      {{"--changed-since", "5", "/a"}, "--emit-quick"},
      {{"--emit-quick", "s", "--changed-since", "5x", "/a"}, "5x"},
      {{"--emit-quick", "s", "--changed-since", "-1", "/a"}, "-1"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + ' ';
    SCOPED_TRACE(line);
    CliOptions options;
    std::string error;
    // EXPECT lets the remaining rows run after a failure, and the message is still checked when
    // the result was wrong.
    EXPECT_EQ(ParseCommandLine(c.args, &options, &error), ParseResult::kError);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << "error: " << error;
  }
}

// Help wins over faults later on the line: "-a --help --bogus" gives kHelp, although --bogus is
// unknown and no folder is named.
TEST(ParseCommandLine, HelpAndVersionNeedNoFolder) {
  struct Case {
    std::vector<std::string> args;
    ParseResult result;
  };
  const Case cases[] = {
      {{"--help"}, ParseResult::kHelp},
      {{"-h"}, ParseResult::kHelp},
      {{"-a", "--help", "--bogus"}, ParseResult::kHelp},
      {{"--version"}, ParseResult::kVersion},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error;
    EXPECT_EQ(ParseCommandLine(c.args, &options, &error), c.result) << c.args.front();
  }
}

// Parses a line that must be accepted and hands back its options. The check is an EXPECT because
// ASSERT leaves with a plain return, which a function returning a value cannot use. After a
// refused line the caller therefore still gets options, in whatever state the parser left them,
// and the test goes on as failed.
CliOptions Parsed(const std::vector<std::string>& args) {
  CliOptions options;
  std::string error;
  EXPECT_EQ(ParseCommandLine(args, &options, &error), ParseResult::kRun) << error;
  return options;
}

TEST(ParseCommandLine, WorkerPasses) {
  // A sizes pass takes the ordinary criteria beside its own option, here -n and a minimum size,
  // and has no seed.
  const CliOptions sizes = Parsed({"--emit-sizes", "-n", "--min-size", "1k", "/a"});
  EXPECT_EQ(sizes.worker_mode, WorkerMode::kSizes);
  EXPECT_FALSE(sizes.seed);
  const CliOptions quick =
      Parsed({"--emit-quick", "list", "--changed-since", "1797431586000000001", "--", "/a", "-b"});
  // The final 1 shows that the number stays an integer throughout. Near 1.8 * 10^18 a double can
  // hold only multiples of 256, so a detour through one would give a value ending in 000.
  EXPECT_EQ(quick.changed_since_ns, 1797431586000000001);
  EXPECT_EQ(quick.worker_mode, WorkerMode::kQuick);
  EXPECT_EQ(quick.worker_list, platform::AsciiPath("list"));
#ifdef _WIN32
  // "-b" stands after "--" and so is a folder, not the byte-compare option. It has no separator to
  // convert, unlike "/a".
  EXPECT_EQ(quick.folders, (std::vector<engine::PathString>{L"\\a", L"-b"}));
#else
  EXPECT_EQ(quick.folders, (std::vector<engine::PathString>{"/a", "-b"}));
#endif
  // Upper and lower case; the first two digits are the first byte.
  const CliOptions hashes =
      Parsed({"--seed=0123456789ABCDEFfedcba9876543210", "--emit-hashes", "pairs", "/a"});
  EXPECT_EQ(hashes.worker_mode, WorkerMode::kHashes);
  EXPECT_EQ(hashes.worker_list, platform::AsciiPath("pairs"));
  // Must be an ASSERT: the seed is dereferenced below, and doing that to an empty optional is
  // undefined.
  ASSERT_TRUE(hashes.seed);
  // 32 digits make 16 bytes, in the order typed: "01" is the first byte, "EF" the eighth and "fe"
  // the ninth.
  const platform::HashKey expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                      0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  EXPECT_EQ(*hashes.seed, expected);
}

// Folders are neither merged nor reordered: "/x/y" keeps a row of its own although it lies inside
// "/x".
TEST(RowsFor, OneRowPerFolderWithTheSameCriteria) {
  const auto rows = RowsFor(Parsed(
      {"-n", "--mask", "*.txt", "--min-size", "1kb", "--max-size", "2MB", "/x", "rel", "/x/y"}));
  // The loop indexes the three expected folders by row number, so a wrong count has to stop the
  // test before it reads past them.
  ASSERT_EQ(rows.size(), 3u);
  const char* folders[] = {"/x", "rel", "/x/y"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].folder, folders[i]);
    EXPECT_FALSE(rows[i].sub_folders);
    EXPECT_FALSE(rows[i].reference);
    EXPECT_EQ(rows[i].mask, "*.txt");
    EXPECT_EQ(rows[i].min_size, kKB);
    EXPECT_EQ(rows[i].max_size, 2 * kMB);
    EXPECT_EQ(rows[i].from_date, std::nullopt);
    EXPECT_EQ(rows[i].to_date, std::nullopt);
  }
  // The counterpart of -n above: without it a row includes subfolders. at(0) throws if there is no
  // row, where [0] would be undefined.
  EXPECT_TRUE(RowsFor(Parsed({"/x"})).at(0).sub_folders);
}

// The rows go through the same conversion and file test as a search, in UTC.
class RowDates : public ::testing::Test {
 protected:
  // Whether a file modified on the given UTC day at noon passes the row built from args.
  static bool Passes(const std::vector<std::string>& args, int year, int month, int day) {
    // The arguments should name one folder, since only the first row is tested.
    const auto rows = RowsFor(Parsed(args));
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so 2020-03-10 becomes tm_year 120,
    // tm_mon 2, tm_mday 10. For 1601 the year is -299.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // Noon keeps the file twelve hours from both ends of its day, so the answer turns on the day
    // alone and not on how the last second of a day is treated.
    t.tm_hour = 12;
    platform::DirEntry entry;
    // The name has a dot to match the default mask "*.*", and the callers set no size limits, so
    // the dates decide the result.
    entry.name = platform::AsciiPath("f.bin");
    entry.kind = platform::EntryKind::kFile;
    entry.size = 10;
    entry.modified = {static_cast<std::int64_t>(fs::SecondsOfUtcFields(&t)), 0};
    return engine::PassesFileTest(entry, engine::LimitsOf(rows.at(0)), false);
  }

 private:
  // GoogleTest builds a new fixture for each test, so the zone is set before the body runs. Passes
  // makes its file times in UTC; day limits worked out in a zone 13 hours ahead would place noon
  // of 9 March at 01:00 on 10 March and let that file through "--from 2020-03-10". Passes is
  // static and does not touch this member, yet relies on it.
  twinsift::testing::ScopedTimeZone utc_{"UTC0"};
};

TEST_F(RowDates, ALoneBoundKeepsTheOtherSideOpen) {
  struct Case {
    std::vector<std::string> args;
    int year, month, day;
    bool passes;
  };
  // Both bounds include their own day: with --from 2020-03-10 a file of the 9th fails and one of
  // the 10th passes. The years 1601 and 9999 probe the open side. A file of 1601 lies before 1970
  // and has negative seconds, so a missing --from read as time 0 would wrongly shut it out.
  const Case cases[] = {
      {{"--from", "2020-03-10", "/x"}, 2020, 3, 9, false},
      {{"--from", "2020-03-10", "/x"}, 2020, 3, 10, true},
      {{"--from", "2020-03-10", "/x"}, 2031, 1, 1, true},
      {{"--from", "2020-03-10", "/x"}, 9999, 12, 30, true},
      {{"--to", "2020-03-10", "/x"}, 2020, 3, 11, false},
      {{"--to", "2020-03-10", "/x"}, 2020, 3, 10, true},
      {{"--to", "2020-03-10", "/x"}, 1980, 1, 1, true},
      {{"--to", "2020-03-10", "/x"}, 1601, 1, 3, true},
      {{"--from", "2020-03-10", "--to", "2020-03-12", "/x"}, 2020, 3, 11, true},
      {{"--from", "2020-03-10", "--to", "2020-03-12", "/x"}, 2020, 3, 13, false},
      {{"/x"}, 1601, 1, 3, true},
      {{"/x"}, 9999, 12, 30, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Passes(c.args, c.year, c.month, c.day), c.passes)
        << c.args[0] << ' ' << c.args[1] << ", file of " << c.year << '-' << c.month << '-'
        << c.day;
  }
}

// Looks at the rows themselves, where RowDates looks at the outcome: the side not given must stay
// nullopt in both folders' rows, not be filled with some far-off date.
TEST(RowsFor, ALoneBoundLeavesTheOtherSideUnlimited) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--from", "2020-03-10", "/x", "/y"}, {"--to", "2020-03-10", "/x", "/y"}}) {
    const auto rows = RowsFor(Parsed(args));
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
      // The first argument tells which bound was given. For "--to" the first check below reads
      // to_date and expects 10 March 2020, and the second reads from_date and expects nothing.
      const bool from = args[0] == "--from";
      EXPECT_EQ(from ? row.from_date : row.to_date, (engine::CivilDate{2020, 3, 10}));
      EXPECT_EQ(from ? row.to_date : row.from_date, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace twinsift::cli
