// The game archive: an index file of 32-byte records and a data file of the entries' bytes.
#pragma once

#include <cstdint>
#include <string>

#include "archive/PackLayout.h"
#include "platform/Stream.h"

namespace popuran {

struct PackHeader {
  std::string Magic;         // the first four bytes up to the first NUL among them
  std::uint16_t EntryCount;  // records that follow the header
};

struct PackEntry {
  std::string Name;      // the bytes of the name up to the first NUL, or all 24
  std::uint32_t Offset;  // first byte in the data file
  std::uint32_t Size;    // bytes in the data file
};

// Reads the header at position 0 of the index; TReadError when the file is shorter.
PackHeader ReadPackHeader(TStream& index);

// True when the magic is exactly "PACK".
bool IsPackArchive(const PackHeader& header);

// Reads record number i (from 1); TReadError when it is not all there.
PackEntry ReadPackEntry(TStream& index, std::uint32_t number);

}  // namespace popuran
