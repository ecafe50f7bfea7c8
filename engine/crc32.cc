#include "engine/crc32.h"

#include <array>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if TWINSIFT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace twinsift {
namespace {

// Polynomial notation used below. The CRC is bit-reflected: the first bit of the data is its
// highest-degree term and sits in bit 0. For a polynomial f of degree < 32, rev32(f) puts the
// coefficient of x^k in bit 31-k; rev64(f) puts it in bit 63-k. A 128-bit block loaded from
// memory holds rev128 of the data it covers.

constexpr std::uint32_t kPolyReflected = 0xEDB88320u;  // rev32(x^32 mod P)
constexpr std::uint64_t kPolyNormal = 0x104C11DB7u;    // P itself, x^32 in bit 32

constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    for (int i = 0; i < 8; ++i) c = (c >> 1) ^ ((c & 1u) ? kPolyReflected : 0u);
    t[0][b] = c;
  }
  // t[k][b]: byte b followed by k zero bytes, so eight lookups advance the CRC by eight bytes.
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
  }
  return t;
}

constexpr auto kTables = MakeTables();

inline std::uint32_t Load32Le(const unsigned char* p) noexcept {
  // Assembled byte by byte so big-endian hosts get the same answer; compilers emit one load.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Works on the raw shift register: no inversion on entry or exit.
std::uint32_t PortableRaw(std::uint32_t c, const unsigned char* p, std::size_t n) noexcept {
  const auto& t = kTables;
  while (n >= 8) {
    const std::uint32_t lo = Load32Le(p) ^ c;
    const std::uint32_t hi = Load32Le(p + 4);
    c = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFFu] ^ t[2][(hi >> 8) & 0xFFu] ^ t[1][(hi >> 16) & 0xFFu] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n > 0) {
    c = (c >> 8) ^ t[0][(c ^ *p) & 0xFFu];
    ++p;
    --n;
  }
  return c;
}

#if defined(__x86_64__)

// rev64(x^n mod P).
constexpr std::uint64_t XPowMod(unsigned n) {
  std::uint32_t v = 0x80000000u;  // rev32(1)
  for (unsigned i = 0; i < n; ++i) v = (v >> 1) ^ ((v & 1u) ? kPolyReflected : 0u);
  return static_cast<std::uint64_t>(v) << 32;
}

constexpr std::uint64_t BitReverse64(std::uint64_t v) {
  std::uint64_t r = 0;
  for (int i = 0; i < 64; ++i) {
    r = (r << 1) | (v & 1u);
    v >>= 1;
  }
  return r;
}

// floor(x^64 / P), built from x^(k+1) = x * (q P + r): the quotient gains a term each time the
// remainder overflows into x^32.
constexpr std::uint64_t BarrettQuotient() {
  std::uint64_t q = 1;
  std::uint64_t r = kPolyNormal & 0xFFFFFFFFu;  // x^32 = 1 * P + r
  for (int k = 32; k < 64; ++k) {
    const std::uint64_t top = (r >> 31) & 1u;
    q = (q << 1) | top;
    r = ((r << 1) ^ (top ? kPolyNormal : 0u)) & 0xFFFFFFFFu;
  }
  return q;
}

// Multiplying two rev64 operands yields rev128 of their product times x, so each constant below
// is chosen one power lower than the shift it stands for.
//
// Moving a 128-bit block H x^64 + L forward by d bits: H x^(64+d) == H (x^(d+63) mod P) x and
// L x^d == L (x^(d-1) mod P) x. Both products stay below degree 96, so they fit the block.
struct FoldPair {
  std::uint64_t high_half;  // multiplies the block's low qword (its high-degree half)
  std::uint64_t low_half;   // multiplies the block's high qword
};
constexpr FoldPair FoldBy(unsigned bits) {
  return {XPowMod(bits + 63), XPowMod(bits - 1)};
}

constexpr FoldPair kFold128 = FoldBy(128);
constexpr FoldPair kFold1024 = FoldBy(1024);
// Reduction: R3 x^128, R2 x^96 and R1 x^64 each become a product below degree 64.
constexpr std::uint64_t kX127 = XPowMod(127);
constexpr std::uint64_t kX95 = XPowMod(95);
constexpr std::uint64_t kX63 = XPowMod(63);
// Barrett operands, scaled by x^31 so the quotient lands in rev64 form in the low qword and the
// remainder in rev32 form in the high qword.
constexpr std::uint64_t kBarrettMu = BitReverse64(BarrettQuotient() << 31);
constexpr std::uint64_t kBarrettPoly = BitReverse64(kPolyNormal << 31);

#define TWINSIFT_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

TWINSIFT_CLMUL_TARGET inline __m128i Constants(FoldPair k) {
  return _mm_set_epi64x(static_cast<long long>(k.low_half), static_cast<long long>(k.high_half));
}

TWINSIFT_CLMUL_TARGET inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Moves `acc` forward by the distance `k` was built for, then adds the block found there.
TWINSIFT_CLMUL_TARGET inline __m128i FoldIn(__m128i acc, __m128i k, __m128i next) {
  const __m128i h = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i l = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(h, l), next);
}

TWINSIFT_CLMUL_TARGET inline std::uint64_t ClMulLow(std::uint64_t a, std::uint64_t b) {
  const __m128i r = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                         _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(r));
}

TWINSIFT_CLMUL_TARGET inline std::uint64_t ClMulHigh(std::uint64_t a, std::uint64_t b) {
  const __m128i r = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                         _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00);
  return static_cast<std::uint64_t>(_mm_extract_epi64(r, 1));
}

// The CRC register for a block R that ends the data so far: rev32(R x^32 mod P).
TWINSIFT_CLMUL_TARGET inline std::uint32_t Reduce(__m128i block) {
  const auto lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(block));
  const auto hi = static_cast<std::uint64_t>(_mm_extract_epi64(block, 1));
  // R x^32 = R3 x^128 + R2 x^96 + R1 x^64 + R0 x^32 with 32-bit pieces Ri, R3 in the lowest bits;
  // the three products are independent, so their latencies overlap.
  const std::uint64_t a = ClMulHigh(lo << 32, kX127) ^ ClMulHigh(lo & 0xFFFFFFFF00000000u, kX95) ^
                          ClMulHigh(hi << 32, kX63) ^ (hi >> 32);
  // Barrett: q = floor(A / P) from the top half of A, then A mod P = A - q P in the low half.
  const std::uint64_t q = ClMulLow(a << 32, kBarrettMu);
  return static_cast<std::uint32_t>(a >> 32) ^
         static_cast<std::uint32_t>(ClMulHigh(q, kBarrettPoly));
}

// Below this the fixed cost of the reduction outweighs the folding gain.
constexpr std::size_t kClmulMinLen = 64;

TWINSIFT_CLMUL_TARGET std::uint32_t Crc32UpdatePclmul(std::uint32_t crc, const void* data,
                                                      std::size_t len) noexcept {
  if (len < kClmulMinLen) return Crc32UpdatePortable(crc, data, len);
  const auto* p = static_cast<const unsigned char*>(data);
  // The starting register weighs like the first 32 bits of data.
  const __m128i seed = _mm_cvtsi32_si128(static_cast<int>(~crc));
  const __m128i k128 = Constants(kFold128);
  __m128i x;
  if (len >= 128) {
    // Eight independent accumulators keep enough multiplies in flight to hide their latency.
    __m128i a0 = _mm_xor_si128(Load(p), seed);
    __m128i a1 = Load(p + 16);
    __m128i a2 = Load(p + 32);
    __m128i a3 = Load(p + 48);
    __m128i a4 = Load(p + 64);
    __m128i a5 = Load(p + 80);
    __m128i a6 = Load(p + 96);
    __m128i a7 = Load(p + 112);
    p += 128;
    len -= 128;
    const __m128i k1024 = Constants(kFold1024);
    while (len >= 128) {
      a0 = FoldIn(a0, k1024, Load(p));
      a1 = FoldIn(a1, k1024, Load(p + 16));
      a2 = FoldIn(a2, k1024, Load(p + 32));
      a3 = FoldIn(a3, k1024, Load(p + 48));
      a4 = FoldIn(a4, k1024, Load(p + 64));
      a5 = FoldIn(a5, k1024, Load(p + 80));
      a6 = FoldIn(a6, k1024, Load(p + 96));
      a7 = FoldIn(a7, k1024, Load(p + 112));
      p += 128;
      len -= 128;
    }
    x = FoldIn(a0, k128, a1);
    x = FoldIn(x, k128, a2);
    x = FoldIn(x, k128, a3);
    x = FoldIn(x, k128, a4);
    x = FoldIn(x, k128, a5);
    x = FoldIn(x, k128, a6);
    x = FoldIn(x, k128, a7);
  } else {
    x = _mm_xor_si128(Load(p), seed);
    p += 16;
    len -= 16;
  }
  while (len >= 16) {
    x = FoldIn(x, k128, Load(p));
    p += 16;
    len -= 16;
  }
  return ~PortableRaw(Reduce(x), p, len);
}

#define TWINSIFT_VPCLMUL_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

constexpr FoldPair kFold512 = FoldBy(512);
constexpr FoldPair kFold2048 = FoldBy(2048);

// Four lanes of fold constants, one pair per lane.
TWINSIFT_VPCLMUL_TARGET inline __m512i Lanes(FoldPair k0, FoldPair k1, FoldPair k2, FoldPair k3) {
  return _mm512_set_epi64(static_cast<long long>(k3.low_half), static_cast<long long>(k3.high_half),
                          static_cast<long long>(k2.low_half), static_cast<long long>(k2.high_half),
                          static_cast<long long>(k1.low_half), static_cast<long long>(k1.high_half),
                          static_cast<long long>(k0.low_half),
                          static_cast<long long>(k0.high_half));
}

TWINSIFT_VPCLMUL_TARGET inline __m512i Broadcast(FoldPair k) {
  return Lanes(k, k, k, k);
}

TWINSIFT_VPCLMUL_TARGET inline __m512i Load512(const unsigned char* p) {
  return _mm512_loadu_si512(p);
}

// FoldIn on four 128-bit lanes at once.
TWINSIFT_VPCLMUL_TARGET inline __m512i FoldIn512(__m512i acc, __m512i k, __m512i next) {
  const __m512i h = _mm512_clmulepi64_epi128(acc, k, 0x00);
  const __m512i l = _mm512_clmulepi64_epi128(acc, k, 0x11);
  return _mm512_ternarylogic_epi64(h, l, next, 0x96);  // h ^ l ^ next
}

// Below this the 512-bit set-up and lane merge cost more than they save over Crc32UpdatePclmul.
constexpr std::size_t kVpclmulMinLen = 256;

TWINSIFT_VPCLMUL_TARGET std::uint32_t Crc32UpdateVpclmul(std::uint32_t crc, const void* data,
                                                         std::size_t len) noexcept {
  if (len < kVpclmulMinLen) return Crc32UpdatePclmul(crc, data, len);
  const auto* p = static_cast<const unsigned char*>(data);
  const __m512i seed = _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc)));
  // Four accumulators of four lanes: sixteen independent folds per 256 bytes.
  __m512i a0 = _mm512_xor_si512(Load512(p), seed);
  __m512i a1 = Load512(p + 64);
  __m512i a2 = Load512(p + 128);
  __m512i a3 = Load512(p + 192);
  p += 256;
  len -= 256;
  const __m512i k2048 = Broadcast(kFold2048);
  while (len >= 256) {
    a0 = FoldIn512(a0, k2048, Load512(p));
    a1 = FoldIn512(a1, k2048, Load512(p + 64));
    a2 = FoldIn512(a2, k2048, Load512(p + 128));
    a3 = FoldIn512(a3, k2048, Load512(p + 192));
    p += 256;
    len -= 256;
  }
  const __m512i k512 = Broadcast(kFold512);
  __m512i z = FoldIn512(a0, k512, a1);
  z = FoldIn512(z, k512, a2);
  z = FoldIn512(z, k512, a3);
  while (len >= 64) {
    z = FoldIn512(z, k512, Load512(p));
    p += 64;
    len -= 64;
  }
  // The four lanes into one: each moves forward to the last lane's place, which stays as it is
  // (its constants are zero, so its products vanish).
  const __m512i merge = Lanes(FoldBy(384), FoldBy(256), kFold128, {0, 0});
  const __m512i folded = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(z, merge, 0x00),
                                                   _mm512_clmulepi64_epi128(z, merge, 0x11),
                                                   _mm512_maskz_mov_epi64(0xC0, z), 0x96);
  const __m256i halves = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, folded, 0),
                                          _mm512_maskz_extracti64x4_epi64(0xF, folded, 1));
  __m128i x = _mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
  const __m128i k128 = Constants(kFold128);
  while (len >= 16) {
    x = FoldIn(x, k128, Load(p));
    p += 16;
    len -= 16;
  }
  return ~PortableRaw(Reduce(x), p, len);
}

#undef TWINSIFT_VPCLMUL_TARGET
#undef TWINSIFT_CLMUL_TARGET

#endif  // __x86_64__

// Fastest first.
std::vector<Crc32Variant> Supported() {
  std::vector<Crc32Variant> supported;
#if defined(__x86_64__)
  __builtin_cpu_init();
  const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  if (clmul && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq")) {
    supported.push_back({"vpclmulqdq", Crc32UpdateVpclmul});
  }
  if (clmul) supported.push_back({"pclmul", Crc32UpdatePclmul});
#endif
  supported.push_back({"portable", Crc32UpdatePortable});
  return supported;
}

const std::vector<Crc32Variant>& SupportedVariants() {
  static const std::vector<Crc32Variant> supported = Supported();
  return supported;
}

const Crc32Variant& Chosen() noexcept {
  static const Crc32Variant& chosen = SupportedVariants().front();
  return chosen;
}

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t len) noexcept {
  return Chosen().function(crc, data, len);
}

const std::vector<Crc32Variant>& Crc32Variants() {
  return SupportedVariants();
}

std::uint32_t Crc32Zeros(std::uint32_t crc, std::int64_t n) noexcept {
  if (n <= 0) return crc;
#if TWINSIFT_HAVE_ZLIB
  // zlib's combination multiplies a CRC by x^(8n) mod P, which is what n zero bytes do to the
  // shift register; the register is kept inverted, so the inversion goes on both sides.
  static_assert(sizeof(z_off_t) >= sizeof(std::int64_t), "zlib without 64-bit lengths");
  const uLong op = crc32_combine_gen(static_cast<z_off_t>(n));
  return static_cast<std::uint32_t>(crc32_combine_op(~crc & 0xFFFFFFFFu, 0xFFFFFFFFu, op));
#else
  alignas(64) static const unsigned char zeros[64 * 1024] = {};
  while (n > 0) {
    const std::size_t step =
        n < static_cast<std::int64_t>(sizeof zeros) ? static_cast<std::size_t>(n) : sizeof zeros;
    crc = Crc32Update(crc, zeros, step);
    n -= static_cast<std::int64_t>(step);
  }
  return crc;
#endif
}

std::uint32_t Crc32UpdatePortable(std::uint32_t crc, const void* data, std::size_t len) noexcept {
  return ~PortableRaw(~crc, static_cast<const unsigned char*>(data), len);
}

const char* Crc32Implementation() noexcept {
  return Chosen().name;
}

}  // namespace twinsift
