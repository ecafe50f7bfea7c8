// CRC-32 of file contents, used to sort same-size files into likely-duplicate groups before the
// byte-by-byte comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace twinsift {

// CRC-32 of the zlib/ZIP polynomial (reflected 0xEDB88320), same convention as zlib's crc32():
// Crc32Update(0, p, n) == crc32(0, p, n), and it resumes: Crc32Update(Crc32Update(0, a, n), b, m)
// is the CRC of a followed by b. Initial value 0; CRC of "abc" is 0x352441C2.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t len) noexcept;

// The CRC that Crc32Update gives for crc's data followed by n zero bytes, without running them
// through: a hole's bytes are never read. O(log n) with zlib; the build without zlib (MinGW),
// whose files report no holes, runs the zeros through Crc32Update.
std::uint32_t Crc32Zeros(std::uint32_t crc, std::int64_t n) noexcept;

// The portable table-driven path (slicing-by-8), always available; used as fallback and in tests.
std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const void* data, std::size_t len) noexcept;

// Name of the implementation Crc32Update uses on this processor: "vpclmulqdq", "pclmul" or
// "portable".
const char* Crc32Implementation() noexcept;

struct Crc32Variant {
  const char* name;
  std::uint32_t (*function)(std::uint32_t crc, const void* data, std::size_t len) noexcept;
};

// Every implementation this processor can run, the one Crc32Update uses first and the portable
// one last, so tests and benchmarks can reach each of them.
const std::vector<Crc32Variant>& Crc32Variants();

}  // namespace twinsift
