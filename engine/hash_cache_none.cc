// A build without SQLite: checksums are not remembered, and a search reads every file, as with
// --no-cache. The command line and the window do not offer the cache in such a build, so Open
// is reached only by a caller that names a file anyway.
#include "engine/hash_cache.h"

namespace twinsift::engine {

std::unique_ptr<HashCache> HashCache::Open(const platform::PathString&, std::uint64_t,
                                           std::string* warning) {
  *warning = "this build does not remember checksums; the search reads every file";
  return nullptr;
}

// No HashCache is ever made, so these are never called.
HashCache::~HashCache() = default;
std::optional<CachedDigests> HashCache::Find(const CacheKey&) {
  return std::nullopt;
}
void HashCache::Store(const CacheKey&, const CachedDigests&) {}
bool HashCache::Trusts(const CacheKey&) const {
  return false;
}
void HashCache::Flush() {}
void HashCache::MaybeFlush() {}
std::unique_ptr<HashCache::Reader> HashCache::OpenReader() {
  return nullptr;
}
void HashCache::NoteUsed(const CacheKey&, const CachedDigests&) {}
void HashCache::TakeFailure(int) {}
HashCache::Reader::~Reader() = default;
std::optional<CachedDigests> HashCache::Reader::Find(const CacheKey&, bool* stamp) {
  *stamp = false;
  return std::nullopt;
}
void HashCache::Reader::EndRead() {}

}  // namespace twinsift::engine
