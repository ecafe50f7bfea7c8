#include "engine/crc_file.h"

#include "engine/crc32.h"

namespace twinsift::engine {

char* CrcReader::Buffer() {
  if (!buffer_) buffer_.reset(new char[kFullReadBlock]);
  return buffer_.get();
}

std::uint32_t CrcReader::QuickCrc(fs::TMyFileStream& stream, bool* ok) {
  char* buffer = Buffer();
  const std::int64_t size = stream.Size();
  std::int64_t wanted, got;
  if (size > 2 * kQuickBlock) {
    wanted = 2 * kQuickBlock;
    got = stream.ReadAt(buffer, kQuickBlock, 0);
    if (got == kQuickBlock) {
      std::int64_t tail = stream.ReadAt(buffer + kQuickBlock, kQuickBlock, size - kQuickBlock);
      got = tail < 0 ? -1 : got + tail;
    }
  } else {
    wanted = size;
    got = stream.ReadAt(buffer, static_cast<std::size_t>(size), 0);
    // One byte past the size tells whether the file has grown since it was measured.
    char probe;
    if (got == size && stream.ReadAt(&probe, 1, size) != 0) got = -1;
  }
  *ok = got == wanted;
  return Crc32Update(0, buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
}

std::uint32_t CrcReader::FullCrc(fs::TMyFileStream& stream, bool* ok,
                                 const std::atomic<bool>* stop) {
  char* buffer = Buffer();
  const std::int64_t size = stream.Size();
  std::uint32_t crc = 0;
  std::int64_t position = 0;
  bool read_failed = false;
  while (position < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      read_failed = true;
      break;
    }
    std::int64_t got = stream.ReadAt(buffer, kFullReadBlock, position);
    if (got <= 0) {
      read_failed = got < 0;
      break;
    }
    crc = Crc32Update(crc, buffer, static_cast<std::size_t>(got));
    position += got;
  }
  char probe;
  *ok = !read_failed && position == size && stream.ReadAt(&probe, 1, size) == 0;
  return crc;
}

CrcResult CrcReader::QuickCrc(const platform::PathString& name) {
  CrcResult result;
  try {
    fs::TMyFileStream stream(fs_, name);
    result.info = stream.Info();
    result.Crc = QuickCrc(stream, &result.Ok);
  } catch (const fs::EFOpenError&) {
    result.Crc = 0xFFFFFFFFu;
    result.Ok = false;
  }
  return result;
}

CrcResult CrcReader::FullCrc(const platform::PathString& name, const std::atomic<bool>* stop) {
  CrcResult result;
  try {
    fs::TMyFileStream stream(fs_, name);
    result.info = stream.Info();
    result.Crc = FullCrc(stream, &result.Ok, stop);
  } catch (const fs::EFOpenError&) {
    result.Crc = 0xFFFFFFFFu;
    result.Ok = false;
  }
  return result;
}

}  // namespace twinsift::engine
