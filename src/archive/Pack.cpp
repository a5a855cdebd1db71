#include "archive/Pack.h"

#include <algorithm>
#include <array>

#include "platform/Error.h"

namespace popuran {

namespace {
// The bytes up to the first NUL among them, or all of them.
std::string NulTerminated(const std::uint8_t* bytes, std::size_t length) {
  const std::uint8_t* end = std::find(bytes, bytes + length, std::uint8_t{0});
  return std::string(bytes, end);
}
}  // namespace

PackHeader ReadPackHeader(TStream& index) {
  std::array<std::uint8_t, kPackHeaderSize> bytes{};
  index.Seek(0);
  index.ReadBuffer(bytes.data(), bytes.size());
  // The unused field is never looked at.
  return PackHeader{NulTerminated(bytes.data() + kPackMagic.Offset, kPackMagic.Size),
                    static_cast<std::uint16_t>(GetField(bytes.data(), kPackEntryCount))};
}

bool IsPackArchive(const PackHeader& header) {
  return header.Magic == kPackMagicText;
}

PackEntry ReadPackEntry(TStream& index, std::uint32_t number) {
  POPURAN_ASSERT(number >= 1);
  // One positioned read per record: the index is never loaded whole, and a record that is not
  // all there fails here, after the records before it have been handled.
  const std::uint64_t position =
      kPackHeaderSize + static_cast<std::uint64_t>(number - 1) * kPackEntrySize;
  std::array<std::uint8_t, kPackEntrySize> bytes{};
  index.Seek(position);
  index.ReadBuffer(bytes.data(), bytes.size());
  return PackEntry{NulTerminated(bytes.data() + kPackName.Offset, kPackName.Size),
                   GetField(bytes.data(), kPackOffset), GetField(bytes.data(), kPackSize)};
}

}  // namespace popuran
