// JPEG pictures through libjpeg(-turbo). libjpeg ends a failed call through error_exit, which
// here jumps back (longjmp) into the small functions below: they set the jump target and hold
// no C++ object with a destructor, so the jump skips nothing that needs cleaning up. The message
// comes back as a plain char array and becomes an exception only after the jump has landed.
#include "pictures/PictureReader.h"

#ifdef POPURAN_NO_JPEG_READER

namespace popuran::picture_detail {

std::unique_ptr<TPictureReader> OpenJpeg(const std::string& path) {
  throw TPictureError(path, "JPEG pictures are not supported in this build (PNG and BMP are)");
}

}  // namespace popuran::picture_detail

#else

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jpeglib.h>
// Must follow jpeglib.h.
#include <jerror.h>

#include "platform/Stream.h"

namespace popuran::picture_detail {

namespace {

constexpr std::size_t kInputChunk = 16384;

// What libjpeg's callbacks share with the boundary functions: trivially destructible. The
// error manager comes first, so libjpeg's pointer to it is a pointer to the whole.
struct TJpegContext {
  jpeg_error_mgr Errors;
  jpeg_source_mgr Source;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  TStream* Stream;
  JOCTET* Buffer;  // kInputChunk bytes, owned by the reader
};

TJpegContext& ContextOf(j_common_ptr info) {
  return *reinterpret_cast<TJpegContext*>(info->err);
}

[[noreturn]] void OnJpegError(j_common_ptr info) {
  TJpegContext& context = ContextOf(info);
  (*info->err->format_message)(info, context.Message);
  std::longjmp(context.Jump, 1);
}

// Warnings (recoverable damage) are not printed on the console.
void OnJpegOutput(j_common_ptr) {}

void OnSourceInit(j_decompress_ptr) {}
void OnSourceTerm(j_decompress_ptr) {}

boolean OnSourceFill(j_decompress_ptr info) {
  TJpegContext& context = ContextOf(reinterpret_cast<j_common_ptr>(info));
  std::size_t got = 0;
  bool failed = false;
  try {
    got = context.Stream->Read(context.Buffer, kInputChunk);
  } catch (...) {
    failed = true;
  }
  // Raised only once the handler is left, so no exception is in flight across the jump. A file
  // that ends early is an error here, not the grey rest that libjpeg would otherwise make up.
  if (failed) ERREXIT(info, JERR_FILE_READ);
  if (got == 0) ERREXIT(info, JERR_INPUT_EOF);
  context.Source.next_input_byte = context.Buffer;
  context.Source.bytes_in_buffer = got;
  return TRUE;
}

void OnSourceSkip(j_decompress_ptr info, long count) {
  TJpegContext& context = ContextOf(reinterpret_cast<j_common_ptr>(info));
  if (count <= 0) return;
  auto left = static_cast<std::size_t>(count);
  while (left > context.Source.bytes_in_buffer) {
    left -= context.Source.bytes_in_buffer;
    OnSourceFill(info);
  }
  context.Source.next_input_byte += left;
  context.Source.bytes_in_buffer -= left;
}

// The boundary: each returns false with context.Message set when libjpeg failed.
bool JpegCreate(TJpegContext& context, jpeg_decompress_struct& info) {
  info.err = jpeg_std_error(&context.Errors);
  context.Errors.error_exit = OnJpegError;
  context.Errors.output_message = OnJpegOutput;
  if (setjmp(context.Jump) != 0) return false;
  jpeg_create_decompress(&info);
  // A progressive picture is held whole, as coefficients, until its last scan; past this much,
  // libjpeg stops with an error instead of allocating them.
  info.mem->max_memory_to_use = static_cast<long>(kMaxWholePictureBytes);
  context.Source.next_input_byte = nullptr;
  context.Source.bytes_in_buffer = 0;
  context.Source.init_source = OnSourceInit;
  context.Source.fill_input_buffer = OnSourceFill;
  context.Source.skip_input_data = OnSourceSkip;
  context.Source.resync_to_restart = jpeg_resync_to_restart;
  context.Source.term_source = OnSourceTerm;
  info.src = &context.Source;
  return true;
}

bool JpegReadHeader(TJpegContext& context, jpeg_decompress_struct& info) {
  if (setjmp(context.Jump) != 0) return false;
  jpeg_read_header(&info, TRUE);
  return true;
}

bool JpegStart(TJpegContext& context, jpeg_decompress_struct& info) {
  if (setjmp(context.Jump) != 0) return false;
  // libjpeg-turbo writes RGBA itself; alpha is always opaque.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  return true;
}

bool JpegReadRow(TJpegContext& context, jpeg_decompress_struct& info, JSAMPROW row) {
  if (setjmp(context.Jump) != 0) return false;
  JSAMPROW rows[1] = {row};
  while (jpeg_read_scanlines(&info, rows, 1) == 0) {
    // Only a suspending source returns no row; this one never suspends.
    ERREXIT(&info, JERR_INPUT_EMPTY);
  }
  return true;
}

// Owns libjpeg's decompressor; the context it points into lives beside it.
struct TJpegHandle {
  jpeg_decompress_struct Info{};
  bool Created = false;
  TJpegHandle() = default;
  ~TJpegHandle() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
  TJpegHandle(const TJpegHandle&) = delete;
  TJpegHandle& operator=(const TJpegHandle&) = delete;
};

class TJpegReader : public TPictureReader {
 public:
  explicit TJpegReader(const std::string& path) : FPath(path), FStream(path), FBuffer(kInputChunk) {
    FContext.Stream = &FStream;
    FContext.Buffer = FBuffer.data();
    FContext.Message[0] = '\0';
    // Created is set first: a failed jpeg_create_decompress leaves a structure that
    // jpeg_destroy_decompress takes (zeroed, or partly set up).
    FHandle.Created = true;
    if (!JpegCreate(FContext, FHandle.Info)) Fail();
    if (!JpegReadHeader(FContext, FHandle.Info)) Fail();
    const J_COLOR_SPACE space = FHandle.Info.jpeg_color_space;
    if (space == JCS_CMYK || space == JCS_YCCK) {
      throw TPictureError(FPath, kCmykJpegRefusal);
    }
    CheckPictureSize(FPath, FHandle.Info.image_width, FHandle.Info.image_height);
    if (!JpegStart(FContext, FHandle.Info)) Fail();
    POPURAN_ASSERT(FHandle.Info.output_components == 4);
    FInfo = TPictureInfo{static_cast<std::int32_t>(FHandle.Info.output_width),
                         static_cast<std::int32_t>(FHandle.Info.output_height), false,
                         TPictureFormat::Jpeg};
  }

  const TPictureInfo& Info() const override { return FInfo; }

  void ReadRow(std::span<TRgba> row) override {
    if (FFailed) Fail();
    CheckRowRequest(FPath, FInfo, row.size(), FRowsRead);
    if (!JpegReadRow(FContext, FHandle.Info, reinterpret_cast<JSAMPROW>(row.data()))) Fail();
  }

 private:
  [[noreturn]] void Fail() {
    FFailed = true;
    if (FContext.Errors.msg_code == JERR_NO_BACKING_STORE) {
      throw TPictureError(FPath,
                          "the progressive JPEG picture is too large: decoding it would take "
                          "more than " +
                              std::to_string(kMaxWholePictureBytes / (1024 * 1024)) +
                              " MiB (a baseline JPEG of the same size would not)");
    }
    throw TPictureError(FPath, std::string("the JPEG file is damaged (") + FContext.Message + ")");
  }

  std::string FPath;
  TFileStream FStream;
  std::vector<JOCTET> FBuffer;
  TJpegContext FContext{};
  TJpegHandle FHandle;
  TPictureInfo FInfo{};
  std::int32_t FRowsRead = 0;
  bool FFailed = false;
};

}  // namespace

std::unique_ptr<TPictureReader> OpenJpeg(const std::string& path) {
  return std::make_unique<TJpegReader>(path);
}

}  // namespace popuran::picture_detail

#endif
