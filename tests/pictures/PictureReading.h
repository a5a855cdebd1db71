// Reading the user's pictures the way a caller does, for the tests of the picture readers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/PictureReader.h"

namespace popuran::test {

struct TReadPicture {
  TPictureInfo Info;
  std::vector<TRgba> Pixels;  // top row first
};

// Opens the file and reads every row, as a caller would; one row more is refused.
inline TReadPicture ReadAll(const std::string& path) {
  const auto reader = OpenPicture(path);
  TReadPicture result{reader->Info(), {}};
  const auto width = static_cast<std::size_t>(result.Info.Width);
  result.Pixels.resize(width * static_cast<std::size_t>(result.Info.Height));
  for (std::int32_t y = 0; y < result.Info.Height; ++y) {
    reader->ReadRow(std::span<TRgba>(result.Pixels.data() + width * y, width));
  }
  std::vector<TRgba> extra(width);
  EXPECT_THROW(reader->ReadRow(extra), TPictureError);
  return result;
}

// Reading the file fails with a picture error that begins with the path and holds every part.
inline void ExpectRefused(const std::string& path, const std::vector<std::string>& parts) {
  try {
    ReadAll(path);
    ADD_FAILURE() << "read without an error";
  } catch (const TPictureError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.rfind(path + ": ", 0), 0u) << text;
    for (const std::string& part : parts) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

}  // namespace popuran::test
