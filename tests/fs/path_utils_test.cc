#include "fs/path_utils.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/file_operations.h"
#include "platform/path_text.h"
#include "temp_tree.h"

namespace twinsift::fs {
namespace {

using twinsift::testing::P;

TEST(PathParts, SplitsFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"/home/ann/a.jpg", "/home/ann/", "a.jpg", ".jpg"},
      {"/dir.x/file", "/dir.x/", "file", ""},  // a dot in a folder is no extension
      {"/d/file.tar.gz", "/d/", "file.tar.gz", ".gz"},
      {"/d/name.", "/d/", "name.", "."},
      {"/d/.bashrc", "/d/", ".bashrc", ".bashrc"},
      {"file", "", "file", ""},
      {"/", "/", "", ""},
      {"/d/c:file", "/d/", "c:file", ""},  // a colon is an ordinary character here
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderWithDelimiterOf(P(c.path)), P(c.folder));
    EXPECT_EQ(platform::NameOf(P(c.path)), P(c.name));
    EXPECT_EQ(ExtensionOf(P(c.path)), P(c.ext));
  }
}

TEST(PathParts, AddsAndStripsOneDelimiter) {
  struct Case {
    PathString path;
    PathString ending_in;
    PathString without;
  };
  // The root loses its delimiter: "inside the root" takes every path because of it.
  const Case cases[] = {
#ifndef _WIN32
      {"", "", ""},         {"/", "/", ""},          {"/a", "/a/", "/a"},
      {"/a/", "/a/", "/a"}, {"/a//", "/a//", "/a/"},
#else
      {L"", L"", L""},
      {L"\\", L"\\", L""},
      {L"C:\\a", L"C:\\a\\", L"C:\\a"},
      {L"C:\\a\\", L"C:\\a\\", L"C:\\a"},
      {L"C:\\a\\\\", L"C:\\a\\\\", L"C:\\a\\"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndingInDelimiter(c.path), c.ending_in) << platform::PathText(c.path);
    EXPECT_EQ(WithoutEndingDelimiter(c.path), c.without) << platform::PathText(c.path);
  }
}

TEST(PathParts, NthFieldCountsFromOne) {
  struct Case {
    const char* text;
    int n;
    const char* want;
  };
  const Case cases[] = {
      {"a/b/c", 1, "a"}, {"a/b/c", 3, "c"}, {"a/b/c", 4, ""}, {"/a/b", 1, ""},
      {"/a/b", 2, "a"},  {"a//b", 3, "b"},  {"", 1, ""},      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NthField(c.text, '/', c.n), c.want) << c.text << " #" << c.n;
  }
}

TEST(NamePatterns, FollowShellPatternRules) {
  struct Case {
    const char* name;
    const char* spec;
    bool match;
  };
  const Case cases[] = {
      {"photo.JPG", "*.jpg", true},
      {"photo.jpeg", "*.jpg", false},
      {"README", "*.*", true},  // "*.*" takes names without a dot too
      {"a.b.c", "*.*", true},
      {"ab", "a?", true},
      {"a", "a?", false},
      {"abc", "a?", false},
      {"x.txt", "*.doc;*.txt", true},
      {"x.txt", "*.doc; *.TXT", true},  // blanks before a pattern are ignored
      {"x.txt", "*.doc;*.pdf", false},
      {"x.txt", "", false},
      {"x.txt", ";", false},
      {"Ärger.txt", "ä*", true},  // case-insensitive beyond ASCII
      {"été", "?T?", true},       // "?" is one character, not one byte
      {"aaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c", false},
      {"\xff\xfe.bin", "*.BIN", true},  // a name that is not UTF-8 still matches
      {"\xff.bin", "\xfe*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesAnyPattern(c.name, c.spec), c.match) << c.name << " vs " << c.spec;
  }
}

TEST(NamePatterns, UpperCaseKeepsInvalidBytes) {
  EXPECT_EQ(UpperCaseUtf8("abc\xff"
                          "é"),
            "ABC\xff"
            "É");
  EXPECT_EQ(UpperCaseUtf8(""), "");
}

TEST(FileTimes, LocalTimeToTheSecondAnyYear) {
  struct Case {
    const char* zone;
    platform::FileTime time;
    const char* text;
  };
  const Case cases[] = {
      {"UTC0", {1709211930, 999'999'999}, "2024-02-29 13:05:30"},  // cut, not rounded
      {"UTC0", {-1, 0}, "1969-12-31 23:59:59"},
      {"UTC0", {-86400 * 365, 0}, "1969-01-01 00:00:00"},
      {"EST5", {-86400 * 365, 0}, "1968-12-31 19:00:00"},
      {"UTC0", {0, 0}, "1970-01-01 00:00:00"},           // before 1980: as it is
      {"UTC0", {7258118400, 0}, "2200-01-01 00:00:00"},  // after 2107
#ifndef _WIN32
      // Windows's C library reads no rules in TZ; there the system's own zone has them.
      {"CET-1CEST,M3.5.0,M10.5.0/3", {1711846800, 0}, "2024-03-31 03:00:00"},  // summer time
      {"CET-1CEST,M3.5.0,M10.5.0/3", {1711846799, 500'000'000}, "2024-03-31 01:59:59"},
#endif
  };
  for (const Case& c : cases) {
    testing::ScopedTimeZone tz(c.zone);
    EXPECT_EQ(LocalTimeText(c.time), c.text) << c.zone << " " << c.time.seconds;
  }
}

}  // namespace
}  // namespace twinsift::fs
