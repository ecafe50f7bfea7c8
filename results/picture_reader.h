// Loading a file of the result list as a picture for the preview.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "platform/file_system.h"

namespace twinsift::results {

enum class PictureError { kNone, kInvalidPicture, kCannotOpen, kTooLarge };

// Pictures above this many pixels are decoded scaled down, or not at all: decoding an
// 11000 x 11000 PNG in full takes half a gigabyte for a preview a few hundred pixels wide.
inline constexpr std::int64_t kMaxPreviewPixels = 64'000'000;

struct LoadedPicture {
  QImage image;  // null unless error is kNone
  PictureError error = PictureError::kInvalidPicture;
  // The picture's size as its file gives it; larger than the image when it was decoded scaled.
  QSize full_size;
  // "Cannot open file "%s". %s" for kCannotOpen.
  QString open_error_text;
};

// The reader is picked by the extension alone (any case). An extension without a reader, or a
// file its reader cannot decode, gives kInvalidPicture; a file that cannot be opened gives
// kCannotOpen. A picture above kMaxPreviewPixels is decoded to fit within `scaled_box` where
// its format can decode scaled down, and gives kTooLarge otherwise; formats only ImageMagick
// reads give kTooLarge from half that size. Safe on any thread.
LoadedPicture ReadPicture(const platform::PathString& path, QSize scaled_box);

// "Picture too large to preview (W × H)".
QString TooLargeText(QSize size);

}  // namespace twinsift::results
