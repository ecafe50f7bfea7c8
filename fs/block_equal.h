#pragma once

#include <cstdint>

namespace twinsift::fs {

// True when the first n bytes of a and b are equal; true for n <= 0.
bool BlockEqual(const void* a, const void* b, std::int64_t n);

}  // namespace twinsift::fs
