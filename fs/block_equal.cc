#include "fs/block_equal.h"

#include <cstring>

namespace twinsift::fs {

bool BlockEqual(const void* a, const void* b, std::int64_t n) {
  // The C library's memcmp is vectorised for the processor it runs on.
  return n <= 0 || std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
}

const char* ZeroBlock() {
  alignas(64) static const char zeros[kZeroBlockSize] = {};
  return zeros;
}

}  // namespace twinsift::fs
