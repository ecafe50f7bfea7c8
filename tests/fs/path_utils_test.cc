#include "fs/path_utils.h"

#include <gtest/gtest.h>

#include <ctime>

#include "temp_tree.h"

namespace twinsift::fs {
namespace {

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
    EXPECT_EQ(WideExtractFilePath(c.path), c.folder);
    EXPECT_EQ(WideExtractFileName(c.path), c.name);
    EXPECT_EQ(WideExtractFileExt(c.path), c.ext);
  }
  EXPECT_EQ(WideChangeFileExt("/d/a.tar.gz", ".bz2"), "/d/a.tar.bz2");
  EXPECT_EQ(WideChangeFileExt("/d.x/a", ".png"), "/d.x/a.png");
}

TEST(PathParts, AddsAndStripsOneDelimiter) {
  EXPECT_EQ(WideAddBackslash(""), "");
  EXPECT_EQ(WideAddBackslash("/a"), "/a/");
  EXPECT_EQ(WideAddBackslash("/a/"), "/a/");
  EXPECT_EQ(WideStripBackslash("/a/"), "/a");
  EXPECT_EQ(WideStripBackslash("/a//"), "/a/");
  EXPECT_EQ(WideStripBackslash("/a"), "/a");
  EXPECT_EQ(StripDriveOrShare("/home/ann/Photos"), "/home/ann/Photos");
  EXPECT_EQ(WideLastDelimiter("/.", "/a/b.c"), 5u);
  EXPECT_EQ(WideLastDelimiter("/", "abc"), 0u);
}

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
    EXPECT_EQ(GetToken(c.text, '/', c.n), c.want) << c.text << " #" << c.n;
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
    EXPECT_EQ(PathMatchSpec(c.name, c.spec), c.match) << c.name << " vs " << c.spec;
  }
}

TEST(PathMatchSpecTest, UpperCaseKeepsInvalidBytes) {
  EXPECT_EQ(WideUpperCase("abc\xff"
                          "é"),
            "ABC\xff"
            "É");
  EXPECT_EQ(WideUpperCase(""), "");
}

TEST(FileAge, DosDateRoundTripsToDateTime) {
  // 2024-02-29 13:45:31 local: the DOS time keeps even seconds only.
  struct tm t = {};
  t.tm_year = 124;
  t.tm_mon = 1;
  t.tm_mday = 29;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 31;
  t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  std::int32_t dos = DosDateTimeFromFileTime(platform::FileTimeFromUnix(when, 0));
  ASSERT_NE(dos, -1);
  EXPECT_EQ(FormatDateTimeIso(FileDateToDateTime(dos)), "2024-02-29 13:45:30");
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
  // Before 1980 there is no DOS date.
  EXPECT_EQ(DosDateTimeFromFileTime(platform::FileTimeFromUnix(100, 0)), -1);
  EXPECT_EQ(FileDateToDateTime(-1), 0.0);
}

TEST(FileAge, ReadsFilesNotFolders) {
  testing::TempTree tree;
  tree.Write("f", "x");
  tree.SetModified("f", 1'700'000'000);
  tree.Folder("d");
  std::int32_t age = WideFileAge(tree.Path("f"));
  EXPECT_EQ(age, DosDateTimeFromFileTime(platform::FileTimeFromUnix(1'700'000'000, 0)));
  EXPECT_EQ(WideFileAge(tree.Path("d")), -1);
  EXPECT_EQ(WideFileAge(tree.Path("missing")), -1);
  EXPECT_TRUE(WideDirectoryExists(tree.Path("d")));
  EXPECT_FALSE(WideDirectoryExists(tree.Path("f")));
  EXPECT_FALSE(WideDirectoryExists(tree.Path("missing")));
}

}  // namespace
}  // namespace twinsift::fs
