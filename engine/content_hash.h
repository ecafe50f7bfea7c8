// The strong hash that stands beside the CRC-32: a keyed 128-bit XXH3 of the whole file. The CRC
// is the value users see and a quick sieve; files are grouped only when this agrees as well.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/hash_key.h"

namespace twinsift::engine {

struct Hash128 {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend auto operator<=>(const Hash128&, const Hash128&) = default;
};

// Streams one file's bytes into the CRC-32 and the keyed XXH3-128 together. Reusable: Reset()
// starts the next file. One per thread.
class ContentHasher {
 public:
  explicit ContentHasher(const platform::HashKey& key);
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  void Reset();
  void Update(const void* data, std::size_t n);
  // As Update over n zero bytes (a hole), without a buffer of them: the hash still passes over
  // every byte, the CRC-32 takes them at once.
  void UpdateZeros(std::int64_t n);
  // Takes over where other stands, so two files equal so far need to be hashed only once.
  // Both must have been made with the same key.
  void ContinueFrom(const ContentHasher& other);
  std::uint32_t Crc() const { return crc_; }
  Hash128 Digest() const;

  // One short buffer at once: the same values as Reset(), Update() and Digest(), without
  // setting up the streaming state, which costs more than hashing a small file.
  Hash128 HashWhole(const void* data, std::size_t n, std::uint32_t* crc) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint32_t crc_ = 0;
};

}  // namespace twinsift::engine
