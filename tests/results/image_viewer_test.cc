/*
 * Checks the image preview window from the bytes of a picture to the pixels on show. Fixtures are
 * built in memory, by Qt where it can write the format and byte by byte elsewhere, then written to
 * a temporary folder and previewed. Since reading happens off the window's thread, tests wait for
 * previewFinished before they look at title, visibility, placement and pixels. Other fixtures hold
 * a header that claims a huge size, to show that such pictures are refused before decoding.
 * Sizing, scaling and reading are also called directly, and one test passes in its own reader to
 * control when each read ends.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include "modal_answers.h"
#include "results/image_viewer.h"

namespace twinsift::results {
namespace {

// The whole window title after a file that opens but cannot be decoded; the file name is not part
// of it.
const QString kFailureCaption = QStringLiteral("Not An Image File or Invalid Image Format");
// Smaller than the 292 x 317 preview box, so fixtures are shown unscaled and can be compared pixel
// by pixel. Both sides are even, so the quadrants are equal, and they differ, so swapped width and
// height would show.
constexpr QSize kFixtureSize(64, 32);

// Four flat quadrants: a flipped, mirrored or channel-swapped decode shows at once.
QImage Quadrants(QRgb top_left, QRgb top_right, QRgb bottom_left, QRgb bottom_right) {
  // The four rectangles below cover the image completely, which matters because a new QImage has
  // undefined contents.
  QImage image(kFixtureSize, QImage::Format_RGB32);
  const int half_w = kFixtureSize.width() / 2;
  const int half_h = kFixtureSize.height() / 2;
  QPainter painter(&image);
  painter.fillRect(0, 0, half_w, half_h, QColor(top_left));
  painter.fillRect(half_w, 0, half_w, half_h, QColor(top_right));
  painter.fillRect(0, half_h, half_w, half_h, QColor(bottom_left));
  painter.fillRect(half_w, half_h, half_w, half_h, QColor(bottom_right));
  return image;
}

// The fourth colour differs in all three channels, so swapping any two of them changes it. Four
// colours are also the most that Gif accepts.
QImage Colourful() {
  return Quadrants(qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 200, 40));
}
// Red, green and blue are equal in each quadrant, so formats with a single grey channel can hold
// this picture without loss.
QImage Greys() {
  return Quadrants(qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255));
}
// Two colours, for one bit per pixel. They lie crosswise, so mirroring along one axis exchanges
// black and white.
QImage BlackWhite() {
  return Quadrants(qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0));
}

// Encodes in memory. A format that Qt cannot write ends the whole run through qFatal, since the
// rows that need the fixture would mean nothing without it.
QByteArray WithQt(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) qFatal("Qt cannot write %s", format);
  return bytes;
}

// Low byte first: 300 (0x012C) becomes 2C 01. Bits above the sixteenth are dropped, so callers
// must pass values that fit.
void PutLE16(QByteArray* out, int v) {
  out->append(static_cast<char>(v & 0xff));
  out->append(static_cast<char>((v >> 8) & 0xff));
}
// High byte first: 474 (0x01DA) becomes 01 DA.
void PutBE16(QByteArray* out, int v) {
  out->append(static_cast<char>((v >> 8) & 0xff));
  out->append(static_cast<char>(v & 0xff));
}
// Writes the upper half before the lower one, so all four bytes run from high to low.
void PutBE32(QByteArray* out, quint32 v) {
  PutBE16(out, static_cast<int>(v >> 16));
  PutBE16(out, static_cast<int>(v & 0xffff));
}
// Makes append take its char overload; a bare literal 0 could also be read as a null pointer.
// Values above 127 keep their bit pattern even where char is signed.
char Byte(int v) {
  return static_cast<char>(v);
}

// Uncompressed true-colour Targa, stored bottom row first; Qt reads only those with the
// version 2 footer.
QByteArray Targa(const QImage& image, bool footer) {
  QByteArray out;
  // No identification text, no colour map, and image type 2, uncompressed true colour.
  out.append(Byte(0)).append(Byte(0)).append(Byte(2));
  out.append(QByteArray(5, '\0'));  // no colour map
  // Horizontal and vertical origin, followed by the size.
  PutLE16(&out, 0);
  PutLE16(&out, 0);
  PutLE16(&out, image.width());
  PutLE16(&out, image.height());
  // 24 bits per pixel, and a descriptor of 0, which places the first stored pixel at the bottom
  // left. The row loop below has to run upwards to agree with it.
  out.append(Byte(24)).append(Byte(0));
  for (int y = image.height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Targa stores blue first and red last.
      out.append(Byte(qBlue(p))).append(Byte(qGreen(p))).append(Byte(qRed(p)));
    }
  }
  // The eight zero bytes are two offsets that say there is no extension area and no developer
  // area. The signature has 17 characters; the length 18 also copies the closing zero byte, which
  // belongs to it.
  if (footer) out.append(QByteArray(8, '\0')).append("TRUEVISION-XFILE.", 18);
  return out;
}

// 24-bit PCX: three 8-bit planes per line, every byte written as a run of one.
QByteArray Pcx(const QImage& image) {
  QByteArray out;
  // PCX wants an even number of bytes per line: a width of 65 gives 66, and 64 stays 64.
  const int bytes_per_line = image.width() + image.width() % 2;
  // The PCX mark, version 5, run-length encoding, and 8 bits per pixel in each plane.
  out.append(Byte(10)).append(Byte(5)).append(Byte(1)).append(Byte(8));
  PutLE16(&out, 0);
  PutLE16(&out, 0);
  // The header holds the last column and row, not the size: a width of 64 is written as 63.
  PutLE16(&out, image.width() - 1);
  PutLE16(&out, image.height() - 1);
  PutLE16(&out, 72);
  PutLE16(&out, 72);
  // Room for the 16-colour palette, which 24-bit pictures leave unused.
  out.append(QByteArray(48, '\0'));
  // A reserved byte, then the number of planes.
  out.append(Byte(0)).append(Byte(3));
  PutLE16(&out, bytes_per_line);
  PutLE16(&out, 1);
  // Fills the header up to its fixed 128 bytes, whatever has been written so far; pixel data must
  // start right there.
  out.append(QByteArray(128 - out.size(), '\0'));
  for (int y = 0; y < image.height(); ++y) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int x = 0; x < bytes_per_line; ++x) {
        // The padding byte of an odd width repeats the last pixel, as x would otherwise run past
        // the image.
        const QRgb p = image.pixel(std::min(x, image.width() - 1), y);
        const int v = channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
        // The two top bits mark a run and the other six give its length, so 0xC1 means one byte.
        // Without the mark, a value such as 255 would itself be taken for a run length.
        out.append(Byte(0xC1)).append(Byte(v));
      }
    }
  }
  return out;
}

// Uncompressed SGI with 1 (grey) or 3 channels, bottom row first, one channel after another.
QByteArray Sgi(const QImage& image, int channels) {
  QByteArray out;
  // SGI numbers are stored high byte first, starting with the format's magic number 474.
  PutBE16(&out, 474);
  // Storage 0 is uncompressed, with one byte per channel value.
  out.append(Byte(0)).append(Byte(1));
  // Two dimensions describe a single channel, three describe several channels.
  PutBE16(&out, channels == 1 ? 2 : 3);
  PutBE16(&out, image.width());
  PutBE16(&out, image.height());
  PutBE16(&out, channels);
  // The smallest and the largest channel value.
  PutBE32(&out, 0);
  PutBE32(&out, 255);
  // Pixel data starts after a header of exactly 512 bytes.
  out.append(QByteArray(512 - out.size(), '\0'));
  for (int channel = 0; channel < channels; ++channel) {
    for (int y = image.height() - 1; y >= 0; --y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // With one channel only red is written, which is enough for a grey picture, where all
        // three are equal.
        out.append(Byte(channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p)));
      }
    }
  }
  return out;
}

// Photoshop RGB file with empty sections and raw planar image data.
QByteArray Psd(const QImage& image) {
  // The signature goes in without a closing zero byte; the version number follows directly.
  QByteArray out("8BPS");
  PutBE16(&out, 1);
  out.append(QByteArray(6, '\0'));
  // The number of channels. Height comes before width in this header.
  PutBE16(&out, 3);
  PutBE32(&out, static_cast<quint32>(image.height()));
  PutBE32(&out, static_cast<quint32>(image.width()));
  // 8 bits per channel, then colour mode 3, which is RGB.
  PutBE16(&out, 8);
  PutBE16(&out, 3);
  PutBE32(&out, 0);  // colour mode data
  PutBE32(&out, 0);  // image resources
  PutBE32(&out, 0);  // layers and masks
  PutBE16(&out, 0);  // raw data
  // The whole red plane comes first, then green, then blue, each from the top row down, unlike the
  // Targa and SGI fixtures.
  for (int channel = 0; channel < 3; ++channel) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        out.append(Byte(channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p)));
      }
    }
  }
  return out;
}

// GIF with a four-colour table. Qt cannot write GIF; a clear code before every second pixel
// keeps all LZW codes 3 bits wide, so no compressor is needed.
QByteArray Gif(const QImage& image) {
  // Colours are numbered in the order they are first met, so the top left quadrant gets index 0.
  std::vector<QRgb> palette;
  std::vector<int> indexes;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      auto it = std::find(palette.begin(), palette.end(), p);
      // insert returns an iterator to the new entry, valid even if the vector has moved its
      // storage, so the index computed next is right.
      if (it == palette.end()) it = palette.insert(palette.end(), p);
      indexes.push_back(static_cast<int>(it - palette.begin()));
    }
  }
  // Pixel indexes have two bits; a fifth colour would take the value of the clear code.
  if (palette.size() > 4) qFatal("too many colours for the GIF fixture");
  // The header announces four entries, so a picture with fewer colours is filled up with black.
  palette.resize(4, qRgb(0, 0, 0));

  QByteArray out("GIF89a");
  PutLE16(&out, image.width());
  PutLE16(&out, image.height());
  // 0x91 announces a global colour table whose size bits hold 1, which means 2 to the power of 1 +
  // 1, or 4 entries. The background index and the aspect ratio stay 0.
  out.append(Byte(0x91)).append(Byte(0)).append(Byte(0));
  for (QRgb c : palette) out.append(Byte(qRed(c))).append(Byte(qGreen(c))).append(Byte(qBlue(c)));
  out.append(Byte(0x2C));
  PutLE16(&out, 0);
  PutLE16(&out, 0);
  PutLE16(&out, image.width());
  PutLE16(&out, image.height());
  // No local colour table and no interlacing, so rows run from top to bottom.
  out.append(Byte(0));
  out.append(Byte(2));  // minimum code size

  // Both follow from the minimum code size of 2: colours take 0 to 3, clear is 1 << 2 = 4, and end
  // is one more.
  constexpr int kClear = 4;
  constexpr int kEnd = 5;
  QByteArray data;
  quint32 bits = 0;
  int bit_count = 0;
  // Packs 3-bit codes from the low end of each byte. The codes 4, 0, 0 make nine bits: the byte
  // 0x04 goes out and one bit stays behind for the next code.
  auto emit_code = [&](int code) {
    bits |= static_cast<quint32>(code) << bit_count;
    bit_count += 3;
    while (bit_count >= 8) {
      data.append(Byte(bits & 0xff));
      bits >>= 8;
      bit_count -= 8;
    }
  };
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    // The second pixel after a clear makes the decoder add table entry 6. Clearing then keeps the
    // table from filling up through 7, after which codes would become 4 bits wide.
    if (i % 2 == 0) emit_code(kClear);
    emit_code(indexes[i]);
  }
  emit_code(kEnd);
  // Writes out the bits left over. The 64 x 32 fixture has 2048 pixels, 1024 clears and one end
  // code, so 9219 bits, and the last 3 need a byte of their own.
  if (bit_count > 0) data.append(Byte(bits & 0xff));
  // A data block states its length in one byte, so it holds at most 255. The fixture's 1153 bytes
  // become four full blocks and one of 133.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    out.append(Byte(static_cast<int>(block.size()))).append(block);
  }
  // An empty block ends the pixel data, and 0x3B ends the file.
  out.append(Byte(0)).append(Byte(0x3B));
  return out;
}

// encodeName gives the bytes that the file system uses for the name, so the reader opens the same
// file that Qt wrote.
platform::PathString NativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// A short write is as fatal as a failed open. The file is closed when the function returns, so all
// bytes are on disk before a viewer reads them.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write fixture %s", qPrintable(path));
  }
  return path;
}

// Starts a preview and waits for its outcome to be on show.
void PreviewAndWait(ImageViewerWindow& viewer, const platform::PathString& path,
                    const QString& name) {
  // wait() looks for emissions made after it starts, so this relies on the signal coming through
  // the event loop and not from within Preview. A failed QVERIFY leaves this helper only; the
  // calling test goes on.
  QSignalSpy finished(&viewer, &ImageViewerWindow::previewFinished);
  viewer.Preview(path, name);
  QVERIFY(finished.wait(10000));
}

// The checksum that PNG uses, computed bit by bit: it starts with all bits set and is inverted at
// the end.
std::uint32_t Crc32(const QByteArray& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (char c : bytes) {
    // The cast stops sign extension: a byte such as 0x89 in a signed char would otherwise also
    // flip the upper 24 bits.
    crc ^= static_cast<std::uint8_t>(c);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The length counts the data alone, while the checksum covers the type as well. An empty chunk
// such as IEND therefore still has a checksum of its own.
void PutChunk(QByteArray* out, const char* type, const QByteArray& data) {
  PutBE32(out, static_cast<std::uint32_t>(data.size()));
  const QByteArray body = QByteArray(type) + data;
  out->append(body);
  PutBE32(out, Crc32(body));
}

// A valid PNG header claiming width x height RGB pixels, followed by a few compressed rows
// only: decoding it in full would need gigabytes.
QByteArray PngClaiming(int width, int height) {
  // The length is given because this constructor would otherwise measure the text up to a zero
  // byte; the header bytes below, which do contain zeros, need theirs for the same reason.
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  PutBE32(&header, static_cast<std::uint32_t>(width));
  PutBE32(&header, static_cast<std::uint32_t>(height));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
  // The checksum is correct, so a reader has no ground to reject the header and must act on the
  // size it claims.
  PutChunk(&png, "IHDR", header);
  // Three rows of filter byte 0 and black pixels; qCompress puts a length before the stream.
  PutChunk(&png, "IDAT", qCompress(QByteArray(3 * (1 + 3 * width), '\0')).mid(4));
  PutChunk(&png, "IEND", {});
  return png;
}

// A Windows bitmap header claiming width x height 24-bit pixels, and no pixels.
QByteArray BmpClaiming(int width, int height) {
  QByteArray bmp("BM", 2);
  // Appends the four bytes of a number from low to high, as BMP stores them.
  auto le32 = [&bmp](std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bmp.append(static_cast<char>((v >> shift) & 0xff));
  };
  // 14 bytes of file header and 40 of picture header make 54; the 16 filler bytes appended at the
  // end are counted too.
  le32(54 + 16);  // file size
  le32(0);
  le32(54);  // pixels start
  // The length of the picture header, which starts here.
  le32(40);
  le32(static_cast<std::uint32_t>(width));
  le32(static_cast<std::uint32_t>(height));
  // One plane of 24 bits per pixel.
  PutLE16(&bmp, 1);
  PutLE16(&bmp, 24);
  // No compression, and zeros for the image size, both resolutions and the two colour counts.
  // These 24 bytes complete the 54.
  for (int i = 0; i < 6; ++i) le32(0);
  bmp.append(QByteArray(16, '\0'));
  return bmp;
}

// A PCX header (read by ImageMagick only) claiming width x height 24-bit pixels.
QByteArray PcxClaiming(int width, int height) {
  QByteArray pcx;
  // The same four opening bytes as in Pcx.
  pcx.append("\x0a\x05\x01\x08", 4);
  PutLE16(&pcx, 0);
  PutLE16(&pcx, 0);
  // The last column and row again: a width of 10000 is stored as 9999.
  PutLE16(&pcx, width - 1);
  PutLE16(&pcx, height - 1);
  PutLE16(&pcx, 72);
  PutLE16(&pcx, 72);
  pcx.append(QByteArray(48, '\0'));
  pcx.append('\0');
  pcx.append('\3');  // planes
  // Bytes per line equal the width here, which fits PCX only for even widths; the rows that use
  // this pass 10000 and 6000.
  PutLE16(&pcx, width);
  PutLE16(&pcx, 1);
  pcx.append(QByteArray(128 - pcx.size(), '\0'));
  // A few bytes after the header, far fewer than the claimed size needs.
  pcx.append(QByteArray(64, '\0'));
  return pcx;
}

// A real picture just over the limit, 8192 x 8000 pixels (65.5 megapixels): dark on the left,
// light on the right, as a grey JPEG of a few hundred kilobytes, or as a 1-bit PNG.
QByteArray HalvesOverTheLimit(const char* format) {
  const bool jpeg = std::strcmp(format, "jpeg") == 0;
  // One byte per pixel for JPEG and one bit for PNG, so a row takes 8192 or 1024 bytes.
  QImage image(8192, 8000, jpeg ? QImage::Format_Grayscale8 : QImage::Format_Mono);
  // A bit of 0 is black and a bit of 1 is white; the fills below depend on this order.
  if (!jpeg) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Half a row is 4096 pixels either way: 4096 bytes of grey, or 512 bytes of 8 pixels.
  const int half = jpeg ? 4096 : 512;  // bytes
  for (int y = 0; y < image.height(); ++y) {
    // The greys 20 and 235 are the values that scaledDecodeKeepsThePicture looks for.
    std::memset(image.scanLine(y), jpeg ? 20 : 0x00, half);
    std::memset(image.scanLine(y) + half, jpeg ? 235 : 0xff, half);
  }
  return WithQt(image, format);
}

// The largest difference of any channel between two colours.
int Distance(QRgb a, QRgb b) {
  // Takes the maximum and not the sum, so a tolerance applies to each channel alone: (255, 0, 0)
  // and (250, 10, 0) are 10 apart.
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

// QtTest runs each private slot as a test; a slot whose name ends in _data supplies the rows for
// the test of the same name, which fetches them by column name.
class ImageViewerTest : public QObject {
  Q_OBJECT

 private slots:
  // The box is 292 x 317, and a picture that fits is not enlarged. Otherwise the longer side fills
  // its side of the box and the other one is the ratio of the sides times its own box side, so
  // proportions are not kept exactly.
  void rescale_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pos");
    // Centring drops half pixels: (292 - 200) / 2 = 46 and (317 - 100) / 2 = 108.5, which gives
    // 108.
    QTest::newRow("small, unscaled") << QSize(200, 100) << QSize(200, 100) << QPoint(46, 108);
    // 317 x 400 / 1000 = 126.8, so 127 high, and (317 - 127) / 2 = 95 from the top.
    QTest::newRow("landscape, 126.8 rounds up")
        << QSize(1000, 400) << QSize(292, 127) << QPoint(0, 95);
    // The width is worked out from the box width here: 292 x 300 / 600 = 146.
    QTest::newRow("portrait") << QSize(300, 600) << QSize(146, 317) << QPoint(73, 0);
    QTest::newRow("square fills the box") << QSize(400, 400) << QSize(292, 317) << QPoint(0, 0);
    QTest::newRow("exactly the box") << QSize(292, 317) << QSize(292, 317) << QPoint(0, 0);
    // One column over is enough to scale: 317 x 100 / 293 = 108.2, so the picture becomes higher
    // than its original 100 rows.
    QTest::newRow("one column too wide") << QSize(293, 100) << QSize(292, 108) << QPoint(0, 104);
    QTest::newRow("too tall, narrow") << QSize(100, 318) << QSize(92, 317) << QPoint(100, 0);
    // Exact halves go to the even neighbour, both down and up.
    QTest::newRow("landscape 0.5 -> 0") << QSize(634, 1) << QSize(292, 0) << QPoint(0, 158);
    // 317 x 3 / 634 = 1.5 goes up to 2, yet the offset (317 - 2) / 2 = 157.5 is cut to 157: size
    // and position round differently.
    QTest::newRow("landscape 1.5 -> 2") << QSize(634, 3) << QSize(292, 2) << QPoint(0, 157);
    QTest::newRow("landscape 158.5 -> 158") << QSize(600, 300) << QSize(292, 158) << QPoint(0, 79);
    // 292 x 5 / 584 = 2.5 goes down to 2; with 7 columns, 3.5 goes up to 4.
    QTest::newRow("portrait 2.5 -> 2") << QSize(5, 584) << QSize(2, 317) << QPoint(145, 0);
    QTest::newRow("portrait 3.5 -> 4") << QSize(7, 584) << QSize(4, 317) << QPoint(144, 0);
  }

  void rescale() {
    QFETCH(QSize, source);
    QFETCH(QSize, size);
    QFETCH(QPoint, pos);
    const Placement placement = RescaleImage(source);
    QCOMPARE(placement.size, size);
    QCOMPARE(placement.pos, pos);
  }

  // Pixels are dropped or repeated, never blended, and the result has 24 bits per pixel.
  void scaleForPreviewDropsPixels() {
    // Red columns alternate with fully transparent ones, so any smoothing between neighbours would
    // give a colour that is neither red nor white.
    QImage stripes(1000, 400, QImage::Format_ARGB32);
    for (int x = 0; x < stripes.width(); ++x) {
      for (int y = 0; y < stripes.height(); ++y) {
        stripes.setPixel(x, y, x % 2 == 0 ? qRgb(255, 0, 0) : qRgba(0, 0, 0, 0));
      }
    }
    // 1000 columns become 292, about one in 3.4, so columns of both kinds must turn up in the
    // result.
    const QImage shown = ScaleForPreview(stripes, QSize(292, 127));
    QCOMPARE(shown.size(), QSize(292, 127));
    QCOMPARE(shown.format(), QImage::Format_RGB888);
    bool saw_red = false;
    bool saw_white = false;
    for (int x = 0; x < shown.width(); ++x) {
      for (int y = 0; y < shown.height(); ++y) {
        const QRgb p = shown.pixel(x, y);
        saw_red |= p == qRgb(255, 0, 0);
        // Transparent pixels have to come out white, since the result has no alpha channel.
        saw_white |= p == qRgb(255, 255, 255);
        // Fails at the first wrong pixel instead of reporting every one of them.
        if (p != qRgb(255, 0, 0) && p != qRgb(255, 255, 255)) {
          QFAIL(qPrintable(QStringLiteral("blended pixel at %1,%2").arg(x).arg(y)));
        }
      }
    }
    QVERIFY(saw_red);
    QVERIFY(saw_white);
  }

  // The state before any preview: hidden, of fixed size, and set up not to take the focus when
  // shown.
  void window() {
    ImageViewerWindow viewer;
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer"));
    QVERIFY(!viewer.isVisible());
    // The window is one row lower than the picture box checked below, 316 against 317.
    QCOMPARE(viewer.size(), QSize(292, 316));
    QCOMPARE(viewer.minimumSize(), viewer.maximumSize());
    QCOMPARE(viewer.windowType(), Qt::Tool);
    QVERIFY(viewer.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!viewer.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(viewer.testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(viewer.Picture()->geometry(), QRect(0, 0, 292, 317));
  }

  // Each row gives a file name, its bytes and the picture expected from them. Several names share
  // the same bytes, to show that each of these extensions leads to a reader that understands them.
  void previewPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected");
    // How close each channel must be, and how far from the quadrant edges pixels are compared
    // (JPEG blurs colours and edges).
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("margin");

    const QImage colourful = Colourful();
    const QImage greys = Greys();
    const QImage black_white = BlackWhite();
    const QByteArray bmp = WithQt(colourful, "bmp");
    const QByteArray jpeg = WithQt(colourful, "jpeg");
    const QByteArray tiff = WithQt(colourful, "tiff");
    const QByteArray tga = Targa(colourful, false);
    const QByteArray pcx = Pcx(colourful);
    const QByteArray sgi = Sgi(colourful, 3);
    const QByteArray psd = Psd(colourful);
    QTest::newRow("bmp") << "a.bmp" << bmp << colourful << 0 << 0;
    QTest::newRow("dib") << "a.dib" << bmp << colourful << 0 << 0;
    QTest::newRow("rle") << "a.rle" << bmp << colourful << 0 << 0;
    QTest::newRow("BMP upper case") << "A.BMP" << bmp << colourful << 0 << 0;
    QTest::newRow("png") << "a.png" << WithQt(colourful, "png") << colourful << 0 << 0;
    // JPEG loses detail, so each channel may be off by 24 and four pixels on each side of a
    // quadrant edge are left out. The lossless rows demand exact pixels.
    QTest::newRow("jpg") << "a.jpg" << jpeg << colourful << 24 << 4;
    QTest::newRow("jpe") << "a.Jpe" << jpeg << colourful << 24 << 4;
    QTest::newRow("jpeg") << "a.jpeg" << jpeg << colourful << 24 << 4;
    QTest::newRow("jfif") << "a.jfif" << jpeg << colourful << 24 << 4;
    QTest::newRow("gif") << "a.gif" << Gif(colourful) << colourful << 0 << 0;
    QTest::newRow("tif") << "a.tif" << tiff << colourful << 0 << 0;
    QTest::newRow("tiff") << "a.tiff" << tiff << colourful << 0 << 0;
    QTest::newRow("fax") << "a.fax" << tiff << colourful << 0 << 0;
    QTest::newRow("ppm") << "a.ppm" << WithQt(colourful, "ppm") << colourful << 0 << 0;
    // The grey and the black and white formats get pictures they can hold exactly, so the
    // tolerance can stay 0.
    QTest::newRow("pgm") << "a.pgm" << WithQt(greys, "pgm") << greys << 0 << 0;
    QTest::newRow("pbm") << "a.pbm" << WithQt(black_white, "pbm") << black_white << 0 << 0;
    QTest::newRow("ico") << "a.ico" << WithQt(colourful, "ico") << colourful << 0 << 0;
    QTest::newRow("tga") << "a.tga" << tga << colourful << 0 << 0;
    QTest::newRow("tga 2.0") << "b.tga" << Targa(colourful, true) << colourful << 0 << 0;
    QTest::newRow("win") << "a.win" << tga << colourful << 0 << 0;
    QTest::newRow("vst") << "a.vst" << tga << colourful << 0 << 0;
    QTest::newRow("vda") << "a.vda" << tga << colourful << 0 << 0;
    QTest::newRow("icb") << "a.icb" << tga << colourful << 0 << 0;
    QTest::newRow("pcx") << "a.pcx" << pcx << colourful << 0 << 0;
    QTest::newRow("pcc") << "a.pcc" << pcx << colourful << 0 << 0;
    QTest::newRow("scr") << "a.scr" << pcx << colourful << 0 << 0;
    QTest::newRow("sgi") << "a.sgi" << sgi << colourful << 0 << 0;
    QTest::newRow("rgb") << "a.rgb" << sgi << colourful << 0 << 0;
    QTest::newRow("rgba") << "a.rgba" << sgi << colourful << 0 << 0;
    // The one-channel form of SGI, as opposed to the three channels of the rows above.
    QTest::newRow("bw") << "a.bw" << Sgi(greys, 1) << greys << 0 << 0;
    QTest::newRow("psd") << "a.psd" << psd << colourful << 0 << 0;
    QTest::newRow("pdd") << "a.pdd" << psd << colourful << 0 << 0;
  }

  // Each format is decoded the right way round and in its own colours, shown unscaled in the
  // middle of the viewer.
  void previewPicture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    QFETCH(int, tolerance);
    QFETCH(int, margin);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteFile(dir, name, bytes);

    ImageViewerWindow viewer;
    // A person would see an error box here; none may come.
    twinsift::testing::ModalAnswers error_boxes;
    error_boxes.Then({{}, QStringLiteral("OK")});
    PreviewAndWait(viewer, NativePath(path), name);

    // A box raised during the preview would be listed here, even though it was answered.
    QCOMPARE(error_boxes.seen, QStringList());
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer - ") + name);
    QVERIFY(viewer.isVisible());
    // The window stays above others only while it shows a picture; previewInvalid checks the
    // opposite case.
    QVERIFY(viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QLabel* picture = viewer.Picture();
    QVERIFY(picture->isVisible());
    // The label keeps its full box size and is moved as a whole: (292 - 64) / 2 = 114, and (317 -
    // 32) / 2 = 142.5 is cut to 142.
    QCOMPARE(picture->geometry(), QRect(114, 142, 292, 317));
    QCOMPARE(viewer.LastPlacement(), (Placement{kFixtureSize, QPoint(114, 142)}));

    const QImage shown = picture->pixmap().toImage();
    QCOMPARE(shown.size(), kFixtureSize);
    const int half_w = kFixtureSize.width() / 2;
    const int half_h = kFixtureSize.height() / 2;
    for (int y = 0; y < shown.height(); ++y) {
      // With half_h 16 and a margin of 4 this skips rows 12 to 19, four on each side of the edge.
      // The + 1 term makes the band even; a margin of 0 skips nothing.
      if (std::abs(y - half_h) < margin || std::abs(y - half_h + 1) < margin) continue;
      for (int x = 0; x < shown.width(); ++x) {
        if (std::abs(x - half_w) < margin || std::abs(x - half_w + 1) < margin) continue;
        if (Distance(shown.pixel(x, y), expected.pixel(x, y)) > tolerance) {
          QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")
                               .arg(x)
                               .arg(y)
                               .arg(shown.pixel(x, y), 8, 16)
                               .arg(expected.pixel(x, y), 8, 16)));
        }
      }
    }
  }

  // A large picture is shrunk to fit and centred; a half pixel of height goes to the even side.
  void previewScalesDown() {
    // 317 x 300 / 600 = 158.5 becomes 158, and the remaining 159 rows put the picture 79 from the
    // top.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage big(600, 300, QImage::Format_RGB32);
    big.fill(qRgb(10, 120, 230));
    const QString path = WriteFile(dir, QStringLiteral("big.png"), WithQt(big, "png"));
    ImageViewerWindow viewer;
    PreviewAndWait(viewer, NativePath(path), QStringLiteral("big.png"));
    QCOMPARE(viewer.LastPlacement(), (Placement{QSize(292, 158), QPoint(0, 79)}));
    QCOMPARE(viewer.Picture()->pos(), QPoint(0, 79));
    QCOMPARE(viewer.Picture()->size(), QSize(292, 317));
    // The pixmap has the shrunken size while the label around it keeps the size of the box.
    const QImage shown = viewer.Picture()->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(292, 158));
    QCOMPARE(shown.pixel(150, 80), qRgb(10, 120, 230));
  }

  // A picture above the limit is never decoded in full: it is decoded scaled down where the
  // reader can do that, and otherwise named with its size.
  void hugePictures_data() {
    // The sizes are claims in a header except in the two rows made by HalvesOverTheLimit, which
    // hold real pixels.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("scaled");  // else the too-large note
    QTest::newRow("png header of 20000 x 20000")
        << "claims.png" << PngClaiming(20000, 20000) << QSize(20000, 20000) << false;
    QTest::newRow("bmp, no scaled reading")
        << "claims.bmp" << BmpClaiming(9000, 9000) << QSize(9000, 9000) << false;
    QTest::newRow("pcx, ImageMagick")
        << "claims.pcx" << PcxClaiming(10000, 9000) << QSize(10000, 9000) << false;
    // Within the general limit, but more than ImageMagick decodes within its own.
    QTest::newRow("pcx of 36 megapixels")
        << "claims36.pcx" << PcxClaiming(6000, 6000) << QSize(6000, 6000) << false;
    QTest::newRow("real jpeg over the limit")
        << "halves.jpg" << HalvesOverTheLimit("jpeg") << QSize(8192, 8000) << true;
    // Qt's PNG reader takes a scaled size but decodes in full first: not for a preview.
    QTest::newRow("real 1-bit png over the limit")
        << "halves.png" << HalvesOverTheLimit("png") << QSize(8192, 8000) << false;
  }
  void hugePictures() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, scaled);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteFile(dir, name, bytes);

    // Calls the reader directly first, with twice the box in each direction (2 x 292 and 2 x 317),
    // so its result can be told apart from what the window makes of it.
    const LoadedPicture read = ReadPicture(NativePath(path), QSize(584, 634));
    // The full size is reported even if nothing was decoded; the note needs it.
    QCOMPARE(read.full_size, size);
    if (scaled) {
      QCOMPARE(int(read.error), int(PictureError::kNone));
      // Only an upper bound: the decoded size may be smaller than asked, but never beyond it.
      QVERIFY(read.image.width() <= 584 && read.image.height() <= 634);
    } else {
      QCOMPARE(int(read.error), int(PictureError::kTooLarge));
      QVERIFY(read.image.isNull());
    }

    ImageViewerWindow viewer;
    // A person would see an error box here; none may come.
    twinsift::testing::ModalAnswers error_boxes;
    error_boxes.Then({{}, QStringLiteral("OK")});
    PreviewAndWait(viewer, NativePath(path), name);
    QCOMPARE(error_boxes.seen, QStringList());
    QVERIFY(viewer.isVisible());
    // A refused picture still gets the normal title with its name, not the failure caption.
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer - ") + name);
    if (scaled) {
      QVERIFY(viewer.Picture()->isVisible());
      QVERIFY(!viewer.Note()->isVisible());
      // Placed by the picture's own size, as a full decode would have been.
      QCOMPARE(viewer.LastPlacement(), RescaleImage(size));
    } else {
      // The note is shown in place of the picture, and the window itself stays open.
      QVERIFY(!viewer.Picture()->isVisible());
      QVERIFY(viewer.Note()->isVisible());
      QCOMPARE(viewer.Note()->text(), QStringLiteral("Picture too large to preview (%1 \u00D7 %2)")
                                          .arg(size.width())
                                          .arg(size.height()));
    }
  }

  // The scaled decode of a real picture still shows what is in it.
  void scaledDecodeKeepsThePicture() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteFile(dir, QStringLiteral("halves.jpg"), HalvesOverTheLimit("jpeg"));
    ImageViewerWindow viewer;
    PreviewAndWait(viewer, NativePath(path), QStringLiteral("halves.jpg"));
    // 8000 x 317 / 8192 = 309.57: 310 high, centred.
    QCOMPARE(viewer.LastPlacement(), (Placement{QSize(292, 310), QPoint(0, 3)}));
    const QImage shown = viewer.Picture()->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(292, 310));
    // Both samples lie well away from the border near column 146. JPEG may shift the greys a
    // little, hence the 8.
    QVERIFY(Distance(shown.pixel(40, 150), qRgb(20, 20, 20)) <= 8);
    QVERIFY(Distance(shown.pixel(250, 150), qRgb(235, 235, 235)) <= 8);
  }

  // Preview returns while the picture is still being read; only the picture last asked for is
  // shown, and none once the viewer has been hidden.
  void decodingRunsOffTheWindowThread() {
    // The promises hold back chosen reads, so the order in which reads end is set by the test and
    // not by timing.
    std::promise<void> release_first;
    // A shared_future can be copied, and so can the reader that captures it; a plain future would
    // make the reader move-only.
    std::shared_future<void> first_released = release_first.get_future().share();
    std::promise<void> release_third;
    std::shared_future<void> third_released = release_third.get_future().share();
    // Set on a reader's thread and polled on the test's thread, so it has to be atomic.
    std::atomic<bool> first_reading{false};
    // Stands in for the real reader and opens no file. It takes the futures by value but
    // first_reading by reference, so that flag must outlive every read.
    auto read = [&, first_released, third_released](const platform::PathString& path, QSize) {
      if (path == "first.png") {
        first_reading = true;
        first_released.wait();
      }
      if (path == "third.png") third_released.wait();
      LoadedPicture picture;
      picture.image = QImage(20, 10, QImage::Format_RGB32);
      picture.image.fill(Qt::green);
      picture.full_size = picture.image.size();
      picture.error = PictureError::kNone;
      return picture;
    };
    // Declared after the promises and the flag, so the viewer is destroyed before them.
    ImageViewerWindow viewer(nullptr, read);

    viewer.Preview("first.png", QStringLiteral("first.png"));
    QVERIFY(viewer.Loading());
    // Makes sure the first read is really under way and blocked before a second picture is asked
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(first_reading.load(), 2000);
    QVERIFY(!viewer.isVisible());

    // Finishes although the first read is still blocked, so a new request does not queue behind an
    // old one.
    PreviewAndWait(viewer, "second.png", QStringLiteral("second.png"));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer - second.png"));
    release_first.set_value();
    // Waits for the outdated read to end; checking the title earlier would prove nothing about its
    // late result.
    QTRY_COMPARE_WITH_TIMEOUT(viewer.ReadersRunning(), std::size_t{0}, 2000);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer - second.png"));

    // Created only now, so it counts signals of the third preview alone.
    QSignalSpy finished(&viewer, &ImageViewerWindow::previewFinished);
    viewer.Preview("third.png", QStringLiteral("third.png"));
    // Hiding comes before the release, so the result is bound to arrive for a viewer that is
    // already hidden.
    viewer.hide();
    release_third.set_value();
    QTRY_COMPARE_WITH_TIMEOUT(viewer.ReadersRunning(), std::size_t{0}, 2000);
    QVERIFY(!viewer.isVisible());
    // A dropped result sends no previewFinished, so this waits on ReadersRunning and cannot use
    // PreviewAndWait.
    QCOMPARE(finished.count(), 0);
    QVERIFY(!viewer.Loading());
  }

  // Bytes that are no picture, and good pictures under a name that leads to the wrong reader or to
  // none.
  void previewInvalid_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray text("This is not a picture.\n");
    QTest::newRow("text named .png") << "notes.png" << text;
    QTest::newRow("unknown extension") << "notes.txt" << text;
    // The bytes are a valid PNG; the missing extension alone makes the preview fail.
    QTest::newRow("no extension") << "notes" << WithQt(Colourful(), "png");
    QTest::newRow("empty bmp") << "empty.bmp" << QByteArray();
    QTest::newRow("text named .tga") << "notes.tga" << text;
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 keeps a readable size but
    // cuts off the pixels.
    QTest::newRow("truncated png") << "cut.png" << WithQt(Colourful(), "png").left(40);
    // The extension alone picks the reader.
    QTest::newRow("png named .gif") << "photo.gif" << WithQt(Colourful(), "png");
    QTest::newRow("png named .tga") << "photo.tga" << WithQt(Colourful(), "png");
    QTest::newRow("png named .txt") << "photo.txt" << WithQt(Colourful(), "png");
  }

  // Shown empty with the failure caption, out of the top-most band, after a good picture.
  void previewInvalid() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = WriteFile(dir, QStringLiteral("good.png"), WithQt(Colourful(), "png"));
    const QString bad = WriteFile(dir, name, bytes);

    ImageViewerWindow viewer;
    // A person would see an error box here; none may come.
    twinsift::testing::ModalAnswers error_boxes;
    error_boxes.Then({{}, QStringLiteral("OK")});
    // Starts with a good picture, so the checks below show that the failure really hides it and
    // lowers the window.
    PreviewAndWait(viewer, NativePath(good), QStringLiteral("good.png"));
    QVERIFY(viewer.Picture()->isVisible());

    PreviewAndWait(viewer, NativePath(bad), name);
    QCOMPARE(viewer.windowTitle(), kFailureCaption);
    QVERIFY(viewer.isVisible());
    QVERIFY(!viewer.Picture()->isVisible());
    // The flag was set by the good picture before, so the failure has to take it away again.
    QVERIFY(!viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(error_boxes.seen, QStringList());

    // The next good picture brings the picture box and the top-most band back.
    PreviewAndWait(viewer, NativePath(good), QStringLiteral("good.png"));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer - good.png"));
    QVERIFY(viewer.Picture()->isVisible());
    QVERIFY(viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }

  void previewCannotOpen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    // The reasons are the system's own texts for the two errors.
    QTest::newRow("missing file") << "missing.png" << false << "No such file or directory";
    // The folder is named like a PNG, so its extension cannot be what stops it.
    QTest::newRow("folder") << "folder.png" << true << "Is a directory";
  }

  // The error box gets the stream's text and the viewer stays hidden, keeping its last picture.
  void previewCannotOpen() {
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = WriteFile(dir, QStringLiteral("good.png"), WithQt(Colourful(), "png"));
    const QString path = dir.filePath(name);
    if (folder) QVERIFY(QDir(dir.path()).mkdir(name));

    ImageViewerWindow viewer;
    twinsift::testing::ModalAnswers error_boxes;
    // Names the box that is expected and the button that answers it.
    error_boxes.Then({QStringLiteral("Cannot open file"), QStringLiteral("OK")});
    PreviewAndWait(viewer, NativePath(good), QStringLiteral("good.png"));
    QVERIFY(viewer.isVisible());

    PreviewAndWait(viewer, NativePath(path), name);
    // Polls, as the box may still be waiting for its answer when previewFinished arrives.
    QTRY_VERIFY(error_boxes.AllAnswered());
    QCOMPARE(error_boxes.seen.size(), 1);
    QVERIFY2(error_boxes.seen[0].contains(
                 QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason)),
             qPrintable(error_boxes.seen[0]));
    // The viewer was visible before, so the failed open must have hidden it; title and pixmap
    // still belong to the good picture.
    QVERIFY(!viewer.isVisible());
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Image Viewer - good.png"));
    QCOMPARE(viewer.Picture()->pixmap().size(), kFixtureSize);
  }

  // Closing must not destroy the viewer, which is a local variable here and is used again
  // afterwards.
  void closeHides() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = WriteFile(dir, QStringLiteral("good.png"), WithQt(Colourful(), "png"));
    ImageViewerWindow viewer;
    PreviewAndWait(viewer, NativePath(good), QStringLiteral("good.png"));
    QVERIFY(viewer.isVisible());
    viewer.close();
    QVERIFY(!viewer.isVisible());
    // Still usable: the next preview shows it again.
    PreviewAndWait(viewer, NativePath(good), QStringLiteral("good.png"));
    QVERIFY(viewer.isVisible());
  }

  // Opens centred on the main window, then stays where the user moved it.
  void centredOnOwnerOnce() {
    QWidget owner;
    owner.setGeometry(100, 80, 800, 600);
    owner.show();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = WriteFile(dir, QStringLiteral("good.png"), WithQt(Colourful(), "png"));
    // The owner is the parent and deletes the viewer when the test ends, so there is no delete
    // here.
    auto* viewer = new ImageViewerWindow(&owner);
    PreviewAndWait(*viewer, NativePath(good), QStringLiteral("good.png"));
    const QRect frame = owner.frameGeometry();
    const QRect shown = viewer->frameGeometry();
    // Compares the centres of the outer frames and allows one pixel, because halving an odd
    // difference rounds.
    QVERIFY2(std::abs(shown.center().x() - frame.center().x()) <= 1 &&
                 std::abs(shown.center().y() - frame.center().y()) <= 1,
             qPrintable(QStringLiteral("viewer at %1,%2 %3x%4, owner at %5,%6 %7x%8")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));

    // A second preview must leave this position alone: centring belongs to the first showing.
    viewer->move(5, 6);
    PreviewAndWait(*viewer, NativePath(good), QStringLiteral("good.png"));
    QCOMPARE(viewer->pos(), QPoint(5, 6));
  }
};

}  // namespace twinsift::results

// Supplies main with the application object that widgets need. The .moc file is included because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(twinsift::results::ImageViewerTest)
#include "image_viewer_test.moc"
