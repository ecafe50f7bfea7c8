// Path rules that only Windows has: drive letters, shares, two separators and names that differ
// only in case.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "fs/path_utils.h"
#include "platform/file_operations.h"
#include "platform/system_folders.h"

namespace twinsift::platform {
namespace {

// A folder contains itself and what lies below it. The match has to end at a whole path component,
// so C:\WindowsApps is outside C:\Windows although its text begins the same way. Letter case, the
// kind of separator and a trailing separator make no difference.
TEST(WindowsPaths, SystemFolderPrefixes) {
  const struct {
    const wchar_t* folder;
    const wchar_t* path;
    bool contains;
  } cases[] = {
      {L"C:\\Windows", L"C:\\Windows", true},
      {L"C:\\Windows", L"C:\\Windows\\System32\\a.dll", true},
      {L"C:\\Windows", L"c:\\WINDOWS\\system32", true},
      {L"C:\\Windows", L"C:/Windows/System32", true},
      {L"C:/Windows/", L"C:\\Windows", true},
      {L"C:\\Windows", L"C:\\Windows\\", true},
      {L"C:\\Windows", L"C:\\WindowsApps", false},
      {L"C:\\Windows", L"D:\\Windows", false},
      {L"C:\\Windows", L"C:\\", false},
      {L"C:\\", L"C:\\Users\\ann", true},
      {L"C:\\", L"c:/users", true},
      {L"C:", L"C:\\Users", true},
      {L"C:\\", L"D:\\Users", false},
      {L"\\\\server\\share", L"\\\\server\\share\\photos\\a.jpg", true},
      {L"\\\\server\\share", L"//SERVER/Share/photos", true},
      {L"\\\\server\\share", L"\\\\server\\shared\\photos", false},
      {L"\\\\server\\share\\", L"\\\\server\\share", true},
      {L"C:\\\u00c4rger", L"c:\\\u00e4RGER\\x", true},
      {L"C:\\\u00c4rger", L"C:\\\u00c4rgernis", false},
      {L"C:\\\u0416\u0443\u043a", L"C:\\\u0436\u0423\u041a\\file", true},
  };
  // Both values are streamed so that a failing row can be told from the others in the loop.
  for (const auto& c : cases) {
    EXPECT_EQ(SystemFolderContains({c.folder}, c.path), c.contains) << c.folder << " / " << c.path;
  }
}

// Runs against the real folders of the machine, so it checks relations between them and not fixed
// full paths.
TEST(WindowsPaths, SystemFoldersAreTheWindowsAndProgramFolders) {
  const std::vector<PathString> folders = SystemFolders();
  // ASSERT ends the test here on an empty list; front() below would be undefined on one.
  ASSERT_FALSE(folders.empty());
  // The Windows folder comes first, then Program Files and ProgramData where they exist.
  EXPECT_TRUE(SystemFolderContains({folders.front()}, folders.front() + L"\\system32"));
  // Compares the last component exactly, case included, which is why the Windows folder is looked
  // up in two spellings below.
  const auto named = [&](const wchar_t* name) {
    for (const PathString& f : folders) {
      if (platform::NameOf(f) == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(named(L"windows") || named(L"Windows"));
  EXPECT_TRUE(named(L"Program Files"));
  EXPECT_TRUE(named(L"ProgramData"));
  for (const PathString& f : folders) {
    // With an error_code, is_directory returns false on failure instead of throwing, so a bad
    // entry fails only its own check.
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_directory(f, error)) << f;
    EXPECT_FALSE(SystemFolderContains({f}, L"C:\\Users")) << f;
  }
}

// A drive counts as a root with or without its separator, and so does a share with or without a
// trailing one. One folder below the drive is no longer a root.
TEST(WindowsPaths, RootsAreNeverRemoved) {
  const struct {
    const wchar_t* path;
    bool root;
  } cases[] = {
      {L"C:\\", true},
      {L"C:", true},
      {L"c:/", true},
      {L"\\\\server\\share", true},
      {L"\\\\server\\share\\", true},
      {L"C:\\windows", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRootOrMountPoint(c.path), c.root) << c.path;
}

// The folder keeps its last separator as written, so folder and name joined give the path back. A
// dot in a folder name, as in C:\a.d\b, is no extension, and of several dots in a name the last
// one counts: x.tar.gz gives .gz.
TEST(WindowsPaths, PartsOfAPathWithEitherSeparator) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* extension;
  } cases[] = {
      {L"C:\\a\\b.txt", L"C:\\a\\", L"b.txt", L".txt"},
      {L"C:/a/b.txt", L"C:/a/", L"b.txt", L".txt"},
      {L"C:\\a.d\\b", L"C:\\a.d\\", L"b", L""},
      {L"C:\\a.d/b", L"C:\\a.d/", L"b", L""},
      {L"\\\\srv\\share\\x.tar.gz", L"\\\\srv\\share\\", L"x.tar.gz", L".gz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs::FolderWithDelimiterOf(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::NameOf(c.path), c.name) << c.path;
    EXPECT_EQ(fs::ExtensionOf(c.path), c.extension) << c.path;
  }
}

// Names are wide and masks narrow, so both must reach a common form before letters are compared.
// Case is folded but accents are kept: ete.png does not match a name written with accents.
TEST(WindowsPaths, MasksFoldNonAsciiLettersWithoutTheCRuntimesLocale) {
  const struct {
    const wchar_t* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {L"\u00c4RGER.TXT", "\u00e4rger.*", true},
      {L"\u0416\u0423\u041a.jpg", "\u0436\u0443\u043a*", true},
      {L"\u00e9t\u00e9.png", "\u00c9T\u00c9.PNG", true},
      {L"\u00e9t\u00e9.png", "ete.png", false},
      // A pair of surrogates is one character; an unpaired one is one of its own.
      {L"\U0001F600.png", "?.png", true},
      {L"a\xD800.txt", "a?.txt", true},
      {L"a\xD800.txt", "A*.TXT", true},
      {L"a\xD800.txt", "a.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fs::MatchesAnyPattern(c.name, c.mask), c.matches) << c.name << " " << c.mask;
  }
}

}  // namespace
}  // namespace twinsift::platform
