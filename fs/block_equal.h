#pragma once

#include <cstddef>
#include <cstdint>

namespace twinsift::fs {

// True when the first n bytes of a and b are equal; true for n <= 0.
bool BlockEqual(const void* a, const void* b, std::int64_t n);

// Zeros that stand for the bytes of a hole, which are never read: kZeroBlockSize of them.
inline constexpr std::size_t kZeroBlockSize = 128 * 1024;
const char* ZeroBlock();

}  // namespace twinsift::fs
