// The CRC-32 the checksum tests compare against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace twinsift::testing {

// zlib's crc32() where the build has zlib. The MinGW build has none; there it is the portable
// table-driven CRC-32, which the known-answer cases pin down, so the vector paths and the file
// readers are still checked against an independent path.
std::uint32_t ReferenceCrc32(std::uint32_t crc, const void* data, std::size_t n);

}  // namespace twinsift::testing
