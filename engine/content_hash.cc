#include "engine/content_hash.h"

#define XXH_STATIC_LINKING_ONLY
#ifdef TWINSIFT_XXHASH_INLINE
// Compiled in, without the run-time dispatcher: the build picks the vector unit once.
#define XXH_INLINE_ALL
#include <xxhash.h>
#define XXH3_128bits_update_dispatch XXH3_128bits_update
#define XXH3_128bits_withSecret_dispatch XXH3_128bits_withSecret
#else
#include <xxh_x86dispatch.h>
#include <xxhash.h>
#endif

#include <cstdlib>
#include <new>

#include "engine/crc32.h"
#include "fs/block_equal.h"

namespace twinsift::engine {

struct ContentHasher::State {
  XXH3_state_t xxh;
  unsigned char secret[XXH3_SECRET_DEFAULT_SIZE];
};

ContentHasher::ContentHasher(const platform::HashKey& key) : state_(new State) {
  // The 16 key bytes are stretched into a full XXH3 secret, so all of them count.
  if (XXH3_generateSecret(state_->secret, sizeof state_->secret, key.data(), key.size()) !=
      XXH_OK) {
    std::abort();
  }
  Reset();
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::Reset() {
  crc_ = 0;
  XXH3_128bits_reset_withSecret(&state_->xxh, state_->secret, sizeof state_->secret);
}

void ContentHasher::Update(const void* data, std::size_t n) {
  // In slices small enough to stay in the first-level cache between the two passes over them.
  constexpr std::size_t kSlice = 16 * 1024;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const std::size_t take = n < kSlice ? n : kSlice;
    crc_ = Crc32Update(crc_, bytes, take);
    XXH3_128bits_update_dispatch(&state_->xxh, bytes, take);
    bytes += take;
    n -= take;
  }
}

void ContentHasher::UpdateZeros(std::int64_t n) {
  crc_ = Crc32Zeros(crc_, n);
  const char* zeros = fs::ZeroBlock();
  while (n > 0) {
    const std::size_t take = n < static_cast<std::int64_t>(fs::kZeroBlockSize)
                                 ? static_cast<std::size_t>(n)
                                 : fs::kZeroBlockSize;
    XXH3_128bits_update_dispatch(&state_->xxh, zeros, take);
    n -= static_cast<std::int64_t>(take);
  }
}

void ContentHasher::ContinueFrom(const ContentHasher& other) {
  crc_ = other.crc_;
  XXH3_copyState(&state_->xxh, &other.state_->xxh);
  // The copy points at the other's secret; ours holds the same bytes and lives as long as we do.
  state_->xxh.extSecret = state_->secret;
}

Hash128 ContentHasher::Digest() const {
  const XXH128_hash_t h = XXH3_128bits_digest(&state_->xxh);
  return {h.low64, h.high64};
}

Hash128 ContentHasher::HashWhole(const void* data, std::size_t n, std::uint32_t* crc) const {
  *crc = Crc32Update(0, data, n);
  const XXH128_hash_t h =
      XXH3_128bits_withSecret_dispatch(data, n, state_->secret, sizeof state_->secret);
  return {h.low64, h.high64};
}

}  // namespace twinsift::engine
