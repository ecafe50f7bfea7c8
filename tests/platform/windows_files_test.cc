// The Windows side of the platform layer on real files: listings with file IDs and the hidden
// attribute, reads at offsets, the trash, the key file and files replaced whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/report.h"
#include "engine/scanner.h"
#include "fs/path_utils.h"
#include "platform/file_operations.h"
#include "platform/hash_key.h"
#include "platform/path_text.h"
#include "platform/replacement_file.h"
#include "run_helpers.h"
#include "temp_tree.h"

namespace twinsift::platform {
namespace {

using testing::TempTree;

// Returns a reference to its argument, so in W(tree.Path("x")).c_str() the pointer lasts until the
// end of the full expression and must not be stored.
const std::wstring& W(const PathString& path) {
  return path;
}

bool Exists(const PathString& path) {
  return ::GetFileAttributesW(W(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Binary mode keeps line ends as they are on disk; text mode would hide a "\r\n" written in place
// of "\n".
std::string Read(const PathString& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointer leads into the vector, so it holds only until the vector is changed or filled again;
// it is null when the name is absent.
const DirEntry* Find(const std::vector<DirEntry>& entries, const PathString& name) {
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const DirEntry& e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

TEST(WindowsListing, EntriesCarryVolumeAndFileIndexSoHardLinksAreOneFile) {
  TempTree tree;
  tree.Write("\u65e5\u672c/a.bin", "same bytes");
  tree.Write("\u65e5\u672c/b.bin", "same bytes");
  ASSERT_TRUE(
      testing::MakeHardLink(tree.Path("\u65e5\u672c/a.bin"), tree.Path("\u65e5\u672c/link.bin")));
  tree.Folder("\u65e5\u672c/sub");
  std::vector<DirEntry> entries;
  int error = 0;
  ASSERT_TRUE(RealFileSystem().ListFolder(tree.Path("\u65e5\u672c"), &entries, &error)) << error;
  // Three files and the subfolder; "." and ".." must not be listed.
  ASSERT_EQ(entries.size(), 4u);
  const DirEntry* a = Find(entries, L"a.bin");
  const DirEntry* b = Find(entries, L"b.bin");
  const DirEntry* link = Find(entries, L"link.bin");
  const DirEntry* sub = Find(entries, L"sub");
  ASSERT_TRUE(a && b && link && sub);
  EXPECT_EQ(a->kind, EntryKind::kFile);
  EXPECT_EQ(a->size, 10);
  EXPECT_EQ(sub->kind, EntryKind::kFolder);
  EXPECT_EQ(a->id, link->id);
  // Equal content is not enough to be one file: b.bin has the same bytes as a.bin but an identity
  // of its own.
  EXPECT_NE(a->id, b->id);
  FileInfo info;
  ASSERT_TRUE(RealFileSystem().Stat(tree.Path("\u65e5\u672c/b.bin"), &info, &error));
  EXPECT_EQ(info.id, b->id) << "the listing and Stat must name a file alike";
  EXPECT_EQ(info.modified, b->modified);
  ASSERT_TRUE(RealFileSystem().Stat(tree.Path("\u65e5\u672c/a.bin"), &info, &error));
  EXPECT_EQ(info.links, 2u);
  EXPECT_FALSE(RealFileSystem().ListFolder(tree.Path("missing"), &entries, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(RealFileSystem().ListFolder(tree.Path("\u65e5\u672c/a.bin"), &entries, &error));
}

TEST(WindowsListing, TheHiddenAttributeHidesAndTheScanLeavesSuchFilesOut) {
  TempTree tree;
  tree.Write("shown.txt", "x");
  tree.Write("secret.txt", "x");
  tree.Write("folder/inner.txt", "x");
  ASSERT_TRUE(::SetFileAttributesW(W(tree.Path("secret.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Only the folder gets the attribute. inner.txt is not hidden itself, so its absence from the
  // first scan shows that a hidden folder is not entered.
  ASSERT_TRUE(::SetFileAttributesW(W(tree.Path("folder")).c_str(),
                                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  std::vector<DirEntry> entries;
  int error = 0;
  ASSERT_TRUE(RealFileSystem().ListFolder(tree.root(), &entries, &error));
  ASSERT_TRUE(Find(entries, L"secret.txt") && Find(entries, L"shown.txt"));
  EXPECT_TRUE(IsHidden(*Find(entries, L"secret.txt")));
  EXPECT_TRUE(IsHidden(*Find(entries, L"folder")));
  EXPECT_FALSE(IsHidden(*Find(entries, L"shown.txt")));

  for (bool include_hidden : {false, true}) {
    engine::FileTable table;
    engine::ScanOptions options;
    options.IncludeHidden = include_hidden;
    engine::Scanner scanner(RealFileSystem(), table, options, {});
    scanner.ScanFolderTree(tree.root(), {"*.*", 0, 0, {}, {}});
    std::vector<PathString> names;
    for (const engine::FileEntry& e : table.Entries()) {
      names.push_back(platform::NameOf(table.Path(e)));
    }
    // Sorted because the order in which the scan finds files is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, include_hidden
                         ? (std::vector<PathString>{L"inner.txt", L"secret.txt", L"shown.txt"})
                         : (std::vector<PathString>{L"shown.txt"}));
  }
}

// Files held in memory, in one folder. Wine keeps names as Linux UTF-8 and refuses one that is
// not valid UTF-16, which NTFS takes; such a name is listed from here as NTFS would list it.
class MemoryFolder final : public FileSystem {
 public:
  MemoryFolder(PathString folder, std::map<PathString, std::string> files)
      : folder_(std::move(folder)), files_(std::move(files)) {}

  bool ListFolder(const PathString& folder, std::vector<DirEntry>* entries, int* error) override {
    entries->clear();
    // Both sides get an ending delimiter, so the folder matches whether or not it was given with
    // one.
    if (fs::EndingInDelimiter(folder) != fs::EndingInDelimiter(folder_)) {
      *error = ENOENT;
      return false;
    }
    for (const auto& [name, bytes] : files_) {
      DirEntry entry;
      entry.name = name;
      entry.kind = EntryKind::kFile;
      entry.size = static_cast<std::int64_t>(bytes.size());
      entry.modified = {1'700'000'000, 0};
      // Taken from InfoOf, as in Stat and OpenRead, so a file has the same identity however it is
      // reached.
      entry.id = InfoOf(name).id;
      entries->push_back(entry);
    }
    return true;
  }

  // The returned file refers to the bytes in files_ without copying them, so it must not outlive
  // this folder.
  std::unique_ptr<ReadableFile> OpenRead(const PathString& path, int* error) override {
    const auto found = files_.find(platform::NameOf(path));
    if (fs::FolderWithDelimiterOf(path) != fs::EndingInDelimiter(folder_) ||
        found == files_.end()) {
      *error = ENOENT;
      return nullptr;
    }
    return std::make_unique<File>(InfoOf(found->first), found->second);
  }

  bool Stat(const PathString& path, FileInfo* info, int* error) override {
    // Looks only at the last part of the path; unlike OpenRead, it does not compare the folder.
    if (!files_.contains(platform::NameOf(path))) {
      *error = ENOENT;
      return false;
    }
    *info = InfoOf(platform::NameOf(path));
    return true;
  }

 private:
  class File final : public ReadableFile {
   public:
    File(const FileInfo& info, const std::string& bytes) : info_(info), bytes_(bytes) {}
    const FileInfo& Info() const override { return info_; }
    // Reads through ReadAt and then moves the position by what was read, so ReadAt itself leaves
    // the position alone.
    std::int64_t Read(void* buffer, std::size_t n) override {
      const std::int64_t got = ReadAt(buffer, n, position_);
      position_ += got;
      return got;
    }
    std::int64_t ReadAt(void* buffer, std::size_t n, std::int64_t offset) override {
      // Start and length are both cut to the content. With 14 bytes, 100 asked for at offset 10
      // give 4, and a read at offset 20 gives 0.
      const std::size_t at = std::min(static_cast<std::size_t>(offset), bytes_.size());
      const std::size_t got = std::min(n, bytes_.size() - at);
      std::memcpy(buffer, bytes_.data() + at, got);
      return static_cast<std::int64_t>(got);
    }
    bool Seek(std::int64_t position) override {
      position_ = position;
      return true;
    }
    std::int64_t Position() const override { return position_; }
    // Reports what was known at opening, so the file never seems to have changed while it was
    // read.
    bool StatNow(FileInfo* info, int*) override {
      *info = info_;
      return true;
    }

   private:
    FileInfo info_;
    const std::string& bytes_;
    std::int64_t position_ = 0;
  };

  // The name must be in files_, since at() throws otherwise; the callers make sure of that first.
  FileInfo InfoOf(const PathString& name) const {
    FileInfo info;
    info.kind = EntryKind::kFile;
    info.size = static_cast<std::int64_t>(files_.at(name).size());
    info.modified = {1'700'000'000, 0};
    // The second number is the file's place in the map's order, counted from 1: the odd name gets
    // 1 and plain.bin 2. They must differ, because files with equal IDs count as one file under
    // two names.
    info.id = {7, static_cast<std::uint64_t>(std::distance(files_.begin(), files_.find(name))) + 1};
    return info;
  }

  PathString folder_;
  std::map<PathString, std::string> files_;
};

// A name that is not valid UTF-16 is listed, read and grouped like any other; the JSON report
// shows U+FFFD for the unpaired surrogate and keeps the name's WTF-8 bytes in path_b64.
TEST(WindowsNames, AnUnpairedSurrogateIsFoundAndReportedWhole) {
  const PathString odd_name = L"odd\xD800.bin";
  // Equal content makes the two files one group, so both appear in the result.
  MemoryFolder folder(L"C:\\data",
                      {{odd_name, "the same bytes"}, {L"plain.bin", "the same bytes"}});
  engine::Search run(folder, {});
  const std::optional<engine::SearchResult> result =
      testing::RunToEnd(run, {testing::Row(L"C:\\data")});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->files.size(), 2u);
  EXPECT_EQ(result->files[0].Path(), L"C:\\data\\" + odd_name);

  engine::RunReport report;
  // Only a pointer is kept, so result has to live until the report is written.
  report.records = &result->files;
  std::string json;
  ASSERT_TRUE(engine::WriteReport(report, engine::ReportFormat::kJson, [&](std::string_view s) {
    json += s;
    return true;
  }));
  // The raw strings hold JSON text, where each backslash is doubled. The argument of Base64 is an
  // ordinary literal, so the encoded path has single backslashes and the surrogate's own three
  // bytes.
  EXPECT_NE(json.find(R"({"path": "C:\\data\\odd)"
                      "\xef\xbf\xbd"
                      R"(.bin", "path_b64": ")" +
                      engine::Base64("C:\\data\\odd\xed\xa0\x80.bin") + "\""),
            std::string::npos)
      << json;
}

TEST(WindowsReading, ReadsAtOffsetsWithoutMovingThePosition) {
  TempTree tree;
  const std::string bytes = testing::Bytes(300000, 5);
  const PathString path = tree.Write("data.bin", bytes);
  int error = 0;
  auto file = RealFileSystem().OpenRead(path, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->Info().size, 300000);
  std::string buffer(1000, '\0');
  EXPECT_EQ(file->ReadAt(buffer.data(), 1000, 250000), 1000);
  EXPECT_EQ(buffer, bytes.substr(250000, 1000));
  EXPECT_EQ(file->ReadAt(buffer.data(), 1000, 299500), 500);  // short at the end
  EXPECT_EQ(file->ReadAt(buffer.data(), 1000, 400000), 0);
  // Starts at byte 0 although three ReadAt calls came before, which shows that they did not move
  // the position.
  EXPECT_EQ(file->Read(buffer.data(), 1000), 1000);
  EXPECT_EQ(buffer, bytes.substr(0, 1000));
  EXPECT_EQ(file->Position(), 1000);
  EXPECT_FALSE(RealFileSystem().OpenRead(tree.Path("missing"), &error));
  EXPECT_EQ(error, ENOENT);
  // A folder cannot be opened as a file; only the failure is checked, not its code.
  EXPECT_FALSE(RealFileSystem().OpenRead(tree.root(), &error));
}

TEST(WindowsLongPaths, FilesPastMaxPathAreWrittenListedReadAndDeleted) {
  TempTree tree;
  PathString folder = tree.root();
  // Six levels of 60 characters and a delimiter add 366 to the root, well past the 260 of
  // MAX_PATH, while each single name stays within the limit for one.
  for (int level = 0; level < 6; ++level) {
    folder += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + level));
    // The direct system call needs the path in the form SystemPath gives; the platform functions
    // below are handed the plain path.
    ASSERT_TRUE(::CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) << level;
  }
  const PathString file = folder + L"\\\u00e9t\u00e9.bin";
  ASSERT_GT(W(file).size(), 360u);
  ReplacementFile out;
  std::string error;
  ASSERT_TRUE(out.Open(file, &error)) << error;
  ASSERT_TRUE(out.Write("far down"));
  ASSERT_TRUE(out.Commit(&error)) << error;
  std::vector<DirEntry> entries;
  int list_error = 0;
  ASSERT_TRUE(RealFileSystem().ListFolder(folder, &entries, &list_error)) << list_error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, L"\u00e9t\u00e9.bin");
  auto read = RealFileSystem().OpenRead(file, &list_error);
  ASSERT_TRUE(read) << list_error;
  char buffer[16];
  // "far down" is 8 bytes, so the read stops short of the 16 asked for.
  EXPECT_EQ(read->Read(buffer, sizeof buffer), 8);
  // Closes the file before it is deleted: an open handle can make Windows refuse the deletion or
  // keep the name until it is closed.
  read.reset();
  EXPECT_EQ(DeleteFileForGood(file).value(), 0);
  EXPECT_FALSE(RealFileSystem().OpenRead(file, &list_error));
}

TEST(WindowsFileOperations, TrashTakesTheItemAway) {
  TempTree tree;
  tree.Write("t/a.txt", "a");
  EXPECT_EQ(MoveToTrash(tree.Path("t/a.txt")).value(), 0);
  EXPECT_FALSE(Exists(tree.Path("t/a.txt")));
  // The item is gone by now, so a second attempt must report that instead of success.
  EXPECT_EQ(MoveToTrash(tree.Path("t/a.txt")).value(), ENOENT);
}

TEST(WindowsKeyFile, CreatedOnceThenReadBackBelowAppData) {
  TempTree tree;
  testing::ScopedEnv appdata("APPDATA", PathText(tree.Path("roaming")));
  EXPECT_EQ(DefaultHashKeyFile(), tree.Path("roaming/Twinsift/content-hash-key"));
  HashKey first, again;
  std::string error;
  ASSERT_TRUE(LoadOrCreateHashKey(DefaultHashKeyFile(), &first, &error)) << error;
  ASSERT_TRUE(LoadOrCreateHashKey(DefaultHashKeyFile(), &again, &error)) << error;
  EXPECT_EQ(first, again);
  EXPECT_NE(first, HashKey{});
  // A damaged key file is replaced by a good one.
  tree.Write("roaming/Twinsift/content-hash-key", "short");
  std::string warning;
  // Overwrites again with the new key, while first still holds the old one for the comparison
  // below.
  ASSERT_TRUE(LoadOrCreateHashKey(DefaultHashKeyFile(), &again, &error, &warning)) << error;
  EXPECT_NE(warning.find("held 5 bytes instead of 16"), std::string::npos) << warning;
  EXPECT_NE(first, again);
  EXPECT_EQ(Read(DefaultHashKeyFile()).size(), 16u);
}

TEST(WindowsReplacementFile, TheTargetChangesOnlyOnCommit) {
  TempTree tree;
  const PathString target = tree.Write("out.txt", "before");
  {
    // This object leaves its scope without Commit, so the half-written content must be dropped and
    // the target keep its old bytes.
    ReplacementFile file;
    std::string error;
    ASSERT_TRUE(file.Open(target, &error)) << error;
    ASSERT_TRUE(file.Write("half"));
  }
  EXPECT_EQ(Read(target), "before");
  ReplacementFile file;
  std::string error;
  ASSERT_TRUE(file.Open(target, &error)) << error;
  ASSERT_TRUE(file.Write("after\n"));
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(Read(target), "after\n");
  std::vector<DirEntry> entries;
  int list_error = 0;
  ASSERT_TRUE(RealFileSystem().ListFolder(tree.root(), &entries, &list_error));
  // Counts leftovers of both the abandoned and the committed write, since both had the same target
  // folder.
  EXPECT_EQ(entries.size(), 1u) << "a temporary file was left behind";
  // The same object is opened again after its commit. A missing folder is an error here and is not
  // created.
  EXPECT_FALSE(file.Open(tree.Path("missing/out.txt"), &error));
}

}  // namespace
}  // namespace twinsift::platform
