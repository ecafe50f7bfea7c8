// CRC-32 of files: the quick value over the first and last 8 KiB, and the full value, each with
// the keyed 128-bit hash wherever the whole file is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/content_hash.h"
#include "engine/not_checked.h"
#include "fs/file_stream.h"
#include "platform/file_system.h"

namespace twinsift::engine {

inline constexpr std::int64_t kQuickBlock = 8192;
// Full reads from the page cache are several times faster in large blocks than in 8 KiB ones,
// and a block that stays in the second-level cache lets the CRC and the hash both read it there.
inline constexpr std::size_t kFullReadBlock = 128 * 1024;
// The most of a hole taken at once between looks at the stop flag: its zeros are hashed, not
// read, at several GiB a second.
inline constexpr std::int64_t kHoleStep = 64 * 1024 * 1024;

// What the listing saw of a file. A file that no longer matches it, when opened or after it
// was read, is not the file that was listed and must not be grouped on what was read.
struct ListedAs {
  std::int64_t size = 0;
  platform::FileTime modified;
  platform::FileId id;
};

// Where a file lies, to open it by its name alone: the handle of its folder and where its name
// begins in its path. Without a handle it is opened by its whole path.
struct FileAt {
  platform::FolderHandle folder = platform::kNoFolder;
  std::size_t name_at = 0;
};

// Why a file could not be read as listed.
struct ReadProblem {
  NotCheckedReason reason = NotCheckedReason::kCannotOpen;
  int error = 0;  // errno where the reason carries one
};

// Opens the file for reading; nullptr with *problem when it cannot be opened or, given listed,
// no longer matches it.
std::unique_ptr<fs::ReadStream> OpenAsListed(platform::FileSystem& fs,
                                             const platform::PathString& path,
                                             const ListedAs* listed, ReadProblem* problem,
                                             FileAt at = {});
// After a read: true when the open file still matches listed (without it: how it was opened).
bool StillAsListed(fs::ReadStream& stream, const ListedAs* listed, ReadProblem* problem);

struct CrcResult {
  std::uint32_t crc = 0xFFFFFFFFu;
  // False when the file could not be opened or read, or did not keep its size while read.
  bool ok = false;
  // The keyed hash of the whole file, when the whole file was read.
  std::optional<Hash128> hash;
  // Why ok is false, when it is.
  NotCheckedReason reason = NotCheckedReason::kCannotOpen;
  int error = 0;
  platform::FileInfo info;  // as the open file reported it
  bool from_disk = false;   // some of it was not in the page cache
};

// Owns its read buffer and hasher: one file at a time per reader.
class CrcReader {
 public:
  explicit CrcReader(platform::FileSystem& fs, const platform::HashKey& key = {})
      : fs_(fs), hasher_(key) {}

  // Over the first and last 8 KiB when the file is longer than 16 KiB, otherwise over all of it
  // (and then with the hash). With listed, a file whose size, time or identity differ from it,
  // at open or after the read, is not ok.
  // listed_changed, the change time as listed, lets a file read whole be checked just once,
  // after the read, against the listing alone.
  CrcResult QuickCrc(const platform::PathString& name, const ListedAs* listed = nullptr,
                     FileAt at = {},
                     std::optional<platform::FileTime> listed_changed = std::nullopt);
  // The whole file, with the hash. stop, when set while the file is read, ends the read with ok
  // false.
  CrcResult FullCrc(const platform::PathString& name, const std::atomic<bool>* stop = nullptr,
                    const ListedAs* listed = nullptr);

 private:
  // QuickCrc of a file read whole in one go, checked against listed once, after the read.
  CrcResult SmallCrc(const platform::PathString& name, const ListedAs& listed,
                     platform::FileTime listed_changed, FileAt at);
  // At least size bytes. Most readers only ever read the quick blocks: a search runs dozens
  // of them at once, so the full block is taken only when needed.
  char* Buffer(std::size_t size);
  // Opens the file and checks it against the listing; nullptr with result's reason on failure.
  std::unique_ptr<fs::ReadStream> Open(const platform::PathString& name, const ListedAs* listed,
                                       CrcResult* result, FileAt at = {});
  // After the read: the file must still be as listed (or as opened).
  void CheckUnchanged(fs::ReadStream& stream, const ListedAs* listed, CrcResult* result);

  platform::FileSystem& fs_;
  ContentHasher hasher_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
};

}  // namespace twinsift::engine
