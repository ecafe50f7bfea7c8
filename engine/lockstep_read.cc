#include "engine/lockstep_read.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "fs/block_equal.h"
#include "fs/data_walk.h"

namespace twinsift::engine {

static_assert(kFullReadBlock <= fs::kZeroBlockSize, "a block of a hole stands for it whole");

std::unique_ptr<ContentHasher> LockStepReader::NewHasher() {
  if (spare_.empty()) return std::make_unique<ContentHasher>(key_);
  auto hasher = std::move(spare_.back());
  spare_.pop_back();
  return hasher;
}

std::vector<LockStepResult> LockStepReader::Read(const std::vector<LockStepFile>& files,
                                                 std::int64_t size, const std::atomic<bool>* stop,
                                                 std::atomic<std::int64_t>* bytes_read,
                                                 bool every_candidate) {
  const std::size_t n = files.size();
  std::vector<LockStepResult> results(n);
  std::vector<std::unique_ptr<fs::ReadStream>> streams(n);
  std::vector<std::optional<fs::DataWalk>> walks(n);
  // Each file's block: its buffer, or the zero block where all of it is a hole.
  std::vector<const char*> blocks(n);
  while (buffers_.size() < n) buffers_.push_back(std::make_unique<char[]>(kFullReadBlock));

  auto fail = [&](std::size_t f, NotCheckedReason reason, int error) {
    results[f].ok = false;
    results[f].reason = reason;
    results[f].error = error;
    if (streams[f]) streams[f]->ReleaseCache();
    walks[f].reset();
    streams[f].reset();
  };

  std::deque<Content> contents;
  contents.push_back({{}, NewHasher()});
  contents.front().hasher->Reset();
  for (std::size_t f = 0; f < n; ++f) {
    ReadProblem problem;
    streams[f] = OpenAsListed(fs_, files[f].path, &files[f].listed, &problem, files[f].at);
    if (!streams[f]) {
      fail(f, problem.reason, problem.error);
      continue;
    }
    walks[f].emplace(*streams[f], size);
    results[f].ok = true;
    contents.front().members.push_back(f);
  }

  for (std::int64_t position = 0; position < size;) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      for (std::size_t f = 0; f < n; ++f) {
        if (streams[f]) fail(f, NotCheckedReason::kReadError, ECANCELED);
      }
      break;
    }
    if (every_candidate) {
      for (Content& content : contents) {
        if (content.members.size() != 1) continue;
        const std::size_t f = content.members.front();
        if (files[f].read_whole) continue;
        results[f].alone = true;
        streams[f]->ReleaseCache();
        walks[f].reset();
        streams[f].reset();
        content.members.clear();
      }
    }
    // Where every file still read has a hole, nothing is read: each content takes the zeros,
    // and none parts, since zeros equal zeros.
    std::int64_t hole = std::min(size - position, kHoleStep);
    std::int64_t live = 0;
    for (const Content& content : contents) {
      for (std::size_t f : content.members) {
        if (hole > 0) hole = walks[f]->HoleAt(position, hole);
        ++live;
      }
    }
    if (live == 0) break;
    if (hole > 0) {
      for (Content& content : contents) {
        if (!content.members.empty()) content.hasher->UpdateZeros(hole);
      }
      if (bytes_read != nullptr) bytes_read->fetch_add(hole * live, std::memory_order_relaxed);
      position += hole;
      continue;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(size - position, kFullReadBlock));
    for (Content& content : contents) {
      std::erase_if(content.members, [&](std::size_t f) {
        if (!streams[f]) return true;
        // The walk reads on to n bytes or the end: a short count means the file ended early.
        bool all_hole = false;
        const std::int64_t got = walks[f]->Read(buffers_[f].get(), want, position, &all_hole);
        blocks[f] = all_hole ? fs::ZeroBlock() : buffers_[f].get();
        if (bytes_read != nullptr && got > 0) bytes_read->fetch_add(got, std::memory_order_relaxed);
        if (got == static_cast<std::int64_t>(want)) return false;
        // A file that ends early has shrunk since it was listed.
        if (got < 0) {
          fail(f, NotCheckedReason::kReadError, errno);
        } else {
          fail(f, NotCheckedReason::kChangedWhileRead, 0);
        }
        return true;
      });
    }
    // Files whose block differs from their content's first file part from it: each such set
    // of equal blocks starts a new content that continues from the hash of the shared part.
    const std::size_t before = contents.size();
    for (std::size_t c = 0; c < before; ++c) {
      std::vector<std::size_t>& members = contents[c].members;
      if (members.size() < 2) continue;
      const char* model = blocks[members.front()];
      std::vector<std::size_t> parted;
      std::erase_if(members, [&](std::size_t f) {
        if (blocks[f] == model || std::memcmp(blocks[f], model, want) == 0) return false;
        parted.push_back(f);
        return true;
      });
      while (!parted.empty()) {
        Content split{{}, NewHasher()};
        split.hasher->ContinueFrom(*contents[c].hasher);
        const char* first = blocks[parted.front()];
        std::erase_if(parted, [&](std::size_t f) {
          if (blocks[f] != first && std::memcmp(blocks[f], first, want) != 0) return false;
          split.members.push_back(f);
          return true;
        });
        contents.push_back(std::move(split));
      }
    }
    for (Content& content : contents) {
      if (content.members.empty()) continue;
      const char* block = blocks[content.members.front()];
      if (block == fs::ZeroBlock()) {
        content.hasher->UpdateZeros(static_cast<std::int64_t>(want));
      } else {
        content.hasher->Update(block, want);
      }
    }
    position += static_cast<std::int64_t>(want);
  }

  for (std::size_t c = 0; c < contents.size(); ++c) {
    const std::uint32_t crc = contents[c].hasher->Crc();
    const Hash128 hash = contents[c].hasher->Digest();
    for (std::size_t f : contents[c].members) {
      if (!streams[f]) continue;
      // A file that grew while it was read shows it in its size or its change time.
      ReadProblem problem;
      if (!StillAsListed(*streams[f], &files[f].listed, &problem)) {
        fail(f, problem.reason, problem.error);
      } else {
        results[f].content = c;
        results[f].crc = crc;
        results[f].hash = hash;
        streams[f]->ReleaseCache();
      }
    }
    spare_.push_back(std::move(contents[c].hasher));
  }
  return results;
}

}  // namespace twinsift::engine
