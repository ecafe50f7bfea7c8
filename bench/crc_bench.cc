// Throughput of the CRC-32 paths against zlib's crc32 on the same buffers, and of the CRC
// with the content hash beside it.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/content_hash.h"
#include "engine/crc32.h"

namespace {

std::vector<unsigned char> RandomBuffer(std::size_t n) {
  std::mt19937 gen(42);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

template <typename Fn>
void RunCrc(benchmark::State& state, Fn fn) {
  const auto buf = RandomBuffer(static_cast<std::size_t>(state.range(0)));
  std::uint32_t crc = 0;
  for (auto _ : state) {
    // Chaining the result keeps each call dependent on the last, as when hashing a file.
    crc = fn(crc, buf.data(), buf.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buf.size()));
}

void BM_Crc32Update(benchmark::State& state) {
  state.SetLabel(twinsift::Crc32Implementation());
  RunCrc(state, twinsift::Crc32Update);
}

// Each implementation the processor runs, by name.
void BM_Crc32Variant(benchmark::State& state, twinsift::Crc32Variant variant) {
  RunCrc(state, variant.function);
}

void BM_ZlibCrc32(benchmark::State& state) {
  RunCrc(state, [](std::uint32_t crc, const unsigned char* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
  });
}

// The CRC with the keyed 128-bit hash beside it, as the full read of a file computes them.
void BM_ContentHasher(benchmark::State& state) {
  const auto buf = RandomBuffer(static_cast<std::size_t>(state.range(0)));
  twinsift::engine::ContentHasher hasher(twinsift::platform::HashKey{});
  for (auto _ : state) {
    hasher.Update(buf.data(), buf.size());
    benchmark::DoNotOptimize(hasher.Crc());
  }
  benchmark::DoNotOptimize(hasher.Digest());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buf.size()));
}

#define TWINSIFT_CRC_SIZES ->Arg(64)->Arg(8 << 10)->Arg(256 << 10)->Arg(1 << 20)
BENCHMARK(BM_Crc32Update) TWINSIFT_CRC_SIZES;
BENCHMARK(BM_ZlibCrc32) TWINSIFT_CRC_SIZES;
BENCHMARK(BM_ContentHasher) TWINSIFT_CRC_SIZES;

}  // namespace

int main(int argc, char** argv) {
  for (const twinsift::Crc32Variant& v : twinsift::Crc32Variants()) {
    benchmark::RegisterBenchmark((std::string("BM_Crc32/") + v.name).c_str(), BM_Crc32Variant, v)
        TWINSIFT_CRC_SIZES;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
#undef TWINSIFT_CRC_SIZES
