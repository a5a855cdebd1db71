// The icon both Windows programs carry, read back from the built files as the shell reads it:
// the icon group's sizes and colour depth, and every image one that Windows can draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/Paths.h"
#include "platform/Utf16.h"
#include "win32/Resource.h"
#include "win32/Win32.h"

namespace popuran::win32 {
namespace {

// An icon group entry as the resource holds it: the file's directory entry with the image's
// resource identifier in place of its offset.
#pragma pack(push, 2)
struct TGroupEntry {
  std::uint8_t Width;  // 0 for 256
  std::uint8_t Height;
  std::uint8_t ColourCount;
  std::uint8_t Reserved;
  std::uint16_t Planes;
  std::uint16_t BitCount;
  std::uint32_t BytesInResource;
  std::uint16_t Id;
};
#pragma pack(pop)
static_assert(sizeof(TGroupEntry) == 14);

struct TModuleFree {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
struct TIconDestroy {
  void operator()(HICON icon) const { ::DestroyIcon(icon); }
};

std::string_view ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
  const HRSRC found = ::FindResourceW(module, name, type);
  if (found == nullptr) return {};
  const HGLOBAL loaded = ::LoadResource(module, found);
  return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

TEST(ProgramIcon, BothProgramsCarryTheIconIn32BitColourAtEverySize) {
  const std::string folder = ExtractFileDir(ExecutablePath());
  for (const char* program : {POPURAN_WINDOW_EXE, POPURAN_CLI_EXE}) {
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, TModuleFree> module(::LoadLibraryExW(
        Utf8ToWide(JoinPath(folder, program)).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_NE(module, nullptr) << program;
    const std::string_view group =
        ResourceBytes(module.get(), MAKEINTRESOURCEW(kApplicationIconId), RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u) << program << ": no icon group";
    std::uint16_t header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[1], 1) << program << ": not an icon";
    ASSERT_EQ(group.size(), 6 + header[2] * sizeof(TGroupEntry)) << program;

    std::set<int> sizes;
    for (std::uint16_t i = 0; i < header[2]; ++i) {
      TGroupEntry entry;
      std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
      const int size = entry.Width == 0 ? 256 : entry.Width;
      sizes.insert(size);
      EXPECT_EQ(entry.Height, entry.Width) << program << " " << size;
      EXPECT_EQ(entry.BitCount, 32) << program << " " << size;
      const std::string_view image =
          ResourceBytes(module.get(), MAKEINTRESOURCEW(entry.Id), RT_ICON);
      ASSERT_EQ(image.size(), entry.BytesInResource) << program << " " << size;
      if (size == 256) {
        // The large image is a PNG of that size in 8-bit RGBA.
        ASSERT_GE(image.size(), 26u);
        EXPECT_EQ(image.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8)) << program;
        EXPECT_EQ(image.substr(16, 4), std::string_view("\0\0\1\0", 4)) << program;
        EXPECT_EQ(image.substr(24, 2), std::string_view("\x08\x06", 2)) << program;
      } else {
        // A 32-bit bitmap of colour and mask, with alpha: the corners are transparent and the
        // middle is opaque.
        BITMAPINFOHEADER bitmap;
        ASSERT_GE(image.size(), sizeof bitmap + 4u * size * size);
        std::memcpy(&bitmap, image.data(), sizeof bitmap);
        EXPECT_EQ(bitmap.biWidth, size) << program;
        EXPECT_EQ(bitmap.biHeight, 2 * size) << program;
        EXPECT_EQ(bitmap.biBitCount, 32) << program << " " << size;
        const auto alpha = [&](int x, int y) {  // rows bottom up
          return static_cast<std::uint8_t>(image[sizeof bitmap + 4 * (y * size + x) + 3]);
        };
        EXPECT_EQ(alpha(0, 0), 0) << program << " " << size;
        EXPECT_EQ(alpha(size / 2, size / 2), 255) << program << " " << size;
      }
      const std::unique_ptr<std::remove_pointer_t<HICON>, TIconDestroy> icon(
          ::CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                     static_cast<DWORD>(image.size()), TRUE, 0x00030000, size, size,
                                     LR_DEFAULTCOLOR));
      EXPECT_NE(icon, nullptr) << program << " " << size << ": Windows cannot make the icon";
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256})) << program;
  }
}

}  // namespace
}  // namespace popuran::win32
