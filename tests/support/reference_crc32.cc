#include "reference_crc32.h"

#include <algorithm>

#ifdef _WIN32
#include "engine/crc32.h"
#else
#include <zlib.h>
#endif

namespace twinsift::testing {

std::uint32_t ReferenceCrc32(std::uint32_t crc, const void* data, std::size_t n) {
#ifdef _WIN32
  return Crc32UpdatePortable(crc, data, n);
#else
  // zlib takes a uInt length; feed it in pieces so large buffers stay correct everywhere.
  const auto* p = static_cast<const unsigned char*>(data);
  uLong c = crc;
  while (n > 0) {
    const std::size_t step = std::min<std::size_t>(n, 1u << 30);
    c = ::crc32(c, p, static_cast<uInt>(step));
    p += step;
    n -= step;
  }
  return static_cast<std::uint32_t>(c);
#endif
}

}  // namespace twinsift::testing
