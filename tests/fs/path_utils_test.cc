#include "fs/path_utils.h"

#include <gtest/gtest.h>

#include <ctime>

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
    EXPECT_EQ(FolderPartOf(P(c.path)), P(c.folder));
    EXPECT_EQ(FileNamePartOf(P(c.path)), P(c.name));
    EXPECT_EQ(ExtensionOf(P(c.path)), P(c.ext));
  }
  EXPECT_EQ(WithExtension(P("/d/a.tar.gz"), P(".bz2")), P("/d/a.tar.bz2"));
  EXPECT_EQ(WithExtension(P("/d.x/a"), P(".png")), P("/d.x/a.png"));
}

#ifndef _WIN32
TEST(PathParts, AddsAndStripsOneDelimiter) {
  EXPECT_EQ(WithTrailingDelimiter(""), "");
  EXPECT_EQ(WithTrailingDelimiter("/a"), "/a/");
  EXPECT_EQ(WithTrailingDelimiter("/a/"), "/a/");
  EXPECT_EQ(WithoutTrailingDelimiter("/a/"), "/a");
  EXPECT_EQ(WithoutTrailingDelimiter("/a//"), "/a/");
  EXPECT_EQ(WithoutTrailingDelimiter("/a"), "/a");
  EXPECT_EQ(LastDelimiterPosition("/.", "/a/b.c"), 5u);
  EXPECT_EQ(LastDelimiterPosition("/", "abc"), 0u);
}
#else
TEST(PathParts, AddsAndStripsOneDelimiter) {
  EXPECT_EQ(WithTrailingDelimiter(L""), L"");
  EXPECT_EQ(WithTrailingDelimiter(L"C:\\a"), L"C:\\a\\");
  EXPECT_EQ(WithTrailingDelimiter(L"C:\\a\\"), L"C:\\a\\");
  EXPECT_EQ(WithoutTrailingDelimiter(L"C:\\a\\"), L"C:\\a");
  EXPECT_EQ(WithoutTrailingDelimiter(L"C:\\a\\\\"), L"C:\\a\\");
  EXPECT_EQ(WithoutTrailingDelimiter(L"C:\\a"), L"C:\\a");
  EXPECT_EQ(LastDelimiterPosition(L"\\.", L"C:\\a\\b.c"), 7u);
  EXPECT_EQ(LastDelimiterPosition(L"\\/", L"abc"), 0u);
}
#endif

TEST(PathParts, GetTokenPicksNthField) {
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
    EXPECT_EQ(FieldOf(c.text, '/', c.n), c.want) << c.text << " #" << c.n;
  }
}

TEST(PathMatchSpecTest, FollowsShellPatternRules) {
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
    EXPECT_EQ(MatchesMaskList(c.name, c.spec), c.match) << c.name << " vs " << c.spec;
  }
}

TEST(PathMatchSpecTest, UpperCaseKeepsInvalidBytes) {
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
    EXPECT_EQ(FormatLocalTime(c.time), c.text) << c.zone << " " << c.time.seconds;
  }
}

TEST(FolderTest, FoldersNotFiles) {
  testing::TempTree tree;
  tree.Write("f", "x");
  tree.Folder("d");
  EXPECT_TRUE(FolderExists(tree.Path("d")));
  EXPECT_FALSE(FolderExists(tree.Path("f")));
  EXPECT_FALSE(FolderExists(tree.Path("missing")));
}

}  // namespace
}  // namespace twinsift::fs
