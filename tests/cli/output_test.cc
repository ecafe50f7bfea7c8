/*
 * Checks the quoting of single strings for JSON and CSV, and the writing of whole record lists as
 * text, CSV or JSON. One table of byte strings runs through both quoting functions. For lists, the
 * tests build records by hand, have them written to a stream in memory and compare the bytes with
 * the full expected output. Small lists cover the layout of each format and the empty case, a long
 * one the passage of several hundred kilobytes.
 */
#include "cli/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "temp_tree.h"

namespace twinsift::cli {
namespace {

using namespace std::string_literals;

// The two expected strings are whole fields with their outer quotes, so empty input still expects
// a pair of quotes. std::string is needed for the row with a NUL: the s suffix keeps the bytes
// after it, where a plain literal would be cut there.
struct EscapeCase {
  std::string bytes;
  std::string json;
  std::string csv;
};

// JSON and CSV escape the same inputs; one table keeps the two in step.
const EscapeCase kEscapeCases[] = {
    {"", R"("")", R"("")"},
    {"/home/u/a b.txt", R"("/home/u/a b.txt")", R"("/home/u/a b.txt")"},
    {R"(say "hi")", R"("say \"hi\"")", R"("say ""hi""")"},
    {R"(a\b)", R"("a\\b")", R"("a\\b")"},
    {"a,b;c", R"("a,b;c")", R"("a,b;c")"},
    // Control characters: JSON must escape them; a quoted CSV field may hold them as they are.
    {"tab\there", R"("tab\u0009here")", "\"tab\there\""},
    {"line\nbreak\r", R"("line\u000abreak\u000d")", "\"line\nbreak\r\""},
    {"nul\0x"s, R"("nul\u0000x")", "\"nul\0x\""s},
    {"\x1f\x7f", R"("\u001f\u007f")", "\"\x1f\x7f\""},
    // Valid UTF-8 of every length passes unchanged, up to the last code point.
    {"caf\xc3\xa9", "\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""},
    {"\xc2\x80", "\"\xc2\x80\"", "\"\xc2\x80\""},
    {"\xe2\x82\xac \xed\x9f\xbf \xee\x80\x80", "\"\xe2\x82\xac \xed\x9f\xbf \xee\x80\x80\"",
     "\"\xe2\x82\xac \xed\x9f\xbf \xee\x80\x80\""},
    {"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"",
     "\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\""},
    // Bytes that are not UTF-8, one escape per byte.
    {"caf\xe9.bin", R"("caf\udce9.bin")", R"("caf\xe9.bin")"},
    {"\x80", R"("\udc80")", R"("\x80")"},
    {"\xff\xfe", R"("\udcff\udcfe")", R"("\xff\xfe")"},
    {"\xc3", R"("\udcc3")", R"("\xc3")"},                   // cut short at the end
    {"\xe2\x82", R"("\udce2\udc82")", R"("\xe2\x82")"},     // cut short at the end
    {"\xe2\x82(", R"("\udce2\udc82(")", R"("\xe2\x82(")"},  // cut short by ASCII
    {"\xc3\xc3\xa9",
     R"("\udcc3)"
     "\xc3\xa9\"",
     R"("\xc3)"
     "\xc3\xa9\""},                                      // then a valid one
    {"\xc0\xaf", R"("\udcc0\udcaf")", R"("\xc0\xaf")"},  // overlong "/"
    {"\xc1\xbf", R"("\udcc1\udcbf")", R"("\xc1\xbf")"},  // overlong U+007F
    {"\xe0\x80\xaf", R"("\udce0\udc80\udcaf")", R"("\xe0\x80\xaf")"},
    {"\xe0\x9f\xbf", R"("\udce0\udc9f\udcbf")", R"("\xe0\x9f\xbf")"},  // overlong U+07FF
    {"\xf0\x8f\xbf\xbf", R"("\udcf0\udc8f\udcbf\udcbf")", R"("\xf0\x8f\xbf\xbf")"},
    {"\xed\xa0\x80", R"("\udced\udca0\udc80")", R"("\xed\xa0\x80")"},  // surrogate U+D800
    {"\xed\xbf\xbf", R"("\udced\udcbf\udcbf")", R"("\xed\xbf\xbf")"},  // surrogate U+DFFF
    {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")", R"("\xf4\x90\x80\x80")"},  // > U+10FFFF
    {"\xf8\x88\x80\x80\x80", R"("\udcf8\udc88\udc80\udc80\udc80")", R"("\xf8\x88\x80\x80\x80")"},
    // A name that spells an escape must stay apart from the byte it spells.
    {R"(\xe9\udce9)", R"("\\xe9\\udce9")", R"("\\xe9\\udce9")"},
    {"\"\xe9\\", R"("\"\udce9\\")", R"("""\xe9\\")"},
};

TEST(JsonString, Escapes) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(JsonString(c.bytes), c.json) << "input: " << ::testing::PrintToString(c.bytes);
  }
}

TEST(CsvField, Escapes) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(CsvField(c.bytes), c.csv) << "input: " << ::testing::PrintToString(c.bytes);
  }
}

// The folder must end in a slash: expected paths are folder and name joined as they are, so "/d/"
// and "a.txt" give "/d/a.txt".
engine::DuplicateFile Record(std::int64_t group, const std::string& folder, const std::string& name,
                             std::int64_t size, platform::FileTime modified) {
  engine::DuplicateFile r;
  r.Group = group;
  r.Folder = folder;
  r.FileName = name;
  r.Size = size;
  r.Modified = modified;
  return r;
}

// 2024-01-01 12:00:00 UTC, and 2024-02-29 23:59:58 UTC and a hair: times print cut to whole
// seconds, never rounded up.
constexpr platform::FileTime kNewYearNoon{1704110400, 0};
constexpr platform::FileTime kLeapDayLate{1709251198, 999'999'999};

// Gives an empty string if the stream cannot be opened. A function that returns a value cannot use
// the ASSERT macros, hence EXPECT and a return by hand.
std::string Written(const std::vector<engine::DuplicateFile>& records, OutputFormat format) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&data, &size);
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return {};
  EXPECT_TRUE(WriteRecords(out, records, format));
  // The buffer's address and length can be relied on only after a flush or close, so this comes
  // before data and size are read. The caller owns the buffer and frees it.
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
}

class WriteRecordsTest : public ::testing::Test {
 protected:
  testing::ScopedTimeZone utc_{"UTC0"};
  // Two groups show the break between groups. The second record has a byte that is not UTF-8,
  // quotes, a comma and a backslash, so each format must treat the path in its own way.
  const std::vector<engine::DuplicateFile> records_ = {
      Record(1, "/d/", "a.txt", 10, kNewYearNoon),
      Record(1, "/e\xe9/", "say \"x\", y\\z", 10, kLeapDayLate),
      Record(2, "/d/", "b", 4096, kNewYearNoon),
      Record(2, "/d/sub/", "b", 4096, kNewYearNoon),
      Record(2, "/f/", "b2", 4096, kLeapDayLate),
  };
};

TEST_F(WriteRecordsTest, EachFormat) {
  struct Case {
    OutputFormat format;
    std::string expected;
  };
  // Text ends each group, the last included, with a blank line and leaves the path unescaped. CSV
  // ends its lines with CRLF and quotes only the path. JSON puts one object on a line, with a
  // comma after each but the last.
  const Case cases[] = {
      {OutputFormat::kText,
       "1\t10\t2024-01-01 12:00:00\t/d/a.txt\n"
       "1\t10\t2024-02-29 23:59:58\t/e\xe9/say \"x\", y\\z\n"
       "\n"
       "2\t4096\t2024-01-01 12:00:00\t/d/b\n"
       "2\t4096\t2024-01-01 12:00:00\t/d/sub/b\n"
       "2\t4096\t2024-02-29 23:59:58\t/f/b2\n"
       "\n"},
      {OutputFormat::kCsv,
       "group,size,modified,path\r\n"
       "1,10,2024-01-01 12:00:00,\"/d/a.txt\"\r\n"
       R"(1,10,2024-02-29 23:59:58,"/e\xe9/say ""x"", y\\z")"
       "\r\n"
       "2,4096,2024-01-01 12:00:00,\"/d/b\"\r\n"
       "2,4096,2024-01-01 12:00:00,\"/d/sub/b\"\r\n"
       "2,4096,2024-02-29 23:59:58,\"/f/b2\"\r\n"},
      {OutputFormat::kJson,
       "[\n"
       R"({"group":1,"size":10,"modified":"2024-01-01 12:00:00","path":"/d/a.txt"},)"
       "\n"
       R"({"group":1,"size":10,"modified":"2024-02-29 23:59:58","path":"/e\udce9/say \"x\", y\\z"},)"
       "\n"
       R"({"group":2,"size":4096,"modified":"2024-01-01 12:00:00","path":"/d/b"},)"
       "\n"
       R"({"group":2,"size":4096,"modified":"2024-01-01 12:00:00","path":"/d/sub/b"},)"
       "\n"
       R"({"group":2,"size":4096,"modified":"2024-02-29 23:59:58","path":"/f/b2"})"
       "\n"
       "]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(records_, c.format), c.expected) << static_cast<int>(c.format);
  }
}

// An empty list still gives a complete document: CSV keeps its header, and JSON closes the array
// on the same line.
TEST_F(WriteRecordsTest, NoRecords) {
  struct Case {
    OutputFormat format;
    const char* expected;
  };
  const Case cases[] = {
      {OutputFormat::kText, ""},
      {OutputFormat::kCsv, "group,size,modified,path\r\n"},
      {OutputFormat::kJson, "[]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written({}, c.format), c.expected) << static_cast<int>(c.format);
  }
}

// Output far larger than one write buffer: nothing lost, doubled or reordered at the seams.
TEST(WriteRecords, LongListArrivesWhole) {
  std::vector<engine::DuplicateFile> records;
  std::string expected;
  const std::string folder = "/" + std::string(150, 'f') + "/";
  for (int i = 0; i < 3000; ++i) {
    const int group = i / 3 + 1;
    records.push_back(Record(group, folder, std::to_string(i), 7, kNewYearNoon));
    expected +=
        std::to_string(group) + "\t7\t2024-01-01 12:00:00\t" + folder + std::to_string(i) + "\n";
    if (i % 3 == 2) expected += "\n";
  }
  // Guards the test itself: 3u << 16 is 196608 bytes, and a much shorter text might never cross a
  // seam.
  ASSERT_GT(expected.size(), 3u << 16);
  const std::string got = Written(records, OutputFormat::kText);
  // The first difference only: a full diff of half a megabyte helps nobody.
  const auto [at, _] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  // If one text is the start of the other, mismatch stops at the end of the shorter, offset equals
  // the smaller size and only the size check fails. offset never exceeds either size, so substr
  // cannot throw.
  const std::size_t offset = static_cast<std::size_t>(at - got.begin());
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_EQ(offset, std::min(got.size(), expected.size()))
      << "first difference at byte " << offset << ": "
      << ::testing::PrintToString(got.substr(offset, 60)) << " instead of "
      << ::testing::PrintToString(expected.substr(offset, 60));
}

}  // namespace
}  // namespace twinsift::cli
