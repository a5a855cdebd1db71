// The demo's only source of variety, shared by the drawing and the archive writer.
#pragma once

#include <cstdint>

namespace popuran::demo {

// xorshift32: tiny, and the same sequence everywhere, unlike std::rand or the distributions of
// <random>.
class TPrng {
 public:
  explicit TPrng(std::uint32_t seed) : FState(seed != 0 ? seed : 0x9E3779B9u) {}
  std::uint32_t Next() {
    FState ^= FState << 13;
    FState ^= FState >> 17;
    FState ^= FState << 5;
    return FState;
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 24); }

 private:
  std::uint32_t FState;
};

}  // namespace popuran::demo
