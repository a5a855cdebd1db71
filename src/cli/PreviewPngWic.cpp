// The preview's PNG encoding on Windows, with the system's PNG encoder (the Windows Imaging
// Component), which the Windows build has in place of libpng. The file is made in memory and
// written by the command in one piece, as with libpng.
#include <wincodec.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/PreviewPng.h"
#include "platform/Com.h"
#include "platform/Error.h"

namespace popuran::cli {

namespace {

void Check(HRESULT result) {
  if (SUCCEEDED(result)) return;
  char text[80];
  std::snprintf(text, sizeof text, "PNG: the system's encoder fails with error 0x%08lX",
                static_cast<unsigned long>(result));
  throw TError(text);
}

}  // namespace

std::vector<std::uint8_t> EncodeSheetPng(const TSheet& sheet) {
  // Before the objects, so that it ends after every one of them is released.
  TComApartment apartment;
  if (!apartment.Usable()) Check(apartment.Result());
  TComPtr<IWICImagingFactory> factory;
  Check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, factory.ReceiveVoid()));
  TComPtr<IStream> stream;  // in memory, which it frees when released
  Check(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()));
  TComPtr<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Receive()));
  Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache));
  TComPtr<IWICBitmapFrameEncode> frame;
  TComPtr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.Receive(), options.Receive()));
  Check(frame->Initialize(options.Get()));
  Check(frame->SetSize(sheet.Width, sheet.Height));
  // The encoder answers with the layout it will take, which may be another than asked for.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  Check(frame->SetPixelFormat(&format));
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    throw TError("PNG: the system's encoder does not take 24-bit pictures");
  }
  const std::size_t stride = std::size_t{sheet.Width} * 3;
  std::vector<BYTE> row(stride);
  for (std::uint32_t y = 0; y < sheet.Height; ++y) {
    const std::uint8_t* in = sheet.Rgb.data() + y * stride;
    for (std::size_t x = 0; x < stride; x += 3) {
      row[x] = in[x + 2];
      row[x + 1] = in[x + 1];
      row[x + 2] = in[x];
    }
    Check(frame->WritePixels(1, static_cast<UINT>(stride), static_cast<UINT>(stride), row.data()));
  }
  Check(frame->Commit());
  Check(encoder->Commit());

  STATSTG status{};
  Check(stream->Stat(&status, STATFLAG_NONAME));
  if (status.cbSize.QuadPart > 0x7FFFFFFF) throw TError("PNG: the picture is too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.cbSize.QuadPart));
  LARGE_INTEGER start{};
  Check(stream->Seek(start, STREAM_SEEK_SET, nullptr));
  ULONG read = 0;
  Check(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read));
  if (read != bytes.size()) throw TError("PNG: the encoded picture could not be read back");
  return bytes;
}

}  // namespace popuran::cli
