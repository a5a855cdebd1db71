// The game archive's index file: an 8-byte header, then one 32-byte record per entry. The
// reader in Pack.cpp and the demo's writer name the fields through this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ByteField.h"

namespace popuran {

// The header, at the start of the index.
inline constexpr TByteField kPackMagic{"Magic", 0, 4};  // "PACK"; read up to its first NUL
inline constexpr TByteField kPackEntryCount{"EntryCount", 4, 2};
inline constexpr TByteField kPackUnused{"Unused", 6, 2};  // carries nothing; may hold anything
inline constexpr std::size_t kPackHeaderSize = 8;
inline constexpr std::array kPackHeaderFields{kPackMagic, kPackEntryCount, kPackUnused};
static_assert(FieldsTile(kPackHeaderFields, kPackHeaderSize));

inline constexpr char kPackMagicText[] = "PACK";
static_assert(sizeof kPackMagicText - 1 == kPackMagic.Size);

// A record; record number i (from 1) starts at kPackHeaderSize + (i − 1) × kPackEntrySize.
inline constexpr TByteField kPackName{"Name", 0, 24};      // NUL-padded, or all 24 bytes
inline constexpr TByteField kPackOffset{"Offset", 24, 4};  // first byte in the data file
inline constexpr TByteField kPackSize{"Size", 28, 4};      // bytes in the data file
inline constexpr std::size_t kPackEntrySize = 32;
inline constexpr std::array kPackEntryFields{kPackName, kPackOffset, kPackSize};
static_assert(FieldsTile(kPackEntryFields, kPackEntrySize));

// The most records a header can announce.
inline constexpr std::uint32_t kPackMaxEntries =
    (std::uint32_t{1} << (8 * kPackEntryCount.Size)) - 1;

}  // namespace popuran
