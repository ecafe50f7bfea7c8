#include "engine/crc_file.h"

#include <algorithm>
#include <cerrno>

#include "engine/crc32.h"
#include "fs/block_equal.h"
#include "fs/data_walk.h"

namespace twinsift::engine {

namespace {

bool Matches(const platform::FileInfo& info, const ListedAs& listed) {
  return info.size == listed.size && info.modified == listed.modified && info.id == listed.id;
}

void Fail(CrcResult* result, NotCheckedReason reason, int error = 0) {
  result->ok = false;
  result->hash.reset();
  result->reason = reason;
  result->error = error;
}

}  // namespace

std::unique_ptr<fs::ReadStream> OpenAsListed(platform::FileSystem& fs,
                                             const platform::PathString& path,
                                             const ListedAs* listed, ReadProblem* problem,
                                             FileAt at) {
  int error = 0;
  std::unique_ptr<fs::ReadStream> stream =
      fs::ReadStream::Open(fs, at.folder, path, at.name_at, &error);
  if (!stream) {
    *problem = {error == ENOENT ? NotCheckedReason::kVanished : NotCheckedReason::kCannotOpen,
                error};
    return nullptr;
  }
  if (listed != nullptr && !Matches(stream->Info(), *listed)) {
    *problem = {NotCheckedReason::kChangedSinceListed, 0};
    return nullptr;
  }
  return stream;
}

bool StillAsListed(fs::ReadStream& stream, const ListedAs* listed, ReadProblem* problem) {
  platform::FileInfo now;
  int error = 0;
  if (!stream.StatNow(&now, &error)) {
    *problem = {NotCheckedReason::kReadError, error};
    return false;
  }
  const ListedAs opened{stream.Info().size, stream.Info().modified, stream.Info().id};
  // The change time moves with every write, even one that keeps the size and puts the
  // modification time back, and with a growth undone before this look.
  if (!Matches(now, listed != nullptr ? *listed : opened) || now.changed != stream.Info().changed) {
    *problem = {NotCheckedReason::kChangedWhileRead, 0};
    return false;
  }
  return true;
}

char* CrcReader::Buffer(std::size_t size) {
  if (size > buffer_size_) {
    buffer_.reset(new char[size]);
    buffer_size_ = size;
  }
  return buffer_.get();
}

std::unique_ptr<fs::ReadStream> CrcReader::Open(const platform::PathString& name,
                                                const ListedAs* listed, CrcResult* result,
                                                FileAt at) {
  ReadProblem problem;
  auto stream = OpenAsListed(fs_, name, listed, &problem, at);
  if (stream) {
    result->info = stream->Info();
  } else {
    Fail(result, problem.reason, problem.error);
  }
  return stream;
}

void CrcReader::CheckUnchanged(fs::ReadStream& stream, const ListedAs* listed,
                               CrcResult* result) {
  ReadProblem problem;
  if (result->ok && !StillAsListed(stream, listed, &problem)) {
    Fail(result, problem.reason, problem.error);
  }
}

CrcResult CrcReader::QuickCrc(const platform::PathString& name, const ListedAs* listed, FileAt at,
                              std::optional<platform::FileTime> listed_changed) {
  if (listed != nullptr && listed_changed && listed->size <= 2 * kQuickBlock) {
    return SmallCrc(name, *listed, *listed_changed, at);
  }
  CrcResult result;
  auto stream = Open(name, listed, &result, at);
  if (!stream) return result;
  char* buffer = Buffer(2 * kQuickBlock);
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
  }
  const int read_error = errno;
  if (got == wanted) {
    result.ok = true;
    if (size > 2 * kQuickBlock) {
      result.crc = Crc32Update(0, buffer, static_cast<std::size_t>(got));
    } else {
      result.hash = hasher_.HashWhole(buffer, static_cast<std::size_t>(got), &result.crc);
    }
  } else if (got == -1) {
    Fail(&result, NotCheckedReason::kReadError, read_error);
  } else {
    Fail(&result, NotCheckedReason::kChangedWhileRead);
  }
  CheckUnchanged(*stream, listed, &result);
  result.from_disk = stream->BroughtIn();
  return result;
}

CrcResult CrcReader::SmallCrc(const platform::PathString& name, const ListedAs& listed,
                              platform::FileTime listed_changed, FileAt at) {
  CrcResult result;
  platform::FileInfo as_listed;
  as_listed.kind = platform::EntryKind::kFile;
  as_listed.size = listed.size;
  as_listed.modified = listed.modified;
  as_listed.changed = listed_changed;
  as_listed.id = listed.id;
  int error = 0;
  auto stream = fs::ReadStream::OpenListed(fs_, at.folder, name, at.name_at, as_listed, &error);
  if (!stream) {
    Fail(&result, error == ENOENT ? NotCheckedReason::kVanished : NotCheckedReason::kCannotOpen,
         error);
    return result;
  }
  char* buffer = Buffer(2 * kQuickBlock);
  // Not a byte more: asking past the end costs a second call, and a file grown since the
  // listing shows in its size after the read.
  const std::int64_t got = stream->ReadAt(buffer, static_cast<std::size_t>(listed.size), 0);
  const int read_error = errno;
  // What was read counts only if the open file is the one listed, as listed, after the read:
  // a file changed before or during it is not as listed, whatever the read gave.
  platform::FileInfo now;
  if (!stream->StatNow(&now, &error)) {
    Fail(&result, NotCheckedReason::kReadError, error);
    return result;
  }
  result.info = now;
  auto as_listed_now = [&](const platform::FileInfo& info) {
    return info.kind == platform::EntryKind::kFile && Matches(info, listed) &&
           info.changed == listed_changed;
  };
  if (!as_listed_now(now)) {
    // Opened without a look, the file cannot tell whether it changed before the read or
    // during it; only a look at the open tells the second apart.
    const bool before_open = stream->InfoIsListed() || !as_listed_now(stream->Info());
    Fail(&result,
         before_open ? NotCheckedReason::kChangedSinceListed : NotCheckedReason::kChangedWhileRead);
    return result;
  }
  if (got < 0) {
    Fail(&result, NotCheckedReason::kReadError, read_error);
  } else if (got != listed.size) {
    Fail(&result, NotCheckedReason::kChangedWhileRead);
  } else {
    result.ok = true;
    result.hash = hasher_.HashWhole(buffer, static_cast<std::size_t>(got), &result.crc);
  }
  result.from_disk = stream->BroughtIn();
  return result;
}

CrcResult CrcReader::FullCrc(const platform::PathString& name, const std::atomic<bool>* stop,
                             const ListedAs* listed) {
  CrcResult result;
  auto stream = Open(name, listed, &result);
  if (!stream) return result;
  // However the read ends, what it brought into the page cache goes back.
  struct Release {
    fs::ReadStream& stream;
    ~Release() { stream.ReleaseCache(); }
  } release{*stream};
  char* buffer = Buffer(kFullReadBlock);
  const std::int64_t size = stream->Size();
  hasher_.Reset();
  fs::DataWalk walk(*stream, size);
  std::int64_t position = 0;
  while (position < size) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      Fail(&result, NotCheckedReason::kReadError, ECANCELED);
      return result;
    }
    if (const std::int64_t hole = walk.HoleAt(position, kHoleStep); hole > 0) {
      hasher_.UpdateZeros(hole);
      position += hole;
      continue;
    }
    // Not past the size: a read that reaches beyond the end comes back short and costs
    // another call to learn that it was the end.
    bool all_hole = false;
    const std::int64_t got = walk.Read(
        buffer, static_cast<std::size_t>(std::min<std::int64_t>(size - position, kFullReadBlock)),
        position, &all_hole);
    if (got < 0) {
      Fail(&result, NotCheckedReason::kReadError, errno);
      return result;
    }
    if (got == 0) break;
    hasher_.Update(all_hole ? fs::ZeroBlock() : buffer, static_cast<std::size_t>(got));
    position += got;
  }
  if (position != size) {
    Fail(&result, NotCheckedReason::kChangedWhileRead);
    return result;
  }
  result.ok = true;
  result.crc = hasher_.Crc();
  result.hash = hasher_.Digest();
  CheckUnchanged(*stream, listed, &result);
  return result;
}

}  // namespace twinsift::engine
