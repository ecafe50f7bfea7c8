#include "results/row_order.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/parallel_for.h"
#include "results/result_model.h"

namespace twinsift::results {

namespace {

using engine::DuplicateFile;
using platform::LargeVector;

// A row on its way to its place: the key it is being ordered by, the record it shows and its
// position before the sort.
struct Item {
  std::uint64_t key;
  std::uint32_t record;
  std::uint32_t row;
};

// Items [begin, end) whose keys are equal.
struct Run {
  std::size_t begin, end;
};

// Records are read this many ahead of the one being keyed, so that the memory of its text is on
// its way by the time it is needed: the texts are separate allocations, which the processor's
// own look-ahead does not follow.
constexpr std::size_t kReadAhead = 8;

// Calls body(worker, from, to) for consecutive slices of [0, n), the pool's threads sharing
// them; an exception from a body is thrown here once all are done.
template <typename Body>
void InSlices(engine::ParallelFor& pool, std::size_t n, Body body) {
  constexpr std::size_t kSlice = 65536;
  std::vector<std::exception_ptr> failed(pool.Workers());
  pool.Run((n + kSlice - 1) / kSlice, [&](unsigned worker, std::size_t slice) {
    if (failed[worker]) return;
    try {
      body(worker, slice * kSlice, std::min(n, (slice + 1) * kSlice));
    } catch (...) {
      failed[worker] = std::current_exception();
    }
  });
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
}

// ---- Ordering a range of items by key ----
//
// Every sort here is stable, and every range handed in lists equal keys in row order already (the
// whole list starts in row order, and a run of equal keys comes out of a stable sort), so rows of
// equal keys keep their order. Each sort also hands back the runs of equal keys that the next
// level of keys must order: those of two or more items whose key Continues.

using Continues = std::function<bool(std::uint64_t key)>;

class Sorter {
 public:
  // Ranges may be sorted by `workers` threads at once, each giving its number.
  Sorter(LargeVector<Item>& items, unsigned workers)
      : items_(items), tmp_(items.size()), count16_(workers) {
    if (items.size() >= kRadix16Min) {
      for (LargeVector<std::uint32_t>& count : count16_) count.resize(4 * 65536);
    }
  }

  void Sort(std::size_t begin, std::size_t end, unsigned worker, const Continues& continues,
            std::vector<Run>* runs) {
    const std::size_t n = end - begin;
    Item* a = items_.data() + begin;
    Item* t = tmp_.data() + begin;
    if (n < 2) return;
    if (n >= 512 && SortFewKeys(a, t, n, begin, continues, runs)) return;
    if (n < kRadix16Min) {
      SortByBytes(a, t, n, 7, begin, continues, runs);
      return;
    }
    Radix16(a, t, n, count16_[worker].data());
    Split(a, n, begin, continues, runs);
  }

  // Sorts every item, the pool's threads sharing the radix passes over a long list.
  void SortAll(engine::ParallelFor& pool, const Continues& continues, std::vector<Run>* runs) {
    const std::size_t n = items_.size();
    if (n < kRadix16Min) {
      Sort(0, n, 0, continues, runs);
      return;
    }
    if (SortFewKeys(items_.data(), tmp_.data(), n, 0, continues, runs)) return;
    SharedRadix16(pool);
    Split(items_.data(), n, 0, continues, runs);
  }

 private:
  static constexpr std::size_t kRadix16Min = std::size_t{1} << 16;
  static constexpr std::size_t kInsertionMax = 32;

  static void InsertionSort(Item* a, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
      const Item x = a[i];
      std::size_t j = i;
      for (; j > 0 && a[j - 1].key > x.key; --j) a[j] = a[j - 1];
      a[j] = x;
    }
  }

  // Appends the runs of equal keys of sorted a[0..n), which starts at item `base`.
  static void Split(const Item* a, std::size_t n, std::size_t base, const Continues& continues,
                    std::vector<Run>* runs) {
    for (std::size_t b = 0; b < n;) {
      const std::uint64_t key = a[b].key;
      std::size_t e = b + 1;
      while (e < n && a[e].key == key) ++e;
      if (e - b >= 2 && continues(key)) runs->push_back({base + b, base + e});
      b = e;
    }
  }

  // Extensions, and the folders of most searches, hold few distinct keys: one counting pass over
  // them then does the work of several radix passes. Returns false, having moved nothing, when
  // the range holds more than kFewKeys distinct keys.
  static bool SortFewKeys(Item* a, Item* t, std::size_t n, std::size_t base,
                          const Continues& continues, std::vector<Run>* runs) {
    constexpr std::size_t kFewKeys = 256;
    constexpr int kSlotBits = 10;
    constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    // Only a slot whose id is set holds a key: leaving the keys unwritten saves clearing 8 KiB
    // for every range, which GCC's sanitizer builds cannot see through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    std::array<std::uint64_t, kSlots> slot_key;
    std::array<std::int16_t, kSlots> slot_id;
    slot_id.fill(-1);
    std::array<std::uint64_t, kFewKeys> keys;
    std::array<std::uint32_t, kFewKeys> count{};
    std::size_t distinct = 0;
    // The id of a key, added when new; -1 when there is no room for it.
    auto id_of = [&](std::uint64_t key) -> int {
      std::size_t s = (key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits);
      for (; slot_id[s] >= 0; s = (s + 1) & (kSlots - 1)) {
        if (slot_key[s] == key) return slot_id[s];
      }
      if (distinct == kFewKeys) return -1;
      slot_key[s] = key;
      slot_id[s] = static_cast<std::int16_t>(distinct);
      keys[distinct] = key;
      return static_cast<int>(distinct++);
    };
    std::uint64_t last = a[0].key;
    int id = id_of(last);
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i].key != last) {
        last = a[i].key;
        id = id_of(last);
        if (id < 0) return false;
      }
      ++count[static_cast<std::size_t>(id)];
    }
    std::array<std::uint16_t, kFewKeys> by_key;
    std::iota(by_key.begin(), by_key.begin() + static_cast<std::ptrdiff_t>(distinct), 0);
    std::sort(by_key.begin(), by_key.begin() + static_cast<std::ptrdiff_t>(distinct),
              [&](std::uint16_t x, std::uint16_t y) { return keys[x] < keys[y]; });
    std::array<std::uint32_t, kFewKeys> start;
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < distinct; ++k) {
      const std::uint16_t key_id = by_key[k];
      start[key_id] = sum;
      if (count[key_id] >= 2 && continues(keys[key_id])) {
        runs->push_back({base + sum, base + sum + count[key_id]});
      }
      sum += count[key_id];
    }
    if (distinct == 1) return true;
    last = a[0].key;
    id = id_of(last);
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i].key != last) {
        last = a[i].key;
        id = id_of(last);
      }
      t[start[static_cast<std::size_t>(id)]++] = a[i];
    }
    std::memcpy(a, t, n * sizeof(Item));
    return true;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // Most significant byte first, from byte `byte` of the keys down: a range is dealt into 256
  // buckets by that byte, and each bucket is ordered by the bytes below, until it is small
  // enough for insertion. A byte every item shares costs a count but no move.
  static void SortByBytes(Item* a, Item* t, std::size_t n, int byte, std::size_t base,
                          const Continues& continues, std::vector<Run>* runs) {
    if (n <= kInsertionMax) {
      InsertionSort(a, n);
      Split(a, n, base, continues, runs);
      return;
    }
    const int shift = 8 * byte;
    std::array<std::uint32_t, 256> count{};
    for (std::size_t i = 0; i < n; ++i) ++count[(a[i].key >> shift) & 0xFF];
    if (count[(a[0].key >> shift) & 0xFF] == n) {
      if (byte > 0) {
        SortByBytes(a, t, n, byte - 1, base, continues, runs);
      } else if (continues(a[0].key)) {
        runs->push_back({base, base + n});
      }
      return;
    }
    std::array<std::uint32_t, 256> start;
    std::uint32_t sum = 0;
    for (std::size_t v = 0; v < 256; ++v) {
      start[v] = sum;
      sum += count[v];
    }
    std::array<std::uint32_t, 256> next = start;
    for (std::size_t i = 0; i < n; ++i) t[next[(a[i].key >> shift) & 0xFF]++] = a[i];
    std::memcpy(a, t, n * sizeof(Item));
    for (std::size_t v = 0; v < 256; ++v) {
      const std::size_t c = count[v];
      if (c < 2) continue;
      Item* bucket = a + start[v];
      if (byte > 0) {
        SortByBytes(bucket, t + start[v], c, byte - 1, base + start[v], continues, runs);
      } else if (continues(bucket[0].key)) {
        runs->push_back({base + start[v], base + start[v] + c});
      }
    }
  }

  // Least significant 16 bits first; a digit every item shares costs no pass.
  static void Radix16(Item* a, Item* t, std::size_t n, std::uint32_t* count) {
    constexpr int kDigits = 4;
    constexpr std::size_t kRadix = 65536;
    std::fill(count, count + kDigits * kRadix, 0u);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t k = a[i].key;
      for (int d = 0; d < kDigits; ++d) ++count[d * kRadix + ((k >> (d * 16)) & 0xFFFF)];
    }
    Item* src = a;
    Item* dst = t;
    for (int d = 0; d < kDigits; ++d) {
      std::uint32_t* c = count + d * kRadix;
      const int shift = d * 16;
      if (c[(src[0].key >> shift) & 0xFFFF] == n) continue;
      std::uint32_t sum = 0;
      for (std::size_t v = 0; v < kRadix; ++v) {
        const std::uint32_t x = c[v];
        c[v] = sum;
        sum += x;
      }
      for (std::size_t i = 0; i < n; ++i) dst[c[(src[i].key >> shift) & 0xFFFF]++] = src[i];
      std::swap(src, dst);
    }
    if (src != a) std::memcpy(a, src, n * sizeof(Item));
  }

  // Radix16 over all items in as many parts as there are workers: in each pass every part counts
  // its own digits and moves its own items, to places after those of the parts before it, so
  // the passes stay stable. A first count of all digits finds those every item shares.
  void SharedRadix16(engine::ParallelFor& pool) {
    constexpr std::size_t kRadix = 65536;
    const std::size_t n = items_.size();
    const std::size_t parts = count16_.size();
    auto part_begin = [&](std::size_t p) { return n * p / parts; };
    Item* src = items_.data();
    Item* dst = tmp_.data();
    pool.Run(parts, [&](unsigned, std::size_t p) {
      std::uint32_t* count = count16_[p].data();
      std::fill(count, count + 4 * kRadix, 0u);
      for (std::size_t i = part_begin(p); i < part_begin(p + 1); ++i) {
        const std::uint64_t k = src[i].key;
        for (int d = 0; d < 4; ++d) ++count[d * kRadix + ((k >> (d * 16)) & 0xFFFF)];
      }
    });
    for (int d = 0; d < 4; ++d) {
      const int shift = d * 16;
      const std::size_t first = d * kRadix + ((src[0].key >> shift) & 0xFFFF);
      std::size_t with_first = 0;
      for (std::size_t p = 0; p < parts; ++p) with_first += count16_[p][first];
      if (with_first == n) continue;
      if (d > 0) {
        pool.Run(parts, [&](unsigned, std::size_t p) {
          std::uint32_t* c = count16_[p].data() + d * kRadix;
          std::fill(c, c + kRadix, 0u);
          for (std::size_t i = part_begin(p); i < part_begin(p + 1); ++i) {
            ++c[(src[i].key >> shift) & 0xFFFF];
          }
        });
      }
      std::uint32_t sum = 0;
      for (std::size_t v = d * kRadix; v < (d + 1) * kRadix; ++v) {
        for (std::size_t p = 0; p < parts; ++p) {
          const std::uint32_t x = count16_[p][v];
          count16_[p][v] = sum;
          sum += x;
        }
      }
      pool.Run(parts, [&](unsigned, std::size_t p) {
        std::uint32_t* c = count16_[p].data() + d * kRadix;
        for (std::size_t i = part_begin(p); i < part_begin(p + 1); ++i) {
          dst[c[(src[i].key >> shift) & 0xFFFF]++] = src[i];
        }
      });
      std::swap(src, dst);
    }
    if (src != items_.data()) items_.swap(tmp_);
  }

  LargeVector<Item>& items_;
  LargeVector<Item> tmp_;
  std::vector<LargeVector<std::uint32_t>> count16_;
};

// ---- Most significant level first ----
//
// Keys come in levels: the items are ordered by their level-0 keys, then every run of equal keys
// that Continues is ordered by its items' level-1 keys, and so on. A level is worked through for
// all runs at once, in batches that the pool's threads share: a batch first fetches the keys of
// all its items in one sweep, whose reads can all be under way together, and then orders each
// run. Keys reads a level only while it is Ready; otherwise it first prepares that level for the
// records of the runs, in record order.
template <typename Keys>
void OrderByLevels(LargeVector<Item>& items, Keys& keys, engine::ParallelFor& pool) {
  constexpr std::size_t kBatchItems = 16384;
  const unsigned workers = pool.Workers();
  Sorter sorter(items, workers);
  std::vector<std::vector<Run>> next(workers);
  std::vector<Run> runs;
  std::vector<std::size_t> batch_start;
  std::vector<std::exception_ptr> failed(workers);
  unsigned level = 0;
  const Continues continues = [&](std::uint64_t key) { return keys.Continues(key, level); };
  sorter.SortAll(pool, continues, &next[0]);
  LargeVector<std::uint8_t> wanted;
  for (;;) {
    runs.clear();
    for (std::vector<Run>& list : next) {
      runs.insert(runs.end(), list.begin(), list.end());
      list.clear();
    }
    if (runs.empty()) break;
    ++level;
    if (!keys.Ready(level)) {
      wanted.assign(keys.RecordCount(), 0);
      for (const Run& run : runs) {
        for (std::size_t i = run.begin; i < run.end; ++i) wanted[items[i].record] = 1;
      }
      keys.Prepare(level, wanted, pool);
    }
    batch_start.assign(1, 0);
    for (std::size_t r = 0, in_batch = 0; r < runs.size(); ++r) {
      in_batch += runs[r].end - runs[r].begin;
      if (in_batch >= kBatchItems && r + 1 < runs.size()) {
        batch_start.push_back(r + 1);
        in_batch = 0;
      }
    }
    batch_start.push_back(runs.size());
    pool.Run(batch_start.size() - 1, [&](unsigned worker, std::size_t batch) {
      if (failed[worker]) return;
      try {
        const std::size_t first = batch_start[batch];
        const std::size_t last = batch_start[batch + 1];
        for (std::size_t r = first; r < last; ++r) {
          for (std::size_t i = runs[r].begin; i < runs[r].end; ++i) {
            items[i].key = keys.Key(items[i].record, level);
          }
        }
        for (std::size_t r = first; r < last; ++r) {
          sorter.Sort(runs[r].begin, runs[r].end, worker, continues, &next[worker]);
        }
      } catch (...) {
        failed[worker] = std::current_exception();
      }
    });
    for (const std::exception_ptr& e : failed) {
      if (e) std::rethrow_exception(e);
    }
  }
}

template <typename Keys>
LargeVector<std::uint32_t> Order(std::span<const std::uint32_t> record_of_row, Keys& keys,
                                 engine::ParallelFor& pool) {
  const std::size_t n = record_of_row.size();
  LargeVector<Item> items(n);
  InSlices(pool, n, [&](unsigned, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const std::uint32_t record = record_of_row[i];
      items[i] = {keys.Key(record, 0), record, static_cast<std::uint32_t>(i)};
    }
  });
  OrderByLevels(items, keys, pool);
  LargeVector<std::uint32_t> order(n);
  InSlices(pool, n, [&](unsigned, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) order[i] = items[i].row;
  });
  return order;
}

// ---- Numbers ----

// An order-keeping unsigned image of a signed value.
std::uint64_t Unsigned(std::int64_t v) {
  return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63);
}

// One key per record and level, all read up front: size or group (one level), or the date's
// seconds and then its nanoseconds.
class NumberKeys {
 public:
  NumberKeys(const std::vector<DuplicateFile>& records, int column, bool descending,
             engine::ParallelFor& pool)
      : levels_(column == ResultModel::kModified ? 2 : 1) {
    const std::uint64_t flip = descending ? ~std::uint64_t{0} : 0;
    for (unsigned level = 0; level < levels_; ++level) keys_[level].resize(records.size());
    InSlices(pool, records.size(), [&](unsigned, std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) {
        const DuplicateFile& record = records[r];
        if (column == ResultModel::kModified) {
          keys_[0][r] = Unsigned(record.modified.seconds) ^ flip;
          keys_[1][r] = Unsigned(record.modified.nanoseconds) ^ flip;
        } else {
          keys_[0][r] = Unsigned(column == ResultModel::kSize ? record.size : record.group) ^ flip;
        }
      }
    });
  }

  std::size_t RecordCount() const { return keys_[0].size(); }
  bool Ready(unsigned level) const { return level < levels_; }
  bool Continues(std::uint64_t, unsigned level) const { return level + 1 < levels_; }
  void Prepare(unsigned, const LargeVector<std::uint8_t>&, engine::ParallelFor&) {}
  std::uint64_t Key(std::uint32_t record, unsigned level) const { return keys_[level][record]; }

 private:
  unsigned levels_;
  std::array<LargeVector<std::uint64_t>, 2> keys_;
};

// ---- Texts ----
//
// ResultModel::CompareRecords compares texts as UTF-16 code units with a to z folded to A to Z.
// Writing each code unit as UTF-8 writes it (1 to 3 bytes; a surrogate unit on its own too)
// keeps that order byte for byte, and for a name in valid UTF-8 without characters beyond U+FFFF
// those bytes are the name itself. So most names are ordered by their own bytes, folded while
// read; the others (characters beyond U+FFFF, bytes that are not UTF-8, a leading byte-order
// mark, which Qt drops) are decoded by Qt as CompareRecords decodes them and written out that way
// once: their "order bytes".
//
// A key holds seven order bytes, most significant first, and in its low byte how many bytes are
// left from there, 8 standing for "more than seven": a text ends before the same text with more
// after it, whatever those bytes are, NULs too.

constexpr std::size_t kBytesPerKey = 7;

// a to z become A to Z in each of the eight bytes; every other byte stays.
std::uint64_t FoldAsciiLetters(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low7 = x & (kOnes * 0x7F);
  const std::uint64_t at_least_a = low7 + kOnes * (0x80 - 'a');
  const std::uint64_t above_z = low7 + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = at_least_a & ~above_z & ~x & (kOnes * 0x80);
  return x - (lower >> 2);
}

// The key of the given level of order bytes.
std::uint64_t KeyAt(std::string_view bytes, unsigned level) {
  const std::size_t offset = std::size_t{level} * kBytesPerKey;
  const std::size_t left = bytes.size() > offset ? bytes.size() - offset : 0;
  std::uint64_t word = 0;
  if (left >= 8) {
    std::memcpy(&word, bytes.data() + offset, 8);
  } else if (left > 0) {
    std::memcpy(&word, bytes.data() + offset, left);
  }
  word = FoldAsciiLetters(word);  // byte i of the text is bits 8i..8i+7 here
  static_assert(std::endian::native == std::endian::little);
  const std::uint64_t first_high = __builtin_bswap64(word);
  return (first_high & ~std::uint64_t{0xFF}) | std::min<std::size_t>(left, kBytesPerKey + 1);
}

// CompareRecords' comparison, of order bytes.
int CompareOrderBytes(std::string_view a, std::string_view b) {
  for (unsigned level = 0;; ++level) {
    const std::uint64_t x = KeyAt(a, level);
    const std::uint64_t y = KeyAt(b, level);
    if (x != y) return x < y ? -1 : 1;
    if ((x & 0xFF) != kBytesPerKey + 1) return 0;
  }
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Valid UTF-8 holding characters up to U+FFFF only, each one UTF-16 unit, and not starting with
// a byte-order mark: its bytes order like its folded UTF-16 units.
bool OrdersByOwnBytes(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (x & 0x8080808080808080ull) break;
  }
  // The rest of a text that was ASCII so far, in one word: most names are ASCII throughout.
  if (n - i < 8) {
    std::uint64_t x = 0;
    std::memcpy(&x, p + i, n - i);
    if ((x & 0x8080808080808080ull) == 0) return true;
  }
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || !IsContinuation(p[i + 1])) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= n || !IsContinuation(p[i + 1]) || !IsContinuation(p[i + 2])) return false;
      if (c == 0xE0 && p[i + 1] < 0xA0) return false;   // overlong
      if (c == 0xED && p[i + 1] >= 0xA0) return false;  // a surrogate
      // Noncharacters (U+FDD0 to U+FDEF, U+FFFE, U+FFFF): whatever Qt makes of them.
      if (c == 0xEF && ((p[i + 1] == 0xB7 && p[i + 2] >= 0x90 && p[i + 2] <= 0xAF) ||
                        (p[i + 1] == 0xBF && p[i + 2] >= 0xBE))) {
        return false;
      }
      i += 3;
    } else {
      return false;  // four-byte forms (two UTF-16 units) and bytes that start nothing
    }
  }
  return true;
}

// The text as Qt decodes it for CompareRecords, folded, each UTF-16 unit written as UTF-8 would.
std::string UnitsAsBytes(std::string_view text) {
  const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  std::string out;
  out.reserve(static_cast<std::size_t>(decoded.size()) * 3);
  for (const QChar c : decoded) {
    char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') u = static_cast<char16_t>(u - 32);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

using TextField = engine::PathString DuplicateFile::*;

// The keys of many distinct texts (names): three levels of every record's text read up front in
// record order, and more levels for the records that still need them, again in record order.
class TextKeys {
 public:
  static constexpr unsigned kLevelsAtOnce = 3;

  TextKeys(const std::vector<DuplicateFile>& records, TextField field, bool descending,
           engine::ParallelFor& pool)
      : records_(records), field_(field), flip_(descending ? ~std::uint64_t{0} : 0) {
    for (LargeVector<std::uint64_t>& keys : window_) keys.resize(records.size());
    // Each worker keeps its own list of rewritten texts.
    std::vector<std::vector<std::pair<std::uint32_t, std::string>>> rewritten(pool.Workers());
    // Reading the texts waits on memory, so the pool's threads share it.
    InSlices(pool, records.size(), [&](unsigned worker, std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) {
        Prefetch(r, to);
        std::string_view text = records_[r].*field_;
        if (!OrdersByOwnBytes(text)) {
          // Read at once: the list may move its strings as it grows.
          text = rewritten[worker]
                     .emplace_back(static_cast<std::uint32_t>(r), UnitsAsBytes(text))
                     .second;
        }
        for (unsigned j = 0; j < kLevelsAtOnce; ++j) window_[j][r] = KeyAt(text, j) ^ flip_;
      }
    });
    for (auto& list : rewritten) {
      for (auto& [record, bytes] : list) rewritten_.emplace(record, std::move(bytes));
    }
  }

  std::size_t RecordCount() const { return records_.size(); }
  bool Ready(unsigned level) const { return level >= base_ && level < base_ + kLevelsAtOnce; }
  bool Continues(std::uint64_t key, unsigned) const {
    return ((key ^ flip_) & 0xFF) == kBytesPerKey + 1;
  }
  std::uint64_t Key(std::uint32_t record, unsigned level) const {
    return window_[level - base_][record];
  }

  // The keys of levels base.. for the wanted records.
  void Prepare(unsigned base, const LargeVector<std::uint8_t>& wanted, engine::ParallelFor& pool) {
    base_ = base;
    InSlices(pool, records_.size(), [&](unsigned, std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) {
        if (!wanted[r]) continue;
        const std::string_view bytes = OrderBytes(static_cast<std::uint32_t>(r));
        for (unsigned j = 0; j < kLevelsAtOnce; ++j) {
          window_[j][r] = KeyAt(bytes, base + j) ^ flip_;
        }
      }
    });
  }

 private:
  void Prefetch(std::size_t r, std::size_t end) const {
    if (r + 2 * kReadAhead < end) __builtin_prefetch(&(records_[r + 2 * kReadAhead].*field_));
    if (r + kReadAhead < end) __builtin_prefetch((records_[r + kReadAhead].*field_).data());
  }

  std::string_view OrderBytes(std::uint32_t record) const {
    if (!rewritten_.empty()) {
      const auto it = rewritten_.find(record);
      if (it != rewritten_.end()) return it->second;
    }
    return records_[record].*field_;
  }

  const std::vector<DuplicateFile>& records_;
  TextField field_;
  std::uint64_t flip_;
  unsigned base_ = 0;
  std::array<LargeVector<std::uint64_t>, kLevelsAtOnce> window_;
  std::unordered_map<std::uint32_t, std::string> rewritten_;
};

// Distinct texts, each with an id in the order first seen.
class TextTable {
 public:
  static constexpr std::uint32_t kFull = ~std::uint32_t{0};

  explicit TextTable(std::size_t limit)
      : limit_(limit),
        bits_(std::bit_width(2 * limit - 1)),
        slots_(std::size_t{1} << bits_, Slot{0, kFull}) {}

  // The text's id, added when new; kFull when it is new and the table holds `limit` texts.
  std::uint32_t Find(std::string_view text) {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = (hash * 0x9E3779B97F4A7C15ull) >> (64 - bits_);; s = (s + 1) & mask) {
      Slot& slot = slots_[s];
      if (slot.id == kFull) {
        if (texts_.size() == limit_) return kFull;
        slot = {hash, static_cast<std::uint32_t>(texts_.size())};
        texts_.push_back(text);
        return slot.id;
      }
      if (slot.hash == hash && texts_[slot.id] == text) return slot.id;
    }
  }

  const std::vector<std::string_view>& Texts() const { return texts_; }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t id;
  };
  std::size_t limit_;
  int bits_;
  LargeVector<Slot> slots_;
  std::vector<std::string_view> texts_;
};

// The distinct texts of a column that holds few (folders, extensions): each record's text is
// read once, in record order, and found in a hash table of those seen; only the distinct texts
// are then compared. The pool's threads read slices of records into tables of their own, which
// are merged at the end.
class DistinctTexts {
 public:
  // False when the records hold more than `limit` distinct texts (byte for byte), or when more
  // than half the texts a thread has read were new once it has read a few thousand.
  bool Collect(const std::vector<DuplicateFile>& records, TextField field, std::size_t limit,
               engine::ParallelFor& pool) {
    constexpr std::size_t kJudgeAfter = 4096;
    constexpr int kLocalBits = 24;  // a record's id: the worker's number, then its local id
    const std::size_t n = records.size();
    const unsigned workers = pool.Workers();
    std::vector<TextTable> tables;
    tables.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) tables.emplace_back(limit);
    std::vector<std::size_t> read(workers, 0);
    std::atomic<bool> given_up{false};
    id_of_record_.resize(n);
    InSlices(pool, n, [&](unsigned worker, std::size_t from, std::size_t to) {
      TextTable& table = tables[worker];
      for (std::size_t r = from; r < to; ++r) {
        if (given_up.load(std::memory_order_relaxed)) return;
        if (r + 2 * kReadAhead < to) __builtin_prefetch(&(records[r + 2 * kReadAhead].*field));
        if (r + kReadAhead < to) __builtin_prefetch((records[r + kReadAhead].*field).data());
        const std::uint32_t id = table.Find(records[r].*field);
        const std::size_t seen = ++read[worker];
        if (id == TextTable::kFull || (seen >= kJudgeAfter && table.Texts().size() > seen / 2)) {
          given_up = true;
          return;
        }
        id_of_record_[r] = (worker << kLocalBits) | id;
      }
    });
    if (given_up) return false;
    TextTable all(limit * workers);
    std::vector<std::vector<std::uint32_t>> id_in_all(workers);
    for (unsigned w = 0; w < workers; ++w) {
      for (const std::string_view text : tables[w].Texts()) id_in_all[w].push_back(all.Find(text));
    }
    if (all.Texts().size() > limit) return false;
    texts_ = all.Texts();
    InSlices(pool, n, [&](unsigned, std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) {
        const std::uint32_t id = id_of_record_[r];
        id_of_record_[r] = id_in_all[id >> kLocalBits][id & ((1u << kLocalBits) - 1)];
      }
    });
    return true;
  }

  // The rank of each record's text among the distinct texts; texts CompareRecords calls equal
  // ("JPG", "jpg") share a rank.
  LargeVector<std::uint32_t> RankOfRecord(engine::ParallelFor& pool) const {
    std::deque<std::string> rewritten;  // keeps its strings in place as it grows
    std::vector<std::string_view> bytes(texts_.begin(), texts_.end());
    for (std::string_view& b : bytes) {
      if (!OrdersByOwnBytes(b)) b = rewritten.emplace_back(UnitsAsBytes(b));
    }
    std::vector<std::uint32_t> by_text(texts_.size());
    std::iota(by_text.begin(), by_text.end(), 0u);
    std::sort(by_text.begin(), by_text.end(), [&](std::uint32_t x, std::uint32_t y) {
      return CompareOrderBytes(bytes[x], bytes[y]) < 0;
    });
    std::vector<std::uint32_t> rank(texts_.size());
    for (std::size_t k = 0; k < by_text.size(); ++k) {
      rank[by_text[k]] = k > 0 && CompareOrderBytes(bytes[by_text[k]], bytes[by_text[k - 1]]) == 0
                             ? rank[by_text[k - 1]]
                             : static_cast<std::uint32_t>(k);
    }
    LargeVector<std::uint32_t> rank_of_record(id_of_record_.size());
    InSlices(pool, id_of_record_.size(), [&](unsigned, std::size_t from, std::size_t to) {
      for (std::size_t r = from; r < to; ++r) rank_of_record[r] = rank[id_of_record_[r]];
    });
    return rank_of_record;
  }

 private:
  std::vector<std::string_view> texts_;
  LargeVector<std::uint32_t> id_of_record_;
};

// One level: the rank of the record's text.
class RankKeys {
 public:
  RankKeys(LargeVector<std::uint32_t> rank_of_record, bool descending)
      : rank_of_record_(std::move(rank_of_record)), flip_(descending ? ~std::uint64_t{0} : 0) {}

  std::size_t RecordCount() const { return rank_of_record_.size(); }
  bool Ready(unsigned level) const { return level == 0; }
  bool Continues(std::uint64_t, unsigned) const { return false; }
  void Prepare(unsigned, const LargeVector<std::uint8_t>&, engine::ParallelFor&) {}
  std::uint64_t Key(std::uint32_t record, unsigned) const {
    return rank_of_record_[record] ^ flip_;
  }

 private:
  LargeVector<std::uint32_t> rank_of_record_;
  std::uint64_t flip_;
};

LargeVector<std::uint32_t> TextOrder(const std::vector<DuplicateFile>& records,
                                     std::span<const std::uint32_t> record_of_row, TextField field,
                                     bool descending, engine::ParallelFor& pool) {
  // Ranking pays while the distinct texts are few against the records; past that the hash table
  // is given up (early, for names) and the texts are ordered by their bytes.
  const std::size_t limit = std::clamp<std::size_t>(records.size() / 8, 16, 65536);
  DistinctTexts distinct;
  if (distinct.Collect(records, field, limit, pool)) {
    RankKeys keys(distinct.RankOfRecord(pool), descending);
    return Order(record_of_row, keys, pool);
  }
  TextKeys keys(records, field, descending, pool);
  return Order(record_of_row, keys, pool);
}

}  // namespace

LargeVector<std::uint32_t> RowOrder(const std::vector<DuplicateFile>& records,
                                    std::span<const std::uint32_t> record_of_row, int column,
                                    bool descending) {
  // Helper threads pay for their start only on long lists.
  constexpr std::size_t kShared = std::size_t{1} << 16;
  engine::ParallelFor pool(std::max(records.size(), record_of_row.size()) >= kShared
                               ? engine::ParallelFor::DefaultHelpers()
                               : 0);
  switch (column) {
    case ResultModel::kFileName:
      return TextOrder(records, record_of_row, &DuplicateFile::name, descending, pool);
    case ResultModel::kExt:
      return TextOrder(records, record_of_row, &DuplicateFile::extension, descending, pool);
    case ResultModel::kFolder:
      return TextOrder(records, record_of_row, &DuplicateFile::folder, descending, pool);
    case ResultModel::kSize:
    case ResultModel::kModified:
    case ResultModel::kGroup: {
      NumberKeys keys(records, column, descending, pool);
      return Order(record_of_row, keys, pool);
    }
    default: {
      LargeVector<std::uint32_t> order(record_of_row.size());
      std::iota(order.begin(), order.end(), 0u);
      return order;
    }
  }
}

}  // namespace twinsift::results
