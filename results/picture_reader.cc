#include "results/picture_reader.h"

#include <Magick++.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QList>
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "fs/file_stream.h"

namespace twinsift::results {
namespace {

// The context of the preview's texts; they may be made on the decoding thread.
class PictureTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::results::PictureTexts)
};

struct Reader {
  std::string_view extension;  // lower case, without the dot
  const char* qt_format;       // QImageReader's name, or nullptr
  const char* magick_format;   // ImageMagick's coder, or nullptr
};

// Known extensions with no working reader on Debian 12 (checked by decoding real files):
// psp, cel and pic have no reader in Qt or ImageMagick; emf has no ImageMagick coder outside
// Windows; eps is refused by Debian's ImageMagick security policy. Those files always count as
// invalid pictures. fax is taken as the TIFF it usually is, like tif.
constexpr Reader kReaders[] = {
    {"bmp", "bmp", "BMP"},     {"dib", "bmp", "BMP"},     {"rle", "bmp", "BMP"},
    {"ico", "ico", "ICO"},     {"wmf", nullptr, "WMF"},   {"emf", nullptr, "EMF"},
    {"jpg", "jpeg", "JPEG"},   {"jpe", "jpeg", "JPEG"},   {"jpeg", "jpeg", "JPEG"},
    {"jfif", "jpeg", "JPEG"},  {"gif", "gif", "GIF"},     {"png", "png", "PNG"},
    {"tif", "tiff", "TIFF"},   {"tiff", "tiff", "TIFF"},  {"fax", "tiff", "TIFF"},
    {"tga", "tga", "TGA"},     {"win", "tga", "TGA"},     {"vst", "tga", "TGA"},
    {"vda", "tga", "TGA"},     {"icb", "tga", "TGA"},     {"pcx", nullptr, "PCX"},
    {"pcc", nullptr, "PCX"},   {"scr", nullptr, "PCX"},   {"psd", nullptr, "PSD"},
    {"pdd", nullptr, "PSD"},   {"psp", nullptr, nullptr}, {"ppm", "ppm", "PPM"},
    {"pgm", "pgm", "PGM"},     {"pbm", "pbm", "PBM"},     {"sgi", nullptr, "SGI"},
    {"rgb", nullptr, "SGI"},   {"rgba", nullptr, "SGI"},  {"bw", nullptr, "SGI"},
    {"rla", nullptr, "RLA"},   {"rpf", nullptr, "RLA"},   {"cel", nullptr, nullptr},
    {"pic", nullptr, nullptr}, {"pcd", nullptr, "PCD"},   {"cut", nullptr, "CUT"},
    {"eps", nullptr, "EPS"},
};

const Reader* FindReader(const platform::PathString& path) {
  // The text after the name's last dot, so that a file called ".png" counts as a png too.
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind(platform::kPathDelimiter);
  if (dot == platform::PathString::npos || (slash != platform::PathString::npos && dot < slash)) {
    return nullptr;
  }
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Reader& reader : kReaders) {
    if (reader.extension == extension) return &reader;
  }
  return nullptr;
}

bool QtCanRead(const char* format) {
  static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
  return format != nullptr && formats.contains(QByteArray(format));
}

bool TooLarge(QSize size, std::int64_t limit = kMaxPreviewPixels) {
  return static_cast<std::int64_t>(size.width()) * size.height() > limit;
}

// ImageMagick keeps 8 bytes a pixel and makes copies on the way to RGBA: within its resource
// limits below, pictures of about 40 megapixels and more fail to decode (tried with PCX).
constexpr std::int64_t kMaxMagickPixels = 32'000'000;

void ReadWithQt(QByteArray* bytes, const char* format, QSize scaled_box, LoadedPicture* picture) {
  QBuffer buffer(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The extension decides: a PNG renamed to .gif is not a GIF picture.
  reader.setAutoDetectImageFormat(false);
  // Only the header is read here; a reader that cannot tell the size still meets the
  // allocation limit below.
  const QSize size = reader.size();
  if (size.isValid()) picture->full_size = size;
  if (size.isValid() && TooLarge(size)) {
    // Only the JPEG reader decodes at a smaller scale itself; the others (PNG included, though
    // it accepts a scaled size) decode in full and scale afterwards.
    if (std::strcmp(format, "jpeg") != 0 || !reader.supportsOption(QImageIOHandler::ScaledSize)) {
      picture->error = PictureError::kTooLarge;
      return;
    }
    reader.setScaledSize(size.scaled(scaled_box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  // Room for a picture of kMaxPreviewPixels in 32 bits, and no more.
  reader.setAllocationLimit(static_cast<int>(kMaxPreviewPixels * 4 / (1024 * 1024)) + 1);
  picture->image = reader.read();
  // A damaged picture of that size is still not one to hand to a reader that decodes in full.
  if (picture->image.isNull() && size.isValid() && TooLarge(size)) {
    picture->error = PictureError::kTooLarge;
  }
}

void SetMagickLimits() {
  // Bounds for ImageMagick's own decoding, within which a picture that passed its size check
  // still fits.
  Magick::ResourceLimits::memory(256ULL * 1024 * 1024);
  Magick::ResourceLimits::map(512ULL * 1024 * 1024);
  Magick::ResourceLimits::disk(1024ULL * 1024 * 1024);
  Magick::ResourceLimits::area(static_cast<MagickCore::MagickSizeType>(kMaxPreviewPixels));
  Magick::ResourceLimits::width(64'000);
  Magick::ResourceLimits::height(64'000);
}

void ReadWithMagick(const QByteArray& bytes, const char* format, LoadedPicture* picture) {
  static std::once_flag initialized;
  std::call_once(initialized, [] {
    Magick::InitializeMagick(nullptr);
    SetMagickLimits();
  });
  try {
    const Magick::Blob blob(bytes.constData(), static_cast<size_t>(bytes.size()));
    Magick::Image image;
    // Warnings about slightly damaged files must not throw away a picture that was read.
    image.quiet(true);
    // A layered file (PSD) holds the merged picture first; the layers are not needed.
    image.subRange(1);
    // Setting the coder by name makes ImageMagick use it instead of guessing from the bytes.
    image.magick(format);
    // The size first, without the pixels: ImageMagick has no scaled decoding for these coders.
    image.ping(blob);
    const QSize pinged(static_cast<int>(std::min<size_t>(image.columns(), INT_MAX)),
                       static_cast<int>(std::min<size_t>(image.rows(), INT_MAX)));
    if (!pinged.isEmpty()) picture->full_size = pinged;
    if (!pinged.isEmpty() && TooLarge(pinged, kMaxMagickPixels)) {
      picture->error = PictureError::kTooLarge;
      return;
    }
    image.read(blob);
    // Some coders (TGA) only note that rows are stored bottom first instead of turning them.
    image.autoOrient();
    const size_t width = image.columns();
    const size_t height = image.rows();
    if (width == 0 || height == 0 || width > std::numeric_limits<int>::max() / 4 ||
        height > std::numeric_limits<int>::max()) {
      return;
    }
    picture->full_size = QSize(static_cast<int>(width), static_cast<int>(height));
    if (TooLarge(picture->full_size, kMaxMagickPixels)) {
      picture->error = PictureError::kTooLarge;
      return;
    }
    Magick::Blob pixels;
    image.write(&pixels, "RGBA", 8);
    if (pixels.length() != width * height * 4) return;
    QImage result(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
    if (result.isNull()) return;
    const auto* source = static_cast<const uchar*>(pixels.data());
    for (int y = 0; y < result.height(); ++y) {
      std::memcpy(result.scanLine(y), source + static_cast<size_t>(y) * width * 4, width * 4);
    }
    picture->image = result;
  } catch (const Magick::Exception&) {
  } catch (const std::exception&) {
  }
}

}  // namespace

QString TooLargeText(QSize size) {
  return PictureTexts::tr("Picture too large to preview (%1 \u00D7 %2)")
      .arg(QString::number(size.width()), QString::number(size.height()));
}

LoadedPicture ReadPicture(const platform::PathString& path, QSize scaled_box) {
  LoadedPicture picture;
  const Reader* reader = FindReader(path);
  if (reader == nullptr) return picture;

  QByteArray bytes;
  int open_error = 0;
  const std::unique_ptr<fs::ReadStream> stream = fs::ReadStream::Open(path, &open_error);
  if (!stream) {
    picture.error = PictureError::kCannotOpen;
    picture.open_error_text =
        QFile::decodeName(QByteArray::fromStdString(fs::OpenErrorText(path, open_error)));
    return picture;
  }
  const std::int64_t size = stream->Size();
  if (size < 0 || size > std::numeric_limits<int>::max() - 1) return picture;
  bytes.resize(static_cast<qsizetype>(size));
  qsizetype filled = 0;
  while (filled < bytes.size()) {
    const std::int64_t n =
        stream->Read(bytes.data() + filled, static_cast<std::size_t>(bytes.size() - filled));
    if (n < 0) return picture;
    if (n == 0) break;
    filled += static_cast<qsizetype>(n);
  }
  // The file may have shrunk since it was opened.
  bytes.truncate(filled);

  if (QtCanRead(reader->qt_format)) ReadWithQt(&bytes, reader->qt_format, scaled_box, &picture);
  // ImageMagick reads more variants of some formats than Qt (e.g. of TGA), so it gets a turn;
  // not for a picture Qt has already found too large.
  if (picture.image.isNull() && picture.error != PictureError::kTooLarge &&
      reader->magick_format != nullptr) {
    ReadWithMagick(bytes, reader->magick_format, &picture);
  }
  if (!picture.image.isNull()) {
    picture.error = PictureError::kNone;
    if (!picture.full_size.isValid()) picture.full_size = picture.image.size();
  } else if (picture.error != PictureError::kTooLarge) {
    picture.error = PictureError::kInvalidPicture;
  }
  return picture;
}

}  // namespace twinsift::results
