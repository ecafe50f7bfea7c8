/*
 * Checks the text that a duplicate search hands to people and to other programs, byte for byte.
 * The string, Base64, time and hash helpers are tested on their own first, then whole reports in
 * five formats. For the reports, Record builds the input rows, and Written joins the pieces
 * WriteReport passes to its callback into one string to compare. The WriteReportTest fixture holds
 * one sample run, full of awkward names, that its tests share and may alter. Expected times depend
 * on the local zone, so a ScopedTimeZone has to be alive while IsoLocalTime or a JSON report is
 * being written.
 */
#include "engine/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "temp_tree.h"

namespace twinsift::engine {
namespace {

using namespace std::string_literals;

struct EscapeCase {
  // The three members are std::string rather than const char* because one row holds a NUL byte,
  // which a pointer would take for the end of the text.
  std::string bytes;
  std::string json;
  std::string csv;
};

// JSON and CSV escape the same inputs; one table keeps the two in step. JSON writes U+FFFD for
// each byte that is not UTF-8 (the exact bytes go beside it in base64); CSV writes bytes as
// they are and quotes only a field that holds a comma, a quote, CR or LF.
#define FFFD "\xef\xbf\xbd"
#ifdef _WIN32
// A Windows name holds no byte that is not UTF-8, but may hold an unpaired surrogate, which
// its text spells in WTF-8: U+DCE9 and U+DCFF stand where a Linux name has the bytes E9 and FF.
#define NOT_UTF_E9 "\xed\xb3\xa9"
#define NOT_UTF_FF "\xed\xb3\xbf"
// Base64 of a whole path from the fixture below, not of the odd byte alone. Changing the folder or
// name of that record, or the path of the not-checked entry, means recomputing the constant for
// both platforms. The padding differs because the lengths do: the first path is 18 bytes here and
// 16 in the other branch, so only the latter ends in "==".
#define E9_NAME_B64 "L2Xts6kvc2F5ICJ4IiwgeVx6"
#define FF_NAME_B64 "L2QvZ+2zvw=="
#else
#define NOT_UTF_E9 "\xe9"
#define NOT_UTF_FF "\xff"
#define E9_NAME_B64 "L2XpL3NheSAieCIsIHlceg=="
#define FF_NAME_B64 "L2QvZ/8="
#endif
// Each row gives the input, the JSON text with its surrounding quotes, and the CSV field. The last
// row combines the rules: for a quote, byte E9 and a backslash, JSON writes \", U+FFFD and \\,
// while CSV doubles the quote, wraps the field for its sake and leaves the other two bytes alone.
// The valid rows sit on the edges of the ranges: ED 9F BF and EE 80 80 are U+D7FF and U+E000, the
// neighbours of the surrogates.
const EscapeCase kEscapeCases[] = {
    {"", R"("")", ""},
    {"/home/u/a b.txt", R"("/home/u/a b.txt")", "/home/u/a b.txt"},
    {R"(say "hi")", R"("say \"hi\"")", R"("say ""hi""")"},
    {R"(a\b)", R"("a\\b")", R"(a\b)"},
    {"a,b;c", R"("a,b;c")", R"("a,b;c")"},
    // Control characters: JSON must escape them; CSV quotes only the line breaks.
    {"tab\there", R"("tab\u0009here")", "tab\there"},
    {"line\nbreak\r", R"("line\u000abreak\u000d")", "\"line\nbreak\r\""},
    {"cr\rend", R"("cr\u000dend")", "\"cr\rend\""},
    {"nul\0x"s, R"("nul\u0000x")", "nul\0x"s},
    {"\x1f\x7f", R"("\u001f\u007f")", "\x1f\x7f"},
    // Valid UTF-8 of every length passes unchanged, up to the last code point.
    {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "caf\xc3\xa9"},
    {"\xc2\x80", "\"\xc2\x80\"", "\xc2\x80"},
    {"\xe2\x82\xac \xed\x9f\xbf \xee\x80\x80", "\"\xe2\x82\xac \xed\x9f\xbf \xee\x80\x80\"",
     "\xe2\x82\xac \xed\x9f\xbf \xee\x80\x80"},
    {"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"",
     "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
    // Bytes that are not UTF-8: one U+FFFD per byte.
    {"caf\xe9.bin", "\"caf" FFFD ".bin\"", "caf\xe9.bin"},
    {"\x80", "\"" FFFD "\"", "\x80"},
    {"\xff\xfe", "\"" FFFD FFFD "\"", "\xff\xfe"},
    {"\xc3", "\"" FFFD "\"", "\xc3"},                          // cut short at the end
    {"\xe2\x82", "\"" FFFD FFFD "\"", "\xe2\x82"},             // cut short at the end
    {"\xe2\x82(", "\"" FFFD FFFD "(\"", "\xe2\x82("},          // cut short by ASCII
    {"\xc3\xc3\xa9", "\"" FFFD "\xc3\xa9\"", "\xc3\xc3\xa9"},  // then a valid one
    {"\xc0\xaf", "\"" FFFD FFFD "\"", "\xc0\xaf"},             // overlong "/"
    {"\xc1\xbf", "\"" FFFD FFFD "\"", "\xc1\xbf"},             // overlong U+007F
    {"\xe0\x80\xaf", "\"" FFFD FFFD FFFD "\"", "\xe0\x80\xaf"},
    {"\xe0\x9f\xbf", "\"" FFFD FFFD FFFD "\"", "\xe0\x9f\xbf"},  // overlong U+07FF
    {"\xf0\x8f\xbf\xbf", "\"" FFFD FFFD FFFD FFFD "\"", "\xf0\x8f\xbf\xbf"},
#ifdef _WIN32
    // A Windows name's unpaired surrogate, in WTF-8: one U+FFFD for the whole of it.
    {"\xed\xa0\x80", "\"" FFFD "\"", "\xed\xa0\x80"},
    {"a\xed\xbf\xbf.txt", "\"a" FFFD ".txt\"", "a\xed\xbf\xbf.txt"},
#else
    {"\xed\xa0\x80", "\"" FFFD FFFD FFFD "\"", "\xed\xa0\x80"},  // surrogate U+D800
    {"\xed\xbf\xbf", "\"" FFFD FFFD FFFD "\"", "\xed\xbf\xbf"},  // surrogate U+DFFF
#endif
    {"\xf4\x90\x80\x80", "\"" FFFD FFFD FFFD FFFD "\"", "\xf4\x90\x80\x80"},  // > U+10FFFF
    {"\xf8\x88\x80\x80\x80", "\"" FFFD FFFD FFFD FFFD FFFD "\"", "\xf8\x88\x80\x80\x80"},
    // A name that spells an escape stays apart from the byte it spells.
    {R"(\xe9\udce9)", R"("\\xe9\\udce9")", R"(\xe9\udce9)"},
    {"\"\xe9\\", "\"\\\"" FFFD "\\\\\"", "\"\"\"\xe9\\\""},
};

TEST(JsonString, Escapes) {
  for (const EscapeCase& c : kEscapeCases) {
    // The inputs hold control characters and broken UTF-8, so PrintToString spells them out in the
    // failure message.
    EXPECT_EQ(JsonString(c.bytes), c.json) << "input: " << ::testing::PrintToString(c.bytes);
  }
}

// A field without a special character comes back with no quotes, so the empty name gives an empty
// field where JSON gives a pair of quotes.
TEST(CsvField, Escapes) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(CsvField(c.bytes), c.csv) << "input: " << ::testing::PrintToString(c.bytes);
  }
}

// The second member takes the key of the first with "_b64" added, so a reader can look for it
// under a predictable name. Its absence tells that the plain member is exact.
TEST(JsonNameMember, AddsTheExactBytesOnlyWhenTheNameIsNotUtf8) {
  EXPECT_EQ(JsonNameMember("path", "/d/caf\xc3\xa9"), "\"path\": \"/d/caf\xc3\xa9\"");
  EXPECT_EQ(JsonNameMember("path", ""), "\"path\": \"\"");
  // "/d/" fills one group of three bytes and becomes "L2Qv"; the lone E9 left over becomes "6Q==".
  // The encoding covers the full name, not just the part that was replaced.
  EXPECT_EQ(JsonNameMember("kept", "/d/\xe9"),
            "\"kept\": \"/d/" FFFD "\", \"kept_b64\": \"L2Qv6Q==\"");
  // Two different names that read alike once replaced stay apart by their bytes.
  EXPECT_NE(JsonNameMember("path", "\xe9"), JsonNameMember("path", "\xea"));
}

// The inputs run from zero to six bytes, so each length of the last group (one, two or three
// bytes) is met twice. The last row adds a NUL in the middle, hence the s suffix, and bits that
// need "/" from the standard alphabet: FF FE 00 gives "//4A" and the 80 left over gives "gA==".
TEST(Base64, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\x00\x80"s, "//4AgA=="},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes), text) << bytes;
}

// The first instant, noon UTC, is read in several zones, so clock and offset must move together:
// 13:00 with +01:00, 07:00 with -05:00. The July row shows that the offset belongs to the moment
// converted, since the same zone then gives +02:00.
TEST(IsoLocalTime, WritesTheOffsetOfThatMoment) {
  struct Case {
    const char* tz;
    std::int64_t seconds;
    const char* text;
  };
  // The sign in a POSIX TZ string is the reverse of the ISO one: EST5 lies five hours behind UTC
  // and prints -05:00, IST-5:30 lies ahead and prints +05:30. The row with -1 is the second before
  // the epoch and must print as a time, not pass for an error value.
  const Case cases[] = {
      {"UTC0", 1704110400, "2024-01-01T12:00:00+00:00"},
#ifndef _WIN32
      // Windows's C library reads no rules in TZ; there the system's own zone has them.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1704110400, "2024-01-01T13:00:00+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, "2024-07-01T14:00:00+02:00"},
#endif
      {"EST5", 1704110400, "2024-01-01T07:00:00-05:00"},
      {"IST-5:30", 1704110400, "2024-01-01T17:30:00+05:30"},
      {"UTC0", -1, "1969-12-31T23:59:59+00:00"},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so a zone never overlaps the next one.
    testing::ScopedTimeZone zone(c.tz);
    EXPECT_EQ(IsoLocalTime(c.seconds), c.text) << c.tz;
  }
}

// The second number of the pair is the high half and is printed first, which is the reverse of the
// order in the braces.
TEST(HashHex, HighHalfFirstLowerCase) {
  EXPECT_EQ(HashHex({0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}),
            "fedcba98765432100123456789abcdef");
  // Leading zeros are kept, so the text is 32 digits wide even for a hash of zero.
  EXPECT_EQ(HashHex({}), std::string(32, '0'));
}

// The folder must end in a slash, since the printed path is folder and name put together:
// "/d/sub/" and "b" give "/d/sub/b". Fields not set here keep their defaults, which the JSON
// report shows as "inode": 0 and "links": 1.
DuplicateFile Record(std::int64_t group, const std::string& folder, const std::string& name,
                     std::int64_t size, platform::FileTime modified) {
  DuplicateFile r;
  r.group = group;
  r.folder = testing::P(folder);
  r.name = testing::P(name);
  r.size = size;
  r.modified = modified;
  return r;
}

// 2024-01-01 12:00:00 UTC, and 2024-02-29 23:59:58 UTC and a hair: times print cut to whole
// seconds, never rounded up.
constexpr platform::FileTime kNewYearNoon{1704110400, 0};
// The largest nanosecond part there is: rounding would carry the time over to 23:59:59. The JSON
// report's mtime_ns still has to show it in full, as 1709251198999999999.
constexpr platform::FileTime kLeapDayLate{1709251198, 999'999'999};

// Returning true from the callback asks for the next piece. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value; after a failure the text gathered so
// far is still returned.
std::string Written(const RunReport& report, ReportFormat format) {
  std::string text;
  EXPECT_TRUE(WriteReport(report, format, [&](std::string_view piece) {
    text += piece;
    return true;
  }));
  return text;
}

// For tests that care about the records alone: program, folders, digests and the rest stay at
// RunReport's defaults. The report holds a pointer to files, which therefore has to live until the
// writing is done.
std::string Written(const std::vector<DuplicateFile>& records, ReportFormat format) {
  RunReport report;
  const ResultFiles files(records);
  report.records = &files;
  return Written(report, format);
}

// One run with two folders, two groups and two paths that could not be checked. The report points
// at the other members instead of owning them, so a test can swap one part by setting a pointer or
// changing a field of report_.
class WriteReportTest : public ::testing::Test {
 protected:
  WriteReportTest() {
    report_.program = "twinsift-cli 9.8.7";
    report_.created = 1704110400;
    CriteriaRow row;
    row.folder = "/d";
    // With max_size and from_date left unset, the JSON report must print null for both beside the
    // limits that are set.
    row.min_size = 1024;
    row.to_date = CivilDate{2024, 2, 29};
    CriteriaRow reference;
#ifdef _WIN32
    // A Windows name that is not valid UTF-16: an unpaired surrogate, U+D800.
    reference.folder = testing::P("/r\xed\xa0\x80");
#else
    reference.folder = "/r\xe9";
#endif
    reference.sub_folders = false;
    reference.reference = true;
    reference.min_size = 1024;
    reference.to_date = CivilDate{2024, 2, 29};
    report_.folders = {row, reference};
    // The one option changed from its default, so the expected "hidden" and "protect_system"
    // values are the defaults.
    report_.options.ByteCompare = true;
    report_.records = &records_;
    report_.digests = &digests_;
    report_.not_checked = &not_checked_;
  }

  // Declared first, so it is built before the other members and destroyed after them; the expected
  // offsets are +00:00.
  testing::ScopedTimeZone utc_{"UTC0"};
  // The totals in the summary follow from these rows: one copy too many of 10 bytes and two of
  // 4096 make 3 extra files and 10 + 2 * 4096 = 8202 extra bytes.
  const ResultFiles records_{std::vector<DuplicateFile>{
      Record(1, "/d/", "a.txt", 10, kNewYearNoon),
      Record(1, "/e" NOT_UTF_E9 "/", "say \"x\", y\\z", 10, kLeapDayLate),
      Record(2, "/d/", "b", 4096, kNewYearNoon),
      Record(2, "/d/sub/", "b", 4096, kNewYearNoon),
      Record(2, "/f/", "line\nbreak", 4096, kLeapDayLate),
  }};
  // Digests go by position: the first belongs to group 1, the second to group 2. Each holds the
  // CRC, then the low and the high half of the hash. The CRC 0000abcd checks that leading zeros
  // survive.
  const std::vector<GroupDigest> digests_ = {
      {0x0000abcd, {0x1111111111111111ull, 0x00000000000000ffull}},
      {0xffffffff, {2, 3}},
  };
  // The error number adds its system message to the reason, as in "cannot read folder: Permission
  // denied"; with 0 the reason stands alone.
  const std::vector<NotChecked> not_checked_ = {
      {testing::P("/d/locked"), NotCheckedReason::kCannotList, EACCES},
      {testing::P("/d/g" NOT_UTF_FF), NotCheckedReason::kVanished, 0},
  };
  RunReport report_;
};

// The formats mark groups differently. Text ends each group with an empty line, the last one too;
// the NUL-separated form puts one extra NUL between groups but none after the last; CSV relies on
// its group column. The paths not checked appear in the two JSON forms alone.
TEST_F(WriteReportTest, EachFormat) {
  struct Case {
    ReportFormat format;
    std::string expected;
  };
  // Raw strings are closed and reopened around FFFD and the Base64 macros because a macro name
  // inside a string literal is not expanded. The s suffix on the NUL-separated text applies to the
  // whole joined literal and keeps its NULs from ending it.
  const Case cases[] = {
      {ReportFormat::kText,
       "1\t10\t2024-01-01 12:00:00\t/d/a.txt\n"
       "1\t10\t2024-02-29 23:59:58\t/e" NOT_UTF_E9 "/say \"x\", y\\z\n"
       "\n"
       "2\t4096\t2024-01-01 12:00:00\t/d/b\n"
       "2\t4096\t2024-01-01 12:00:00\t/d/sub/b\n"
       "2\t4096\t2024-02-29 23:59:58\t/f/line\nbreak\n"
       "\n"},
      {ReportFormat::kCsv,
       "group,size,modified,path\r\n"
       "1,10,2024-01-01 12:00:00,/d/a.txt\r\n"
       "1,10,2024-02-29 23:59:58,\"/e" NOT_UTF_E9 "/say \"\"x\"\", y\\z\"\r\n"
       "2,4096,2024-01-01 12:00:00,/d/b\r\n"
       "2,4096,2024-01-01 12:00:00,/d/sub/b\r\n"
       "2,4096,2024-02-29 23:59:58,\"/f/line\nbreak\"\r\n"},
      {ReportFormat::kNullSeparated,
       "/d/a.txt\0/e" NOT_UTF_E9 "/say \"x\", y\\z\0\0/d/b\0/d/sub/b\0/f/line\nbreak\0"s},
      {ReportFormat::kJsonLines,
       R"({"type": "file", "group": 1, "size": 10, "path": "/d/a.txt", "modified": "2024-01-01T12:00:00+00:00"})"
       "\n"
       R"({"type": "file", "group": 1, "size": 10, "path": "/e)" FFFD
       R"(/say \"x\", y\\z", "path_b64": ")" E9_NAME_B64
       R"(", "modified": "2024-02-29T23:59:58+00:00"})"
       "\n"
       R"({"type": "file", "group": 2, "size": 4096, "path": "/d/b", "modified": "2024-01-01T12:00:00+00:00"})"
       "\n"
       R"({"type": "file", "group": 2, "size": 4096, "path": "/d/sub/b", "modified": "2024-01-01T12:00:00+00:00"})"
       "\n"
       R"({"type": "file", "group": 2, "size": 4096, "path": "/f/line\u000abreak", "modified": "2024-02-29T23:59:58+00:00"})"
       "\n"
       R"({"type": "not_checked", "path": "/d/locked", "reason": "cannot read folder: Permission denied"})"
       "\n"
       R"({"type": "not_checked", "path": "/d/g)" FFFD R"(", "path_b64": ")" FF_NAME_B64
       R"(", "reason": "vanished since it was listed"})"
       "\n"
       R"({"type": "summary", "groups": 2, "files": 5, "extra_files": 3, "extra_bytes": 8202, "not_checked": 2})"
       "\n"},
      {ReportFormat::kJson,
       R"({"format": 1, "program": "twinsift-cli 9.8.7", "created": "2024-01-01T12:00:00+00:00",)"
       "\n"
       R"("folders": [)"
       "\n"
       R"({"path": "/d", "subfolders": true, "min_size": 1024, "max_size": null, "from": null, "to": "2024-02-29", "reference": false},)"
       "\n"
       R"({"path": "/r)" FFFD
#ifdef _WIN32
       R"(", "path_b64": "L3LtoIA=", "subfolders": false, "min_size": 1024, "max_size": null, "from": null, "to": "2024-02-29", "reference": true})"
#else
       R"(", "path_b64": "L3Lp", "subfolders": false, "min_size": 1024, "max_size": null, "from": null, "to": "2024-02-29", "reference": true})"
#endif
       "\n],\n"
       R"("options": {"hidden": false, "protect_system": true, "byte_compare": true, "mask": "*.*"},)"
       "\n"
       R"("groups": [)"
       "\n"
       R"({"group": 1, "size": 10, "crc32": "0000abcd", "hash": "00000000000000ff1111111111111111", "files": [)"
       "\n"
       R"( {"path": "/d/a.txt", "modified": "2024-01-01T12:00:00+00:00", "mtime_ns": 1704110400000000000, "inode": 0, "links": 1},)"
       "\n"
       R"( {"path": "/e)" FFFD R"(/say \"x\", y\\z", "path_b64": ")" E9_NAME_B64
       R"(", "modified": "2024-02-29T23:59:58+00:00", "mtime_ns": 1709251198999999999, "inode": 0, "links": 1}]},)"
       "\n"
       R"({"group": 2, "size": 4096, "crc32": "ffffffff", "hash": "00000000000000030000000000000002", "files": [)"
       "\n"
       R"( {"path": "/d/b", "modified": "2024-01-01T12:00:00+00:00", "mtime_ns": 1704110400000000000, "inode": 0, "links": 1},)"
       "\n"
       R"( {"path": "/d/sub/b", "modified": "2024-01-01T12:00:00+00:00", "mtime_ns": 1704110400000000000, "inode": 0, "links": 1},)"
       "\n"
       R"( {"path": "/f/line\u000abreak", "modified": "2024-02-29T23:59:58+00:00", "mtime_ns": 1709251198999999999, "inode": 0, "links": 1}]})"
       "\n],\n"
       R"("not_checked": [)"
       "\n"
       R"({"path": "/d/locked", "reason": "cannot read folder: Permission denied"},)"
       "\n"
       R"({"path": "/d/g)" FFFD R"(", "path_b64": ")" FF_NAME_B64
       R"(", "reason": "vanished since it was listed"})"
       "\n],\n"
       R"("summary": {"groups": 2, "files": 5, "extra_files": 3, "extra_bytes": 8202, "not_checked": 2}})"
       "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(report_, c.format), c.expected) << static_cast<int>(c.format);
  }
}

// A group the digests do not cover says so rather than showing a value of another group;
// folders with masks of their own name them, and the options then name none.
TEST_F(WriteReportTest, MissingDigestAndMasksThatDiffer) {
  const std::vector<GroupDigest> one = {digests_[0]};
  // The report keeps just the pointer, so the vector must outlive the call to Written below.
  report_.digests = &one;
  // One differing mask is enough to make both folder rows show theirs, including the row that
  // still has "*.*".
  report_.folders[1].mask = "*.jpg";
  const std::string json = Written(report_, ReportFormat::kJson);
  EXPECT_NE(json.find(R"("group": 2, "size": 4096, "crc32": null, "hash": null,)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("reference": false, "mask": "*.*"})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("reference": true, "mask": "*.jpg"})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("byte_compare": true, "mask": null})"), std::string::npos) << json;
}

// The count must be exactly one: the writer may not offer a piece again after a refusal, nor try
// to send what is left at the end, and it has to pass the failure on as its own result.
TEST_F(WriteReportTest, ARefusedPieceStopsTheWriting) {
  for (ReportFormat format : {ReportFormat::kText, ReportFormat::kCsv, ReportFormat::kJson,
                              ReportFormat::kJsonLines, ReportFormat::kNullSeparated}) {
    int pieces = 0;
    EXPECT_FALSE(WriteReport(report_, format, [&](std::string_view) {
      ++pieces;
      return false;
    }));
    EXPECT_EQ(pieces, 1);
  }
}

// An empty result is still a successful write. Text and NUL-separated output are then empty, CSV
// keeps its header line, and JSON keeps its whole frame with "[]" for each list, so that it still
// parses. The creation time left at zero prints as the start of 1970.
TEST(WriteReport, NoRecords) {
  testing::ScopedTimeZone utc("UTC0");
  struct Case {
    ReportFormat format;
    const char* expected;
  };
  const Case cases[] = {
      {ReportFormat::kText, ""},
      {ReportFormat::kCsv, "group,size,modified,path\r\n"},
      {ReportFormat::kNullSeparated, ""},
      {ReportFormat::kJsonLines,
       R"({"type": "summary", "groups": 0, "files": 0, "extra_files": 0, "extra_bytes": 0, "not_checked": 0})"
       "\n"},
      {ReportFormat::kJson,
       R"({"format": 1, "program": "", "created": "1970-01-01T00:00:00+00:00",)"
       "\n"
       R"("folders": [],)"
       "\n"
       R"("options": {"hidden": false, "protect_system": true, "byte_compare": false, "mask": null},)"
       "\n"
       R"("groups": [],)"
       "\n"
       R"("not_checked": [],)"
       "\n"
       R"("summary": {"groups": 0, "files": 0, "extra_files": 0, "extra_bytes": 0, "not_checked": 0}})"
       "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(std::vector<DuplicateFile>{}, c.format), c.expected)
        << static_cast<int>(c.format);
  }
}

// Output far larger than one write buffer: nothing lost, doubled or reordered at the seams.
TEST(WriteReport, LongListArrivesWhole) {
  std::vector<DuplicateFile> records;
  std::string expected;
  const std::string folder = "/" + std::string(150, 'f') + "/";
  for (int i = 0; i < 3000; ++i) {
    // Three files to a group, counted from 1: files 0 to 2 are in group 1 and file 2999 is in
    // group 1000. The running number in each name makes a lost, repeated or swapped line show up
    // as a difference.
    const int group = i / 3 + 1;
    records.push_back(Record(group, folder, std::to_string(i), 7, kNewYearNoon));
    expected +=
        std::to_string(group) + "\t7\t2024-01-01 12:00:00\t" + folder + std::to_string(i) + "\n";
    if (i % 3 == 2) expected += "\n";
  }
  // Guards the test itself: if the list were made shorter than 196608 bytes, it might no longer
  // cross the seams it is meant to check.
  ASSERT_GT(expected.size(), 3u << 16);
  const std::string got = Written(records, ReportFormat::kText);
  // The first difference only: a full diff of half a megabyte helps nobody.
  const auto [at, _] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  const std::size_t offset = static_cast<std::size_t>(at - got.begin());
  EXPECT_EQ(got.size(), expected.size());
  // The four-iterator mismatch stops at the end of the shorter text, so equal beginnings give an
  // offset equal to the smaller size. Output cut short would pass this check, which is why the
  // sizes are compared separately.
  EXPECT_EQ(offset, std::min(got.size(), expected.size()))
      << "first difference at byte " << offset << ": "
      << ::testing::PrintToString(got.substr(offset, 60)) << " instead of "
      << ::testing::PrintToString(expected.substr(offset, 60));
}

}  // namespace
}  // namespace twinsift::engine
