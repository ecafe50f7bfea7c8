#include "engine/crc_file.h"

#include <cerrno>

#include "engine/crc32.h"

namespace twinsift::engine {

namespace {

bool Matches(const platform::FileInfo& info, const ListedAs& listed) {
  return info.size == listed.size && info.modified == listed.modified && info.id == listed.id;
}

void Fail(CrcResult* result, NotCheckedReason reason, int error = 0) {
  result->Ok = false;
  result->hash.reset();
  result->reason = reason;
  result->error = error;
}

}  // namespace

char* CrcReader::Buffer() {
  if (!buffer_) buffer_.reset(new char[kFullReadBlock]);
  return buffer_.get();
}

std::unique_ptr<fs::TMyFileStream> CrcReader::Open(const platform::PathString& name,
                                                   const ListedAs* listed, CrcResult* result) {
  std::unique_ptr<fs::TMyFileStream> stream;
  try {
    stream = std::make_unique<fs::TMyFileStream>(fs_, name);
  } catch (const fs::EFOpenError& e) {
    if (e.error_code() == ENOENT) {
      Fail(result, NotCheckedReason::kVanished, ENOENT);
    } else {
      Fail(result, NotCheckedReason::kCannotOpen, e.error_code());
    }
    return nullptr;
  }
  result->info = stream->Info();
  if (listed != nullptr && !Matches(result->info, *listed)) {
    Fail(result, NotCheckedReason::kChangedSinceListed);
    return nullptr;
  }
  return stream;
}

void CrcReader::CheckUnchanged(fs::TMyFileStream& stream, const ListedAs* listed,
                               CrcResult* result) {
  if (!result->Ok) return;
  platform::FileInfo now;
  int error = 0;
  if (!stream.StatNow(&now, &error)) {
    Fail(result, NotCheckedReason::kReadError, error);
    return;
  }
  const ListedAs as_opened{result->info.size, result->info.modified, result->info.id};
  if (!Matches(now, listed != nullptr ? *listed : as_opened)) {
    Fail(result, NotCheckedReason::kChangedWhileRead);
  }
}

CrcResult CrcReader::QuickCrc(const platform::PathString& name, const ListedAs* listed) {
  CrcResult result;
  auto stream = Open(name, listed, &result);
  if (!stream) return result;
  char* buffer = Buffer();
  const std::int64_t size = stream->Size();
  std::int64_t wanted, got;
  if (size > 2 * kQuickBlock) {
    wanted = 2 * kQuickBlock;
    got = stream->ReadAt(buffer, kQuickBlock, 0);
    if (got == kQuickBlock) {
      std::int64_t tail = stream->ReadAt(buffer + kQuickBlock, kQuickBlock, size - kQuickBlock);
      got = tail < 0 ? -1 : got + tail;
    }
  } else {
    wanted = size;
    got = stream->ReadAt(buffer, static_cast<std::size_t>(size), 0);
    // One byte past the size tells whether the file has grown since it was measured.
    char probe;
    if (got == size && stream->ReadAt(&probe, 1, size) != 0) got = -2;
  }
  const int read_error = errno;
  if (got == wanted) {
    result.Ok = true;
    if (size > 2 * kQuickBlock) {
      result.Crc = Crc32Update(0, buffer, static_cast<std::size_t>(got));
    } else {
      hasher_.Reset();
      hasher_.Update(buffer, static_cast<std::size_t>(got));
      result.Crc = hasher_.Crc();
      result.hash = hasher_.Digest();
    }
  } else if (got == -1) {
    Fail(&result, NotCheckedReason::kReadError, read_error);
  } else {
    Fail(&result, NotCheckedReason::kChangedWhileRead);
  }
  CheckUnchanged(*stream, listed, &result);
  return result;
}

CrcResult CrcReader::FullCrc(const platform::PathString& name, const std::atomic<bool>* stop,
                             const ListedAs* listed) {
  CrcResult result;
  auto stream = Open(name, listed, &result);
  if (!stream) return result;
  char* buffer = Buffer();
  const std::int64_t size = stream->Size();
  hasher_.Reset();
  std::int64_t position = 0;
  while (position < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      Fail(&result, NotCheckedReason::kReadError, ECANCELED);
      return result;
    }
    const std::int64_t got = stream->ReadAt(buffer, kFullReadBlock, position);
    if (got < 0) {
      Fail(&result, NotCheckedReason::kReadError, errno);
      return result;
    }
    if (got == 0) break;
    hasher_.Update(buffer, static_cast<std::size_t>(got));
    position += got;
  }
  char probe;
  if (position != size || stream->ReadAt(&probe, 1, size) != 0) {
    Fail(&result, NotCheckedReason::kChangedWhileRead);
    return result;
  }
  result.Ok = true;
  result.Crc = hasher_.Crc();
  result.hash = hasher_.Digest();
  CheckUnchanged(*stream, listed, &result);
  return result;
}

}  // namespace twinsift::engine
