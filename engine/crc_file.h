// CRC-32 of files: the quick value over the first and last 8 KiB, and the full value.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "fs/file_stream.h"
#include "platform/file_system.h"

namespace twinsift::engine {

inline constexpr std::int64_t kQuickBlock = 8192;
// Full reads from the page cache are several times faster in large blocks than in 8 KiB ones.
inline constexpr std::size_t kFullReadBlock = 1024 * 1024;

struct CrcResult {
  std::uint32_t Crc = 0xFFFFFFFFu;
  // False when the file could not be opened or read, or did not keep its size while read.
  bool Ok = false;
  platform::FileInfo info;  // as the open file reported it
};

// Owns its read buffer: one CRC at a time per reader.
class CrcReader {
 public:
  explicit CrcReader(platform::FileSystem& fs) : fs_(fs) {}

  // Over the first and last 8 KiB when the stream is longer than 16 KiB, otherwise over all of
  // it. Ok is false when fewer bytes than that could be read.
  std::uint32_t QuickCrc(fs::TMyFileStream& stream, bool* ok);
  // stop, when set while the file is read, ends the read with Ok false.
  std::uint32_t FullCrc(fs::TMyFileStream& stream, bool* ok,
                        const std::atomic<bool>* stop = nullptr);

  CrcResult QuickCrc(const platform::PathString& name);
  CrcResult FullCrc(const platform::PathString& name, const std::atomic<bool>* stop = nullptr);

 private:
  char* Buffer();

  platform::FileSystem& fs_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace twinsift::engine
