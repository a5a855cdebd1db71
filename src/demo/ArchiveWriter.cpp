/*
 * Builds in memory the byte images of the game's formats for the synthetic archive. MakeBm2 lays
 * out a bitmap file header and info header, game bytes, palette and pixels. MakeArchive packs
 * entries into a PACK index and a data file, and WriteArchive saves both. Junk comes from TPrng
 * generators with fixed seeds, so equal inputs give equal bytes.
 */
#include "demo/ArchiveWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "archive/PackLayout.h"
#include "demo/Prng.h"
#include "platform/BitmapLayout.h"
#include "platform/Stream.h"

namespace popuran::demo {

namespace {

// 72 dots per inch, as picture editors write it.
constexpr std::uint32_t kPelsPerMeter = 2835;

// The name's bytes at the start of the field; the rest of the field stays as it is.
void PutName(std::uint8_t* field, const std::string& name) {
  // MakeArchive checks the name's length before calling, and the index starts zero-filled, so the
  // bytes after a short name are NUL.
  std::copy(name.begin(), name.end(), field);
}

}  // namespace

std::vector<std::uint8_t> MakeBm2(std::int32_t width, std::int32_t height,
                                  const TBm2Palette& palette,
                                  const std::vector<std::uint8_t>& pixels) {
  // Negative sizes are refused before the multiplication; two non-negative 32-bit values multiply
  // without overflow in 64 bits.
  if (width < 0 || height < 0) throw std::invalid_argument("MakeBm2: negative size");
  const std::uint64_t pixelCount = static_cast<std::uint64_t>(width) * height;
  if (pixels.size() != pixelCount) throw std::invalid_argument("MakeBm2: wrong pixel count");
  // The pixel area starts at kBm2PixelOffset, so the file's size is that offset plus one byte per
  // pixel; it must fit the 32-bit size field.
  const std::uint64_t total = kBm2PixelOffset + pixelCount;
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw std::invalid_argument("MakeBm2: picture too large");

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
  std::uint8_t* h = bytes.data();
  PutField(h, kBfType, kBitmapFileType);
  PutField(h, kBfSize, static_cast<std::uint32_t>(total));
  PutField(h, kBfReserved1, 0x4B43);  // junk that a decoder clears
  PutField(h, kBfReserved2, 0x5A17);
  PutField(h, kBfOffBits, static_cast<std::uint32_t>(kBm2PixelOffset));
  std::uint8_t* info = h + kInfoHeaderOffset;
  PutField(info, kBiSize, kInfoHeaderSize);
  PutSignedField(info, kBiWidth, width);
  PutSignedField(info, kBiHeight, height);
  PutField(info, kBiPlanes, 1);
  // One palette index per byte; the pixel area is exactly width × height bytes, with no row
  // padding.
  PutField(info, kBiBitCount, 8);
  PutField(info, kBiCompression, kBiRgb);
  PutField(info, kBiSizeImage, static_cast<std::uint32_t>(pixelCount));
  PutField(info, kBiXPelsPerMeter, kPelsPerMeter);
  PutField(info, kBiYPelsPerMeter, kPelsPerMeter);
  PutField(info, kBiClrUsed, static_cast<std::uint32_t>(kBm2PaletteEntries));
  PutField(info, kBiClrImportant, 0);
  // The seed depends only on the size: a picture 2 wide and 1 high seeds 0xB2B2 ^ 2 ^ 0x10000, so
  // equal sizes give equal game bytes.
  TPrng prng(0xB2B2u ^ static_cast<std::uint32_t>(width) ^
             (static_cast<std::uint32_t>(height) << 16));
  for (std::size_t i = kBm2GameBytes.Offset; i < kBm2GameBytes.End(); ++i) h[i] = prng.Byte();
  for (std::size_t i = 0; i < kBm2PaletteEntries; ++i) {
    // Entry i starts kBm2PaletteEntrySize × i bytes after the palette's start.
    std::uint8_t* entry = h + kBm2PaletteOffset + kBm2PaletteEntrySize * i;
    PutField(entry, kBm2Red, palette[i].r);
    PutField(entry, kBm2Green, palette[i].g);
    PutField(entry, kBm2Blue, palette[i].b);
    PutField(entry, kBm2Alpha, palette[i].a);
  }
  std::copy(pixels.begin(), pixels.end(), bytes.begin() + kBm2PixelOffset);
  return bytes;
}

TArchiveBytes MakeArchive(const std::vector<TArchiveEntry>& entries) {
  if (entries.size() > kPackMaxEntries)
    throw std::invalid_argument("MakeArchive: too many entries");
  TArchiveBytes archive;
  // Zero-filled, so a record's unused name bytes stay NUL.
  archive.index.assign(kPackHeaderSize + kPackEntrySize * entries.size(), 0);
  std::uint8_t* header = archive.index.data();
  std::memcpy(header + kPackMagic.Offset, kPackMagicText, kPackMagic.Size);
  PutField(header, kPackEntryCount, static_cast<std::uint32_t>(entries.size()));
  PutField(header, kPackUnused, 0x7FEE);  // junk shows that nobody reads it

  // The seed is fixed and does not depend on the entries, so the junk changes only as the entries'
  // count changes it.
  TPrng prng(0x9ACCu);
  auto junk = [&](std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) archive.data.push_back(prng.Byte());
  };
  // Three junk bytes first, so no entry starts at offset 0.
  junk(3);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TArchiveEntry& entry = entries[i];
    if (entry.name.size() > kPackName.Size)
      throw std::invalid_argument("MakeArchive: name too long");
    // Offsets count the junk too: a 10-byte first entry sits at offset 3, and the next starts at
    // 13 plus the junk count drawn after it.
    const std::uint64_t offset = archive.data.size();
    // Checked before the casts, since the offset and size fields are 32 bits.
    if (offset + entry.bytes.size() > std::numeric_limits<std::uint32_t>::max())
      throw std::invalid_argument("MakeArchive: data file too large");
    std::uint8_t* record = archive.index.data() + kPackHeaderSize + kPackEntrySize * i;
    PutName(record + kPackName.Offset, entry.name);
    PutField(record, kPackOffset, static_cast<std::uint32_t>(offset));
    PutField(record, kPackSize, static_cast<std::uint32_t>(entry.bytes.size()));
    archive.data.insert(archive.data.end(), entry.bytes.begin(), entry.bytes.end());
    junk(1 + prng.Below(7));
  }
  return archive;
}

void WriteArchive(const std::string& indexPath, const std::string& dataPath,
                  const std::vector<TArchiveEntry>& entries) {
  // Both files are built before either is written, so invalid entries throw before any file
  // changes.
  const TArchiveBytes archive = MakeArchive(entries);
  WriteWholeFile(indexPath, archive.index);
  WriteWholeFile(dataPath, archive.data);
}

}  // namespace popuran::demo
