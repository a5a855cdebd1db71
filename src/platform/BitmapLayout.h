// The Windows bitmap file as this program reads and writes it: a 14-byte file header, a 40-byte
// info header, for 8 bits per pixel a colour table of 4-byte entries, then the rows. The loader
// and writer of TBitmap, the BM2 decoder, the demo's BM2 writer and the character file's
// inspector all name the fields through this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ByteField.h"

namespace popuran {

// The file header, at the start of the file.
inline constexpr TByteField kBfType{"bfType", 0, 2};  // "BM"
inline constexpr TByteField kBfSize{"bfSize", 2, 4};  // the file's length
inline constexpr TByteField kBfReserved1{"bfReserved1", 6, 2};
inline constexpr TByteField kBfReserved2{"bfReserved2", 8, 2};
inline constexpr TByteField kBfOffBits{"bfOffBits", 10, 4};  // where the first row starts
inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::array kFileHeaderFields{kBfType, kBfSize, kBfReserved1, kBfReserved2,
                                              kBfOffBits};
static_assert(FieldsTile(kFileHeaderFields, kFileHeaderSize));

// "BM" read as a little-endian 16-bit number.
inline constexpr std::uint16_t kBitmapFileType = 'B' | ('M' << 8);

// The info header; offsets from its own start, which in a bitmap file is kInfoHeaderOffset.
inline constexpr TByteField kBiSize{"biSize", 0, 4};
inline constexpr TByteField kBiWidth{"biWidth", 4, 4};
inline constexpr TByteField kBiHeight{"biHeight", 8, 4};  // negative: rows stored top-down
inline constexpr TByteField kBiPlanes{"biPlanes", 12, 2};
inline constexpr TByteField kBiBitCount{"biBitCount", 14, 2};
inline constexpr TByteField kBiCompression{"biCompression", 16, 4};
inline constexpr TByteField kBiSizeImage{"biSizeImage", 20, 4};
inline constexpr TByteField kBiXPelsPerMeter{"biXPelsPerMeter", 24, 4};
inline constexpr TByteField kBiYPelsPerMeter{"biYPelsPerMeter", 28, 4};
inline constexpr TByteField kBiClrUsed{"biClrUsed", 32, 4};
inline constexpr TByteField kBiClrImportant{"biClrImportant", 36, 4};
inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::array kInfoHeaderFields{
    kBiSize,      kBiWidth,         kBiHeight,        kBiPlanes,  kBiBitCount,    kBiCompression,
    kBiSizeImage, kBiXPelsPerMeter, kBiYPelsPerMeter, kBiClrUsed, kBiClrImportant};
static_assert(FieldsTile(kInfoHeaderFields, kInfoHeaderSize));

inline constexpr std::size_t kInfoHeaderOffset = kFileHeaderSize;
// Both headers together: where the colour table of a file with a 40-byte info header starts.
inline constexpr std::size_t kBitmapHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// biCompression values: uncompressed rows (the only kind the run's loader takes), and the kinds
// that pictures of the user's own may have.
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;       // 8-bit run-length encoding
inline constexpr std::uint32_t kBiRle4 = 2;       // 4-bit run-length encoding
inline constexpr std::uint32_t kBiBitfields = 3;  // pixels by colour masks after the header
// The larger info headers that extend this one: their first 40 bytes are the fields above.
inline constexpr std::size_t kV4HeaderSize = 108;
inline constexpr std::size_t kV5HeaderSize = 124;
// The colour masks of a picture with biCompression kBiBitfields, from the info header's start:
// in a V4 or V5 header, or the three (no alpha) that follow a 40-byte header in the file.
inline constexpr TByteField kBiRedMask{"RedMask", 40, 4};
inline constexpr TByteField kBiGreenMask{"GreenMask", 44, 4};
inline constexpr TByteField kBiBlueMask{"BlueMask", 48, 4};
inline constexpr TByteField kBiAlphaMask{"AlphaMask", 52, 4};

// A colour-table entry.
inline constexpr TByteField kRgbBlue{"rgbBlue", 0, 1};
inline constexpr TByteField kRgbGreen{"rgbGreen", 1, 1};
inline constexpr TByteField kRgbRed{"rgbRed", 2, 1};
inline constexpr TByteField kRgbReserved{"rgbReserved", 3, 1};
inline constexpr std::size_t kColorTableEntrySize = 4;
inline constexpr std::array kColorTableEntryFields{kRgbBlue, kRgbGreen, kRgbRed, kRgbReserved};
static_assert(FieldsTile(kColorTableEntryFields, kColorTableEntrySize));

// The colour table of an 8-bit picture as this program writes it, and as the loader reads it
// whatever biClrUsed says: all 256 entries.
inline constexpr std::size_t kColorTableEntries = 256;
inline constexpr std::size_t kColorTableSize = kColorTableEntries * kColorTableEntrySize;

// Rows in a file are padded with zeros to a multiple of this many bytes.
inline constexpr std::uint64_t kRowAlignment = 4;
constexpr std::uint64_t PaddedRowSize(std::uint64_t rowBytes) {
  return (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

}  // namespace popuran
