// Reads files of one size together, block by block, and sorts them into classes of identical
// content as their blocks part. The CRC-32 and the hash are taken once per class, from the
// blocks its files share, so each byte is hashed once however many copies hold it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/content_hash.h"
#include "engine/crc_file.h"
#include "engine/not_checked.h"
#include "platform/file_system.h"
#include "platform/hash_key.h"

namespace twinsift::engine {

// More files than this are read in several batches, to bound open files and buffers.
inline constexpr std::size_t kMaxLockStepFiles = 16;

struct LockStepFile {
  platform::PathString path;
  ListedAs listed;
  // Its checksums are wanted even when it has no duplicate (they will be remembered): it is
  // read to its end although it parts from every other file.
  bool read_whole = false;
  FileAt at;
};

struct LockStepResult {
  bool ok = false;
  NotCheckedReason reason = NotCheckedReason::kCannotOpen;  // when not ok
  int error = 0;
  std::size_t content = 0;  // files with the same value here had equal bytes, read as listed
  // With every_candidate: the file parted from every other file of the call, so it was not read
  // to its end and has no crc or hash. It has no duplicate. Never set for a file read_whole.
  bool alone = false;
  std::uint32_t crc = 0;
  Hash128 hash;
};

class LockStepReader {
 public:
  LockStepReader(platform::FileSystem& fs, const platform::HashKey& key) : fs_(fs), key_(key) {}

  // Every file must have been listed with the given size. One result per file, in order. stop,
  // when set, ends the reading with every file not ok; bytes_read, when given, grows by every
  // block read or hole passed over, for a progress display. Holes are not read: their bytes are
  // zeros, and a file with a hole equals one with written zeros there. every_candidate tells that
  // no file outside the call could match these, so a file that parts from all the others need not
  // be read on.
  std::vector<LockStepResult> Read(const std::vector<LockStepFile>& files, std::int64_t size,
                                   const std::atomic<bool>* stop = nullptr,
                                   std::atomic<std::int64_t>* bytes_read = nullptr,
                                   bool every_candidate = false);

 private:
  struct Content {
    std::vector<std::size_t> members;  // files still equal; the first is the one hashed
    std::unique_ptr<ContentHasher> hasher;
  };
  std::unique_ptr<ContentHasher> NewHasher();

  platform::FileSystem& fs_;
  platform::HashKey key_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<std::unique_ptr<ContentHasher>> spare_;  // hashers kept for the next call
};

}  // namespace twinsift::engine
