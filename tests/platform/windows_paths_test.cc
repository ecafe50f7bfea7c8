// Path rules that only Windows has: drive letters, shares, two separators and names that differ
// only in case.
#include <gtest/gtest.h>

#include "fs/path_utils.h"
#include "platform/file_operations.h"
#include "platform/system_folders.h"

namespace twinsift::platform {
namespace {

TEST(WindowsPaths, SystemFolderPrefixes) {
  const struct {
    const char* folder;
    const char* path;
    bool contains;
  } cases[] = {
      {"C:\\Windows", "C:\\Windows", true},
      {"C:\\Windows", "C:\\Windows\\System32\\a.dll", true},
      {"C:\\Windows", "c:\\WINDOWS\\system32", true},
      {"C:\\Windows", "C:/Windows/System32", true},
      {"C:/Windows/", "C:\\Windows", true},
      {"C:\\Windows", "C:\\Windows\\", true},
      {"C:\\Windows", "C:\\WindowsApps", false},
      {"C:\\Windows", "D:\\Windows", false},
      {"C:\\Windows", "C:\\", false},
      {"C:\\", "C:\\Users\\ann", true},
      {"C:\\", "c:/users", true},
      {"C:", "C:\\Users", true},
      {"C:\\", "D:\\Users", false},
      {"\\\\server\\share", "\\\\server\\share\\photos\\a.jpg", true},
      {"\\\\server\\share", "//SERVER/Share/photos", true},
      {"\\\\server\\share", "\\\\server\\shared\\photos", false},
      {"\\\\server\\share\\", "\\\\server\\share", true},
      {"C:\\\u00c4rger", "c:\\\u00e4RGER\\x", true},
      {"C:\\\u00c4rger", "C:\\\u00c4rgernis", false},
      {"C:\\\u0416\u0443\u043a", "C:\\\u0436\u0423\u041a\\file", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemFolderContains({c.folder}, c.path), c.contains) << c.folder << " / " << c.path;
  }
}

TEST(WindowsPaths, SystemFoldersAreTheWindowsAndProgramFolders) {
  const std::vector<PathString> folders = SystemFolders();
  ASSERT_FALSE(folders.empty());
  // The Windows folder comes first, then Program Files and ProgramData where they exist.
  EXPECT_TRUE(SystemFolderContains({folders.front()}, folders.front() + "\\system32"));
  const auto named = [&](const char* name) {
    for (const PathString& f : folders) {
      if (fs::FileNamePartOf(f) == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(named("windows") || named("Windows"));
  EXPECT_TRUE(named("Program Files"));
  EXPECT_TRUE(named("ProgramData"));
  for (const PathString& f : folders) {
    EXPECT_TRUE(fs::FolderExists(f)) << f;
    EXPECT_FALSE(SystemFolderContains({f}, "C:\\Users")) << f;
  }
}

TEST(WindowsPaths, RootsAreNeverRemoved) {
  const struct {
    const char* path;
    bool root;
  } cases[] = {
      {"C:\\", true},
      {"C:", true},
      {"c:/", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\", true},
      {"C:\\windows", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRootOrMountPoint(c.path), c.root) << c.path;
}

TEST(WindowsPaths, PartsOfAPathWithEitherSeparator) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\", "b.txt", ".txt"},
      {"C:/a/b.txt", "C:/a/", "b.txt", ".txt"},
      {"C:\\a.d\\b", "C:\\a.d\\", "b", ""},
      {"C:\\a.d/b", "C:\\a.d/", "b", ""},
      {"\\\\srv\\share\\x.tar.gz", "\\\\srv\\share\\", "x.tar.gz", ".gz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs::FolderPartOf(c.path), c.folder) << c.path;
    EXPECT_EQ(fs::FileNamePartOf(c.path), c.name) << c.path;
    EXPECT_EQ(fs::ExtensionOf(c.path), c.extension) << c.path;
  }
}

TEST(WindowsPaths, MasksFoldNonAsciiLettersWithoutTheCRuntimesLocale) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"\u00c4RGER.TXT", "\u00e4rger.*", true},
      {"\u0416\u0423\u041a.jpg", "\u0436\u0443\u043a*", true},
      {"\u00e9t\u00e9.png", "\u00c9T\u00c9.PNG", true},
      {"\u00e9t\u00e9.png", "ete.png", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs::MatchesMaskList(c.name, c.mask), c.matches) << c.name << " " << c.mask;
  }
}

}  // namespace
}  // namespace twinsift::platform
