// Loading a file of the result list as a picture for the preview.
#pragma once

#include <QImage>
#include <QString>

#include "platform/file_system.h"

namespace twinsift::results {

enum class PictureError { kNone, kInvalidPicture, kCannotOpen };

// The reader is picked by the extension alone (any case). An extension without a reader, or a
// file its reader cannot decode, gives kInvalidPicture; a file that cannot be opened gives
// kCannotOpen with the text "Cannot open file "%s". %s" in *open_error_text. On failure the
// result is a null image.
QImage ReadPicture(const platform::PathString& path, PictureError* error, QString* open_error_text);

}  // namespace twinsift::results
