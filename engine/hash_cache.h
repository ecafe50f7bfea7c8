// What earlier searches learnt of files' contents, kept in an SQLite database so that a file
// unchanged since then need not be read again. An entry is trusted only while every part of its
// key still holds: device, inode, size, modification and change time to the nanosecond, and the
// hash key it was made with. The change time cannot be set back by a user, so a file rewritten
// with its modification time put back no longer matches its entry. That holds only where the
// kernel keeps the change time itself: files on FUSE, NFS, CIFS, 9p and the like, whose server
// reports what it likes, are neither looked up nor remembered.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content_hash.h"
#include "platform/file_system.h"
#include "platform/mounts.h"

struct sqlite3;
struct sqlite3_stmt;

namespace twinsift::engine {

struct CacheKey {
  platform::FileId id;
  std::int64_t size = 0;
  platform::FileTime modified;
  std::int64_t changed_ns = 0;  // the status change time in nanoseconds since 1970
};

struct CachedDigests {
  std::uint32_t quick_crc = 0;  // over the first and last 8 KiB, or the whole of a short file
  bool whole = false;           // crc and hash below are known
  std::uint32_t crc = 0;        // of the whole file
  Hash128 hash;
};

class HashCache {
 public:
  // Entries nobody has looked at for this long are deleted.
  static constexpr int kKeepDays = 90;

  // Opens the database at file, or creates it (mode 0600, its folder 0700). nullptr with
  // *warning when it cannot be used: a damaged file is first moved aside to a name that says
  // so, so that the next search starts a fresh one. seed_id names the hash key in use.
  static std::unique_ptr<HashCache> Open(const platform::PathString& file, std::uint64_t seed_id,
                                         std::string* warning);
  ~HashCache();
  HashCache(const HashCache&) = delete;
  HashCache& operator=(const HashCache&) = delete;

  // The entry whose key matches key in every part, if any.
  std::optional<CachedDigests> Find(const CacheKey& key);
  // Kept in memory until Flush, so that a search writes in few short transactions.
  void Store(const CacheKey& key, const CachedDigests& digests);
  // Writes what Store and Find gathered. Another search writing the same file at once makes
  // this wait a moment; what cannot be written then is kept for the next call.
  void Flush();
  // Flush when enough has gathered or the last flush is a while ago.
  void MaybeFlush();

  // A connection of its own, for looking entries up on another thread. It never writes: an
  // entry it finds is stamped as used through NoteUsed.
  class Reader {
   public:
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // As HashCache::Find; *stamp when the entry was last used before today. After a failure,
    // which Error then gives, every lookup misses.
    std::optional<CachedDigests> Find(const CacheKey& key, bool* stamp);
    // Ends the read transaction, so that the cache's own writes can be checkpointed.
    void EndRead();
    int Error() const { return error_; }

   private:
    friend class HashCache;
    Reader(sqlite3* db, sqlite3_stmt* find, std::uint64_t seed_id, std::int64_t today,
           std::shared_ptr<const platform::ChangeTimeKeepers> keepers);
    sqlite3* db_;
    sqlite3_stmt* find_;
    std::uint64_t seed_id_;
    std::int64_t today_;
    std::shared_ptr<const platform::ChangeTimeKeepers> keepers_;
    bool reading_ = false;
    int error_ = 0;
  };
  // nullptr when no second connection can be had.
  std::unique_ptr<Reader> OpenReader();
  // The entry of key, found by a reader, is stamped as used today.
  void NoteUsed(const CacheKey& key, const CachedDigests& digests);
  // A reader's failure is this cache's failure.
  void TakeFailure(int error);

  // Whether the file's file system keeps change times that no one can set back: where it does
  // not, its entries are neither looked up nor stored.
  bool Trusts(const CacheKey& key) const;
  // False once the database failed; the search then goes on without it.
  bool Usable() const { return db_ != nullptr; }
  // Whether it held any entry when opened. A search's first cache, the one most people fill,
  // has none, and asking it about every file would only slow that search down.
  bool HadEntries() const { return had_entries_; }
  // What went wrong, for the user; empty when nothing did.
  const std::string& Warning() const { return warning_; }

  // For tests: the day entries are stamped with and pruned against (days since 1970).
  static void SetTodayForTesting(std::optional<std::int64_t> day);
  // For tests: the mount table that tells which devices' change times can be trusted, in place
  // of the system's.
  static void SetMountTableForTesting(std::optional<std::vector<platform::MountEntry>> table);

 private:
  HashCache(sqlite3* db, platform::PathString file, platform::FileId id, std::uint64_t seed_id);

  bool Prepare();
  void PruneOncePerDay();
  // Gives up the database after an error; a damaged one is set aside.
  void Fail(int code, const char* doing);

  struct Pending {
    CacheKey key;
    CachedDigests digests;
    bool seen_only = false;  // only the day it was last used changes
  };

  sqlite3* db_ = nullptr;
  platform::PathString file_;
  platform::FileId id_;  // of the database file, as checked before SQLite opened it
  std::shared_ptr<const platform::ChangeTimeKeepers> keepers_;
  std::uint64_t seed_id_ = 0;
  std::int64_t today_ = 0;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* store_ = nullptr;
  sqlite3_stmt* touch_ = nullptr;
  std::vector<Pending> pending_;
  // Lookups share one read transaction until the next flush: each of its own would take and
  // give back the database's locks, which costs more than the lookup.
  bool reading_ = false;
  bool had_entries_ = true;
  std::chrono::steady_clock::time_point last_flush_;
  std::string warning_;
};

// $XDG_CACHE_HOME/twinsift/hashes.sqlite (or under ~/.cache); empty without either variable.
platform::PathString DefaultHashCacheFile();

// A value that names a hash key without giving it away.
std::uint64_t HashKeyId(const platform::HashKey& key);

// The change time as the cache keys it; none when it does not fit in 64-bit nanoseconds.
std::optional<std::int64_t> TimeKey(const platform::FileTime& time);
// The time back from its key; none for kNoChangeTime.
std::optional<platform::FileTime> TimeOfKey(std::int64_t key);

// A file whose entry was found under key, as it is now (never opened since): true while it is
// still a regular file answering to every field of the key.
bool StillAsKeyed(const platform::FileInfo& now, const CacheKey& key);

}  // namespace twinsift::engine
