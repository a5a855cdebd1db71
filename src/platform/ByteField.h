// A field of a fixed binary header: its name, where it lies from the header's start and how many
// bytes it holds. Each file format lists its headers as tables of these (BitmapLayout.h,
// archive/PackLayout.h, archive/Bm2Layout.h), and the readers, the writers and the inspector all
// go through them, so that every offset is written down once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Bytes.h"
#include "platform/Error.h"

namespace popuran {

struct TByteField {
  const char* Name;  // as the format's own documentation spells it
  std::size_t Offset;
  std::size_t Size;
  constexpr std::size_t End() const { return Offset + Size; }
};

// True when the fields follow one another from offset 0 without a gap or an overlap and the
// last one ends at size: a table that passes cannot have a mistyped offset or length.
template <std::size_t N>
constexpr bool FieldsTile(const std::array<TByteField, N>& fields, std::size_t size) {
  std::size_t at = 0;
  for (const TByteField& field : fields) {
    if (field.Offset != at || field.Size == 0) return false;
    at = field.End();
  }
  return at == size;
}

// The little-endian number in a field of 1, 2 or 4 bytes at header + field.Offset. The caller
// has checked that the whole header is there.
inline std::uint32_t GetField(const std::uint8_t* header, const TByteField& field) {
  const std::uint8_t* p = header + field.Offset;
  switch (field.Size) {
    case 1:
      return p[0];
    case 2:
      return GetU16(p);
    default:
      POPURAN_ASSERT(field.Size == 4);
      return GetU32(p);
  }
}

// The same for a 4-byte field that holds a signed number.
inline std::int32_t GetSignedField(const std::uint8_t* header, const TByteField& field) {
  POPURAN_ASSERT(field.Size == 4);
  return GetI32(header + field.Offset);
}

// Stores value in a field of 1, 2 or 4 bytes; a value too large for a short field is a mistake
// of the caller's.
inline void PutField(std::uint8_t* header, const TByteField& field, std::uint32_t value) {
  std::uint8_t* p = header + field.Offset;
  switch (field.Size) {
    case 1:
      POPURAN_ASSERT(value <= 0xFF);
      p[0] = static_cast<std::uint8_t>(value);
      break;
    case 2:
      POPURAN_ASSERT(value <= 0xFFFF);
      PutU16(p, static_cast<std::uint16_t>(value));
      break;
    default:
      POPURAN_ASSERT(field.Size == 4);
      PutU32(p, value);
      break;
  }
}

inline void PutSignedField(std::uint8_t* header, const TByteField& field, std::int32_t value) {
  POPURAN_ASSERT(field.Size == 4);
  PutI32(header + field.Offset, value);
}

}  // namespace popuran
