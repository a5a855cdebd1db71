// PNG pictures through libpng. libpng reports errors by longjmp; every call into it goes
// through the small functions below, which set the jump target and hold no C++ object with a
// destructor, so the jump skips nothing that needs cleaning up. The message comes back as a
// plain char array and becomes an exception only after the jump has landed.
#include "pictures/PictureReader.h"

#ifdef POPURAN_NO_PNG_READER

namespace popuran::picture_detail {

std::unique_ptr<TPictureReader> OpenPng(const std::string& path) {
  throw TPictureError(path, "PNG pictures are not supported in this build (JPEG and BMP are)");
}

}  // namespace popuran::picture_detail

#else

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Stream.h"

namespace popuran::picture_detail {

namespace {

// What libpng's callbacks share with the boundary functions: trivially destructible.
struct TPngContext {
  std::jmp_buf Jump;
  char Message[256];
  TStream* Stream;
};

void SetMessage(TPngContext& context, const char* message) {
  std::snprintf(context.Message, sizeof context.Message, "%s", message);
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<TPngContext*>(png_get_error_ptr(png));
  SetMessage(*context, message != nullptr ? message : "unknown error");
  std::longjmp(context->Jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    context->Stream->ReadBuffer(data, length);
  } catch (...) {
    failed = true;
  }
  // Raised only once the handler is left, so no exception is in flight across the jump.
  if (failed) png_error(png, "the file ends too early");
}

// The boundary: each returns false with context.Message set when libpng failed.
bool PngCreate(TPngContext& context, png_structp& png, png_infop& info) {
  // Set before creating: a failure inside png_create_read_struct already calls OnPngError.
  if (setjmp(context.Jump) != 0) return false;
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnPngError, OnPngWarning);
  if (png == nullptr) {
    SetMessage(context, "libpng could not start");
    return false;
  }
  // libpng's own size limit (a million on a side) would refuse some pictures with its text
  // rather than ours; the limits are checked once the header is read, before any allocation.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  info = png_create_info_struct(png);
  if (info == nullptr) png_error(png, "out of memory");
  png_set_read_fn(png, &context, OnPngRead);
#ifdef PNG_IGNORE_ADLER32
  // Every chunk's CRC-32 is still checked, which catches a damaged file; the compressed
  // stream's own Adler-32 over the same bytes took a seventh of a whole set's time.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  return true;
}

bool PngReadHeader(TPngContext& context, png_structp png, png_infop info, png_uint_32& width,
                   png_uint_32& height) {
  if (setjmp(context.Jump) != 0) return false;
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  return true;
}

// Every colour type and depth becomes 8-bit RGBA; returns the number of interlace passes.
bool PngSetTransforms(TPngContext& context, png_structp png, png_infop info, bool& hasAlpha,
                      int& passes, png_size_t& rowBytes) {
  if (setjmp(context.Jump) != 0) return false;
  const int colourType = png_get_color_type(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
  png_set_expand(png);
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
  png_set_scale_16(png);
#else
  png_set_strip_16(png);
#endif
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if (!hasAlpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool PngReadRow(TPngContext& context, png_structp png, png_bytep row) {
  if (setjmp(context.Jump) != 0) return false;
  png_read_row(png, row, nullptr);
  return true;
}

bool PngReadImage(TPngContext& context, png_structp png, png_bytepp rows) {
  if (setjmp(context.Jump) != 0) return false;
  png_read_image(png, rows);
  return true;
}

// Owns libpng's read and info structures.
struct TPngHandle {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TPngHandle() = default;
  ~TPngHandle() {
    if (Png != nullptr) png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
  }
  TPngHandle(const TPngHandle&) = delete;
  TPngHandle& operator=(const TPngHandle&) = delete;
};

class TPngReader : public TPictureReader {
 public:
  explicit TPngReader(const std::string& path) : FPath(path), FStream(path) {
    FContext.Stream = &FStream;
    FContext.Message[0] = '\0';
    if (!PngCreate(FContext, FHandle.Png, FHandle.Info)) Fail();
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!PngReadHeader(FContext, FHandle.Png, FHandle.Info, width, height)) Fail();
    CheckPictureSize(FPath, width, height);
    int passes = 1;
    png_size_t rowBytes = 0;
    bool hasAlpha = false;
    if (!PngSetTransforms(FContext, FHandle.Png, FHandle.Info, hasAlpha, passes, rowBytes)) Fail();
    FInfoOut = TPictureInfo{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                            hasAlpha, TPictureFormat::Png};
    POPURAN_ASSERT(rowBytes == std::size_t{width} * sizeof(TRgba));
    if (passes > 1) ReadInterlaced();
  }

  const TPictureInfo& Info() const override { return FInfoOut; }

  void ReadRow(std::span<TRgba> row) override {
    if (FFailed) Fail();
    const std::int32_t y = FRowsRead;
    CheckRowRequest(FPath, FInfoOut, row.size(), FRowsRead);
    const std::size_t rowBytes = row.size() * sizeof(TRgba);
    if (!FWhole.empty()) {
      std::memcpy(row.data(), FWhole.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
      return;
    }
    if (!PngReadRow(FContext, FHandle.Png, reinterpret_cast<png_bytep>(row.data()))) Fail();
  }

 private:
  // An interlaced (Adam7) picture spreads each row over seven passes, so no row is complete
  // before the last pass: it is read whole into memory (within the size limits) and served
  // from there.
  void ReadInterlaced() {
    const std::size_t rowBytes = static_cast<std::size_t>(FInfoOut.Width) * sizeof(TRgba);
    if (std::uint64_t{rowBytes} * static_cast<std::uint64_t>(FInfoOut.Height) >
        kMaxWholePictureBytes) {
      throw TPictureError(FPath,
                          "the interlaced PNG picture is too large: decoding it would take "
                          "more than " +
                              std::to_string(kMaxWholePictureBytes / (1024 * 1024)) +
                              " MiB (the same picture without interlacing would not)");
    }
    FWhole.resize(rowBytes * static_cast<std::size_t>(FInfoOut.Height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(FInfoOut.Height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = FWhole.data() + y * rowBytes;
    if (!PngReadImage(FContext, FHandle.Png, rows.data())) Fail();
  }

  [[noreturn]] void Fail() {
    FFailed = true;
    throw TPictureError(FPath, std::string("the PNG file is damaged (") + FContext.Message + ")");
  }

  std::string FPath;
  TFileStream FStream;
  TPngContext FContext{};
  TPngHandle FHandle;
  TPictureInfo FInfoOut{};
  std::vector<std::uint8_t> FWhole;  // the whole picture, for interlaced files only
  std::int32_t FRowsRead = 0;
  bool FFailed = false;
};

}  // namespace

std::unique_ptr<TPictureReader> OpenPng(const std::string& path) {
  return std::make_unique<TPngReader>(path);
}

}  // namespace popuran::picture_detail

#endif
