#include "fs/data_walk.h"

#include <algorithm>
#include <cstring>

namespace twinsift::fs {

void DataWalk::Learn(std::int64_t position) {
  if (position >= from_ && position < data_.end) return;
  from_ = position;
  data_ = stream_.DataAt(position, size_);
  // Whatever the system answered, the walk moves on: never a stretch behind position or past
  // the size, and data once data begins short of the size.
  data_.begin = std::clamp(data_.begin, position, size_);
  data_.end = std::clamp(data_.end, data_.begin, size_);
  if (data_.end == data_.begin) data_.end = size_;
}

std::int64_t DataWalk::HoleAt(std::int64_t position, std::int64_t max) {
  if (position >= size_ || max <= 0) return 0;
  Learn(position);
  return std::min(data_.begin - position, max);
}

std::int64_t DataWalk::Read(char* buffer, std::size_t n, std::int64_t position, bool* all_hole) {
  const std::int64_t want = static_cast<std::int64_t>(n);
  *all_hole = want > 0 && HoleAt(position, want) == want;
  if (*all_hole) return want;
  std::int64_t done = 0;
  while (done < want) {
    const std::int64_t at = position + done;
    const std::int64_t hole = HoleAt(at, want - done);
    if (hole > 0) {
      std::memset(buffer + done, 0, static_cast<std::size_t>(hole));
      done += hole;
      continue;
    }
    // Data to the end of the stretch; past the size (a file that grew) it is read as data.
    const std::int64_t data_end = at < size_ ? data_.end : position + want;
    const std::int64_t take = std::min(want - done, data_end - at);
    const std::int64_t got = stream_.ReadAt(buffer + done, static_cast<std::size_t>(take), at);
    if (got < 0) return -1;
    done += got;
    if (got < take) break;
  }
  return done;
}

}  // namespace twinsift::fs
