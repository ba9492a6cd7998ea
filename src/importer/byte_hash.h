// A fast 64-bit hash of byte strings, for telling apart file blocks and
// lines; not for protection against anyone choosing the bytes.
#ifndef ZARQUEL_IMPORTER_BYTE_HASH_H_
#define ZARQUEL_IMPORTER_BYTE_HASH_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_hash_detail {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;

inline uint64_t rotate(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline uint64_t load64(const char* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t lane(uint64_t acc, uint64_t input) {
  return rotate(acc + input * kPrime2, 31) * kPrime1;
}

inline uint64_t merge(uint64_t h, uint64_t acc) {
  return (h ^ lane(0, acc)) * kPrime1 + kPrime4;
}

}  // namespace byte_hash_detail

// The hash of data[0, size); `seed` gives a different function.
inline uint64_t hash_bytes(const char* data, size_t size, uint64_t seed = 0) {
  using namespace byte_hash_detail;
  const char* p = data;
  const char* const end = data + size;
  uint64_t h = 0;
  if (size >= 32) {
    // Four independent lanes keep the multipliers busy.
    uint64_t a = seed + kPrime1 + kPrime2;
    uint64_t b = seed + kPrime2;
    uint64_t c = seed;
    uint64_t d = seed - kPrime1;
    for (; end - p >= 32; p += 32) {
      a = lane(a, load64(p));
      b = lane(b, load64(p + 8));
      c = lane(c, load64(p + 16));
      d = lane(d, load64(p + 24));
    }
    h = rotate(a, 1) + rotate(b, 7) + rotate(c, 12) + rotate(d, 18);
    h = merge(merge(merge(merge(h, a), b), c), d);
  } else {
    h = seed + kPrime3;
  }
  h += static_cast<uint64_t>(size);
  for (; end - p >= 8; p += 8) h = rotate(h ^ lane(0, load64(p)), 27) * kPrime1 + kPrime4;
  for (; p != end; ++p) {
    h ^= static_cast<uint64_t>(static_cast<unsigned char>(*p)) * kPrime3;
    h = rotate(h, 11) * kPrime1;
  }
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

#endif  // ZARQUEL_IMPORTER_BYTE_HASH_H_
