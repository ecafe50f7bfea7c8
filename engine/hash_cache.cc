/*
 * Keeps the checksums of files in an SQLite database, so that a later search can take them from
 * there when identity, size and times still match. Open checks the file and has Prepare set up the
 * tables and statements; Find then answers from the database, while Store and NoteUsed only queue
 * rows that Flush writes in one transaction. A Reader looks rows up over a connection of its own
 * and never writes. The cache's calls share db_, reading_ and pending_ without a lock, so they
 * must not run at the same time. After an error Fail closes the database and leaves db_ null, and
 * from then on lookups miss and stores do nothing.
 */
#include "engine/hash_cache.h"

#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/hash_key.h"
#include "platform/mounts.h"
#include "platform/own_file.h"

namespace twinsift::engine {

namespace {

// The layout of the tables; a file made by a later layout is left alone.
constexpr int kFormat = 1;
// Enough rows to make a transaction worth its sync, few enough to keep memory small.
constexpr std::size_t kFlushRows = 4096;
// No timer runs: the interval is only looked at when MaybeFlush is called.
constexpr auto kFlushInterval = std::chrono::seconds(2);
// A second search writing the same cache holds it for one short transaction at a time.
constexpr int kBusyMilliseconds = 2000;

std::optional<std::int64_t> g_today_for_testing;
std::optional<std::vector<platform::MountEntry>> g_mount_table_for_testing;

// Whole days since 1970 in UTC, the unit of the seen column and of the pruning: second 172800 is
// day 2.
std::int64_t Today() {
  if (g_today_for_testing) return *g_today_for_testing;
  return static_cast<std::int64_t>(std::time(nullptr)) / 86400;
}

// SQLite puts the details of an extended code above the low byte: 267 is 11 + 256, and masked it
// is 11, SQLITE_CORRUPT.
bool Damaged(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string QuotedPath(const platform::PathString& file) {
  return "\"" + std::string(file) + "\"";
}

// Moves a damaged database and its side files aside, so the next search starts afresh.
std::string SetAside(const platform::PathString& file) {
  const platform::PathString aside = file + ".damaged";
  if (std::rename(file.c_str(), aside.c_str()) != 0) {
    return "it could not be moved aside (" + std::string(std::strerror(errno)) + ")";
  }
  // SQLite finds these files by the database's name plus the suffix, so the suffix stays last, and
  // none is left to be taken for part of a new database. Either may be absent, so a failed rename
  // is ignored.
  for (const char* side : {"-wal", "-shm"}) {
    const platform::PathString from = file + side;
    std::rename(from.c_str(), (aside + side).c_str());
  }
  return "it was moved to " + QuotedPath(aside);
}

// Setting the cache up races with another search doing the same, and some of those races end
// in "locked" at once instead of waiting: such a step is tried again a little later.
int ExecRetrying(sqlite3* db, const char* sql) {
  int rc = SQLITE_OK;
  // Up to 200 tries with 10 ms between them make about two seconds of sleep, on top of what the
  // busy timeout waits inside each try.
  for (int attempt = 0; attempt < 200; ++attempt) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    const int primary = rc & 0xFF;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) return rc;
    // A script can stop after its own BEGIN. The transaction left open must end here, or the BEGIN
    // of the next try would fail inside it.
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return rc;
}

// Empty when file may be opened as the cache.
std::string RefusedCacheFile(const platform::PathString& file, const platform::NameCheck& check) {
  if (check.holds == platform::NameHolds::kOwnFile) return {};
  if (check.holds == platform::NameHolds::kNothing) return QuotedPath(file) + " vanished";
  return platform::RefusalText(file, check);
}

// SQLite opened the file by its name: it must be the very file that was checked. SQLite says
// whether the name still leads to the inode it holds open; the name is looked at before and
// after, so a file swapped in for the open and back again in between is the only way past.
bool OpenedAsChecked(sqlite3* db, const platform::PathString& file, const platform::FileId& id) {
  const auto still = [&] {
    const platform::NameCheck now = platform::CheckOwnFile(file);
    return now.holds == platform::NameHolds::kOwnFile && now.id == id;
  };
  if (!still()) return false;
  int moved = 1;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved == 0 && still();
}

// SQLite integers are signed 64-bit values, so ids and hash halves are stored by their bits: the
// largest unsigned value is stored as -1, and the cast back in LookUp restores it.
std::int64_t Signed(std::uint64_t v) {
  return static_cast<std::int64_t>(v);
}

// LookUp reads these columns by number, 0 to 8, so their order must change together with it. The
// cache and its Readers prepare the same text.
constexpr char kFindSql[] =
    "SELECT size, mtime_s, mtime_ns, ctime_ns, quick_crc, crc, hash_low, hash_high, seen"
    " FROM hashes WHERE dev=?1 AND ino=?2 AND seed=?3";

// The entry of key, when every part of the key matches; *stamp when it was last used before
// today. SQLITE_OK, or the error that stopped the lookup.
int LookUp(sqlite3_stmt* find, const CacheKey& key, std::uint64_t seed_id, std::int64_t today,
           std::optional<CachedDigests>* found, bool* stamp) {
  sqlite3_bind_int64(find, 1, Signed(key.id.dev));
  sqlite3_bind_int64(find, 2, Signed(key.id.ino));
  sqlite3_bind_int64(find, 3, Signed(seed_id));
  const int rc = sqlite3_step(find);
  // The row is found by identity and seed alone; size and times are compared here. A file changed
  // in place is therefore a miss, and its old row stays until a Store replaces it.
  if (rc == SQLITE_ROW && sqlite3_column_int64(find, 0) == key.size &&
      sqlite3_column_int64(find, 1) == key.modified.seconds &&
      sqlite3_column_int64(find, 2) == key.modified.nanoseconds &&
      sqlite3_column_int64(find, 3) == key.changed_ns) {
    CachedDigests d;
    d.quick_crc = static_cast<std::uint32_t>(sqlite3_column_int64(find, 4));
    // A NULL crc marks a row that has the quick CRC only; crc and hash of the result are then left
    // as they were made.
    d.whole = sqlite3_column_type(find, 5) != SQLITE_NULL;
    if (d.whole) {
      d.crc = static_cast<std::uint32_t>(sqlite3_column_int64(find, 5));
      d.hash.low = static_cast<std::uint64_t>(sqlite3_column_int64(find, 6));
      d.hash.high = static_cast<std::uint64_t>(sqlite3_column_int64(find, 7));
    }
    // Used today already: stamping it again would only cost a write.
    *stamp = sqlite3_column_int64(find, 8) < today;
    *found = d;
  }
  // Needed after a failed step too: values cannot be bound to a statement that has been stepped
  // and not reset.
  sqlite3_reset(find);
  // No row, or a row whose size or times differ, is a plain miss: SQLITE_OK with found left empty.
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

// Only caches opened afterwards see the day, because the constructor copies it into today_.
void HashCache::SetTodayForTesting(std::optional<std::int64_t> day) {
  g_today_for_testing = day;
}

void HashCache::SetMountTableForTesting(std::optional<std::vector<platform::MountEntry>> table) {
  g_mount_table_for_testing = std::move(table);
}

// Returns null with *warning set on every failure, so a caller can go on without the cache. The
// order matters: the file is checked and made private before SQLite gets its name, and the
// identity from that check is compared again once it is open.
std::unique_ptr<HashCache> HashCache::Open(const platform::PathString& file, std::uint64_t seed_id,
                                           std::string* warning) {
  const std::string where = "the checksum cache " + QuotedPath(file);
  const std::string without = "; this search goes on without it";
  if (file.empty()) {
    *warning =
        "no folder for the checksum cache (neither XDG_CACHE_HOME nor HOME is set)" + without;
    return nullptr;
  }
  // Created by us first, so the database and the files SQLite adds beside it are private.
  platform::NameCheck checked = platform::CheckOwnFile(file);
  if (checked.holds == platform::NameHolds::kNothing || checked.error != 0) {
    if (const int error = platform::EnsurePrivateFile(file); error != 0) {
      *warning = where + " cannot be created (" + std::strerror(error) + ")" + without;
      return nullptr;
    }
    // Looked at again because the identity kept from here on must be that of the file now in
    // place.
    checked = platform::CheckOwnFile(file);
  }
  // SQLite would write its pages into a device, wait on a FIFO for ever, or follow a link
  // anywhere; and its side files take the database's mode.
  std::string refused = RefusedCacheFile(file, checked);
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    if (!refused.empty()) break;
    const platform::NameCheck side_check = platform::CheckOwnFile(file + side);
    // A side file that does not exist is no reason to refuse, as SQLite makes them when it needs
    // them.
    if (side_check.holds == platform::NameHolds::kOther) {
      refused = platform::RefusalText(file + side, side_check);
    }
  }
  if (!refused.empty()) {
    *warning = "the checksum cache is not used: " + refused + without;
    return nullptr;
  }
  if (!checked.private_mode && ::chmod(file.c_str(), 0600) != 0) {
    *warning = where + " cannot be made private (" + std::strerror(errno) + ")" + without;
    return nullptr;
  }
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a file that vanished since the check makes the open fail instead of
  // being made anew with another mode. NOMUTEX leaves it to the callers to use the connection from
  // one thread at a time.
  const int opened = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      nullptr);
  if (opened != SQLITE_OK) {
    *warning = where + " cannot be opened (" + sqlite3_errstr(opened) + ")" + without;
    // A failed open usually still hands back a connection, which has to be closed; closing null
    // does nothing.
    sqlite3_close_v2(db);
    return nullptr;
  }
  if (!OpenedAsChecked(db, file, checked.id)) {
    *warning = where + " was replaced while it was opened" + without;
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  // The cache owns db from here. When Prepare fails, Fail has already closed it, so the destructor
  // finds db_ null and does not close it twice.
  std::unique_ptr<HashCache> cache(new HashCache(db, file, checked.id, seed_id));
  if (!cache->Prepare()) {
    *warning = cache->warning_;
    return nullptr;
  }
  return cache;
}

// The day is fixed for the life of the cache, so a search that runs past midnight stamps its rows
// with the day it began. The mount table is read once as well and shared with the Readers, which
// thus judge devices the same way.
HashCache::HashCache(sqlite3* db, platform::PathString file, platform::FileId id,
                     std::uint64_t seed_id)
    : db_(db),
      file_(std::move(file)),
      id_(id),
      keepers_(std::make_shared<const platform::ChangeTimeKeepers>(
          g_mount_table_for_testing ? *g_mount_table_for_testing : platform::ReadMountTable())),
      seed_id_(seed_id),
      today_(Today()),
      last_flush_(std::chrono::steady_clock::now()) {}

HashCache::~HashCache() {
  // Writes what is still queued. This can itself end in Fail, which is why db_ is tested only
  // afterwards.
  Flush();
  if (db_ != nullptr) {
    sqlite3_finalize(find_);
    sqlite3_finalize(store_);
    sqlite3_finalize(touch_);
    sqlite3_close_v2(db_);
  }
}

// Ends the use of the cache for the rest of the search: statements, connection and queued rows all
// go, and warning_ says why. Only a damaged database is moved aside; after other errors the file
// stays for the next search.
void HashCache::Fail(int code, const char* doing) {
  const std::string where = "the checksum cache " + QuotedPath(file_);
  // Taken before the close, since the message belongs to the connection.
  const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  sqlite3_finalize(find_);
  sqlite3_finalize(store_);
  sqlite3_finalize(touch_);
  find_ = store_ = touch_ = nullptr;
  // Closed before SetAside renames the files, so that this connection no longer works on them.
  sqlite3_close_v2(db_);
  db_ = nullptr;
  pending_.clear();
  if (Damaged(code)) {
    warning_ = where + " is damaged (" + reason + "); " + SetAside(file_) +
               ", and this search goes on without it";
  } else {
    warning_ =
        where + " could not be " + doing + " (" + reason + "); this search goes on without it";
  }
}

bool HashCache::Prepare() {
  // BEGIN IMMEDIATE takes the write lock at the start, so two searches setting up at once take
  // turns. IF NOT EXISTS and OR IGNORE let the second one run over the first one's tables without
  // changing them.
  const char* setup =
      "BEGIN IMMEDIATE;"
      "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;"
      "INSERT OR IGNORE INTO meta VALUES('format', 1);"
      "CREATE TABLE IF NOT EXISTS hashes("
      " dev INTEGER NOT NULL, ino INTEGER NOT NULL, seed INTEGER NOT NULL,"
      " size INTEGER NOT NULL, mtime_s INTEGER NOT NULL, mtime_ns INTEGER NOT NULL,"
      " ctime_ns INTEGER NOT NULL, quick_crc INTEGER NOT NULL,"
      " crc INTEGER, hash_low INTEGER, hash_high INTEGER, seen INTEGER NOT NULL,"
      " PRIMARY KEY(dev, ino, seed)) WITHOUT ROWID;"
      "COMMIT;";
  // The journal mode cannot be switched to WAL inside a transaction, so it comes before the
  // script. WAL lets Readers go on looking up while Flush writes.
  for (const char* step : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", setup}) {
    if (const int rc = ExecRetrying(db_, step); rc != SQLITE_OK) {
      Fail(rc, "set up");
      return false;
    }
  }
  sqlite3_stmt* format = nullptr;
  int rc =
      sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE name='format'", -1, &format, nullptr);
  if (rc == SQLITE_OK && sqlite3_step(format) == SQLITE_ROW &&
      sqlite3_column_int(format, 0) > kFormat) {
    sqlite3_finalize(format);
    // Called for its clean-up alone: SQLITE_OK does not count as damage, so the file stays in
    // place, and the warning is replaced below.
    Fail(SQLITE_OK, "read");
    warning_ = "the checksum cache " + QuotedPath(file_) +
               " was made by a later version of Twinsift; this search goes on without it";
    return false;
  }
  sqlite3_finalize(format);
  sqlite3_stmt* any = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM hashes LIMIT 1", -1, &any, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(any)) != SQLITE_ROW && rc != SQLITE_DONE) {
    sqlite3_finalize(any);
    Fail(rc, "read");
    return false;
  }
  // One row is enough to know. With an empty table Find skips the database altogether; the flag is
  // not raised by later stores, so such a search does not look up its own rows here.
  had_entries_ = rc == SQLITE_ROW;
  sqlite3_finalize(any);
  rc = sqlite3_prepare_v3(db_, kFindSql, -1, SQLITE_PREPARE_PERSISTENT, &find_, nullptr);
  if (rc == SQLITE_OK) {
    // The twelve values follow the column order of CREATE TABLE, and Flush binds them by number.
    // REPLACE drops an older row with the same dev, ino and seed.
    rc = sqlite3_prepare_v3(db_,
                            "INSERT OR REPLACE INTO hashes VALUES"
                            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                            -1, SQLITE_PREPARE_PERSISTENT, &store_, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v3(db_, "UPDATE hashes SET seen=?4 WHERE dev=?1 AND ino=?2 AND seed=?3",
                            -1, SQLITE_PREPARE_PERSISTENT, &touch_, nullptr);
  }
  if (rc != SQLITE_OK) {
    Fail(rc, "read");
    return false;
  }
  PruneOncePerDay();
  // Pruning may have ended in Fail, which shows only in db_.
  return db_ != nullptr;
}

void HashCache::PruneOncePerDay() {
  sqlite3_stmt* last = nullptr;
  // Stays -1 when no pruning was ever recorded, which differs from today and so starts one.
  std::int64_t pruned = -1;
  int rc =
      sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE name='pruned'", -1, &last, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(last)) == SQLITE_ROW) {
    pruned = sqlite3_column_int64(last, 0);
  }
  sqlite3_finalize(last);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    Fail(rc, "read");
    return;
  }
  if (pruned == today_) return;
  // A row last used exactly kKeepDays ago stays, one a day older goes. The day is recorded in the
  // same transaction, so a pruning that fails is not noted as done.
  const std::string prune =
      "BEGIN IMMEDIATE;"
      "DELETE FROM hashes WHERE seen < " +
      std::to_string(today_ - kKeepDays) +
      ";"
      "INSERT OR REPLACE INTO meta VALUES('pruned', " +
      std::to_string(today_) + ");COMMIT;";
  rc = sqlite3_exec(db_, prune.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  // The script may have stopped between BEGIN and COMMIT; without an open transaction this fails
  // and changes nothing.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  // Another search holding the cache only delays the pruning to the next search.
  if ((rc & 0xFF) != SQLITE_BUSY) Fail(rc, "pruned");
}

// Asked before lookups and before a row is queued, so files on a device that keepers_ turns down
// are neither looked up nor stored.
bool HashCache::Trusts(const CacheKey& key) const {
  return keepers_->Keeps(key.id.dev);
}

std::optional<CachedDigests> HashCache::Find(const CacheKey& key) {
  if (db_ == nullptr || !had_entries_ || !Trusts(key)) return std::nullopt;
  // One read transaction spans many lookups, which saves taking and releasing the lock for each.
  // It lasts until the next Flush, and until then rows committed by other connections stay unseen.
  if (!reading_) {
    if (const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      Fail(rc, "read");
      return std::nullopt;
    }
    reading_ = true;
  }
  bool stamp = false;
  std::optional<CachedDigests> found;
  const int rc = LookUp(find_, key, seed_id_, today_, &found, &stamp);
  if (rc != SQLITE_OK) {
    // Busy only while another search changes the layout: a miss is the safe answer.
    if ((rc & 0xFF) != SQLITE_BUSY) Fail(rc, "read");
    return std::nullopt;
  }
  // LookUp sets stamp only together with found, so the value is there.
  if (stamp) NoteUsed(key, *found);
  return found;
}

// The true marks the row as seen only: Flush then updates its day and does not write the digests.
// A Reader cannot write, so a hit it reports with *stamp set can be recorded through here.
void HashCache::NoteUsed(const CacheKey& key, const CachedDigests& digests) {
  if (db_ != nullptr && Trusts(key)) pending_.push_back({key, digests, true});
}

// Zero means no error. A cache that has already failed keeps its first warning.
void HashCache::TakeFailure(int error) {
  if (db_ != nullptr && error != 0) Fail(error, "read");
}

// Gives a Reader its own connection and statement, so it can work on another thread than the
// cache, one thread per Reader. On failure it returns null without calling Fail: the cache itself
// goes on and no warning is set.
std::unique_ptr<HashCache::Reader> HashCache::OpenReader() {
  if (db_ == nullptr) return nullptr;
  sqlite3* db = nullptr;
  const platform::NameCheck checked = platform::CheckOwnFile(file_);
  // The name must still lead to the file the cache opened, or the Reader would answer from another
  // database.
  if (checked.holds != platform::NameHolds::kOwnFile || checked.id != id_) return nullptr;
  if (sqlite3_open_v2(file_.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK ||
      !OpenedAsChecked(db, file_, id_)) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  sqlite3_stmt* find = nullptr;
  if (sqlite3_prepare_v3(db, kFindSql, -1, SQLITE_PREPARE_PERSISTENT, &find, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(find);
    sqlite3_close_v2(db);
    return nullptr;
  }
  return std::unique_ptr<Reader>(new Reader(db, find, seed_id_, today_, keepers_));
}

HashCache::Reader::Reader(sqlite3* db, sqlite3_stmt* find, std::uint64_t seed_id,
                          std::int64_t today,
                          std::shared_ptr<const platform::ChangeTimeKeepers> keepers)
    : db_(db), find_(find), seed_id_(seed_id), today_(today), keepers_(std::move(keepers)) {}

HashCache::Reader::~Reader() {
  EndRead();
  sqlite3_finalize(find_);
  sqlite3_close_v2(db_);
}

// The next Find begins a new transaction and so sees rows committed since. Ending reads now and
// then also matters for size: the WAL file cannot be started over while an old read still needs
// it.
void HashCache::Reader::EndRead() {
  if (!reading_) return;
  reading_ = false;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

// The first real error is kept in error_, and every later lookup is then a miss that leaves the
// database alone. Busy is not kept, so the next lookup tries again.
std::optional<CachedDigests> HashCache::Reader::Find(const CacheKey& key, bool* stamp) {
  *stamp = false;
  if (error_ != 0 || !keepers_->Keeps(key.id.dev)) return std::nullopt;
  if (!reading_) {
    if (const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      if ((rc & 0xFF) != SQLITE_BUSY) error_ = rc;
      return std::nullopt;
    }
    reading_ = true;
  }
  std::optional<CachedDigests> found;
  if (const int rc = LookUp(find_, key, seed_id_, today_, &found, stamp); rc != SQLITE_OK) {
    if ((rc & 0xFF) != SQLITE_BUSY) error_ = rc;
    *stamp = false;
    return std::nullopt;
  }
  return found;
}

// The row waits in memory, so a Find before the next flush does not return it.
void HashCache::Store(const CacheKey& key, const CachedDigests& digests) {
  if (db_ == nullptr || !Trusts(key)) return;
  pending_.push_back({key, digests, false});
}

void HashCache::MaybeFlush() {
  if (pending_.size() >= kFlushRows ||
      std::chrono::steady_clock::now() - last_flush_ >= kFlushInterval) {
    Flush();
  }
}

void HashCache::Flush() {
  // Set even when nothing gets written, so after a busy database the next try waits out the
  // interval, unless kFlushRows rows are already queued.
  last_flush_ = std::chrono::steady_clock::now();
  if (db_ == nullptr) return;
  // SQLite has no nested BEGIN, so the read transaction of Find must end before the one that
  // writes begins.
  if (reading_) {
    reading_ = false;
    if (const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
      Fail(rc, "read");
      return;
    }
  }
  if (pending_.empty()) return;
  // In key order, rows land beside each other in the table's tree instead of all over it;
  // stable, so that the later of two rows for one file is still written last.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Pending& a, const Pending& b) { return a.key.id < b.key.id; });
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if ((rc & 0xFF) == SQLITE_BUSY) return;  // kept for the next flush
  for (std::size_t i = 0; rc == SQLITE_OK && i < pending_.size(); ++i) {
    const Pending& p = pending_[i];
    // Parameters 1 to 3 mean the same in both statements; from the fourth on they differ. Touching
    // a row that is gone by now updates nothing and is no error.
    sqlite3_stmt* s = p.seen_only ? touch_ : store_;
    sqlite3_bind_int64(s, 1, Signed(p.key.id.dev));
    sqlite3_bind_int64(s, 2, Signed(p.key.id.ino));
    sqlite3_bind_int64(s, 3, Signed(seed_id_));
    if (p.seen_only) {
      sqlite3_bind_int64(s, 4, today_);
    } else {
      sqlite3_bind_int64(s, 4, p.key.size);
      sqlite3_bind_int64(s, 5, p.key.modified.seconds);
      sqlite3_bind_int64(s, 6, p.key.modified.nanoseconds);
      sqlite3_bind_int64(s, 7, p.key.changed_ns);
      sqlite3_bind_int64(s, 8, p.digests.quick_crc);
      if (p.digests.whole) {
        sqlite3_bind_int64(s, 9, p.digests.crc);
        sqlite3_bind_int64(s, 10, Signed(p.digests.hash.low));
        sqlite3_bind_int64(s, 11, Signed(p.digests.hash.high));
      } else {
        // Bindings outlive sqlite3_reset, so without these NULLs the CRC and hash of an earlier
        // row would be stored for this file.
        for (int column = 9; column <= 11; ++column) sqlite3_bind_null(s, column);
      }
      sqlite3_bind_int64(s, 12, today_);
    }
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    // A write ends in SQLITE_DONE; turned into SQLITE_OK it lets the loop go on and leaves other
    // codes to stop it.
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  // The queue is emptied only once the commit has gone through.
  if (rc == SQLITE_OK) {
    pending_.clear();
    return;
  }
  // Undoes the rows already written, so a batch lands whole or not at all; Fail then drops the
  // queue.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  Fail(rc, "written");
}

}  // namespace twinsift::engine
