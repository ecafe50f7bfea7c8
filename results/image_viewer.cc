#include "results/image_viewer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdint>

namespace twinsift::results {
namespace {

constexpr int kClientWidth = 292;
constexpr int kClientHeight = 316;
// One pixel taller than the client area; pictures are fitted into this box, not the client.
constexpr QSize kPictureBox(292, 317);

// numerator / denominator (both positive), to nearest with halves to even.
int RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  const std::int64_t twice_remainder = 2 * (numerator % denominator);
  if (twice_remainder > denominator || (twice_remainder == denominator && quotient % 2 != 0)) {
    ++quotient;
  }
  return static_cast<int>(quotient);
}

}  // namespace

Placement RescaleImage(QSize source, QSize box) {
  const std::int64_t w = source.width();
  const std::int64_t h = source.height();
  QSize size = source;
  if (w > box.width() || h > box.height()) {
    if (w > h) {
      size = QSize(box.width(), RoundHalfEven(h * box.height(), w));
    } else {
      size = QSize(RoundHalfEven(w * box.width(), h), box.height());
    }
  }
  // C++ integer division truncates toward zero, like Pascal's div.
  return {size, QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2)};
}

QImage ScaleForPreview(const QImage& picture, QSize size) {
  // Scaling first keeps the colour work to the pixels that are shown.
  const QImage scaled = picture.size() == size
                            ? picture
                            : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!scaled.hasAlphaChannel()) return scaled.convertToFormat(QImage::Format_RGB888);
  QImage flat(scaled.size(), QImage::Format_RGB888);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, scaled);
  return flat;
}

ImageViewerWindow::ImageViewerWindow(QWidget* parent, PictureReader read_picture)
    // A small title bar with only a close button.
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      read_picture_(std::move(read_picture)) {
  setObjectName(QStringLiteral("imageViewer"));
  setWindowTitle(tr("Image Viewer"));
  setFixedSize(kClientWidth, kClientHeight);
  // The user keeps the focus in the result list while walking through a group.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Hiding the viewer must never end the program.
  setAttribute(Qt::WA_QuitOnClose, false);

  picture_label_ = new QLabel(this);
  picture_label_->setObjectName(QStringLiteral("pictureLabel"));
  picture_label_->setGeometry(QRect(QPoint(0, 0), kPictureBox));
  // The picture sits in the label's corner; moving the label centres it.
  picture_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_label_->setMargin(0);

  note_label_ = new QLabel(this);
  note_label_->setObjectName(QStringLiteral("noteLabel"));
  note_label_->setGeometry(rect().adjusted(12, 12, -12, -12));
  note_label_->setAlignment(Qt::AlignCenter);
  note_label_->setWordWrap(true);
  note_label_->hide();
}

void ImageViewerWindow::setVisible(bool visible) {
  // Hiding means the picture being loaded is no longer wanted.
  if (!visible) {
    ++generation_;
    loading_ = false;
  }
  QWidget::setVisible(visible);
}

void ImageViewerWindow::Preview(const platform::PathString& path, const QString& file_name) {
  hide();
  const std::uint64_t wanted = ++generation_;
  loading_ = true;
  // Twice the box: enough detail for the nearest-neighbour scaling that follows.
  readers_.emplace_back([this, wanted, file_name, path, read = read_picture_] {
    LoadedPicture picture = read(path, kPictureBox * 2);
    {
      std::lock_guard<std::mutex> lock(read_mutex_);
      read_.push_back({wanted, file_name, std::move(picture)});
      readers_done_.push_back(std::this_thread::get_id());
    }
    QMetaObject::invokeMethod(this, "TakeReadPictures", Qt::QueuedConnection);
  });
}

void ImageViewerWindow::TakeReadPictures() {
  std::vector<ReadPictureResult> read;
  std::vector<std::thread::id> done;
  {
    std::lock_guard<std::mutex> lock(read_mutex_);
    read.swap(read_);
    done.swap(readers_done_);
  }
  for (const std::thread::id id : done) {
    auto reader = std::find_if(readers_.begin(), readers_.end(),
                               [id](const std::thread& t) { return t.get_id() == id; });
    if (reader == readers_.end()) continue;
    reader->join();
    readers_.erase(reader);
  }
  for (const ReadPictureResult& result : read) {
    if (result.generation != generation_) continue;
    loading_ = false;
    ShowPicture(result.picture, result.file_name);
    emit previewFinished();
  }
}

ImageViewerWindow::~ImageViewerWindow() {
  for (std::thread& reader : readers_) reader.join();
}

void ImageViewerWindow::ShowPicture(const LoadedPicture& picture, const QString& file_name) {
  if (picture.error == PictureError::kCannotOpen) {
    QMessageBox::critical(parentWidget(), QStringLiteral("Twinsift"), picture.open_error_text);
    return;
  }
  note_label_->hide();
  if (picture.error == PictureError::kTooLarge) {
    setWindowTitle(tr("Image Viewer - %1").arg(file_name));
    SetTopMost(false);
    picture_label_->hide();
    note_label_->setText(TooLargeText(picture.full_size));
    note_label_->show();
    ShowWithoutActivating();
    return;
  }
  if (picture.error != PictureError::kNone) {
    setWindowTitle(tr("Not An Image File or Invalid Image Format"));
    SetTopMost(false);
    picture_label_->hide();
    // Shown empty, so the user sees why no picture appears.
    ShowWithoutActivating();
    return;
  }

  // Placed by the picture's own size, also when it was decoded smaller.
  last_placement_ = RescaleImage(picture.full_size, kPictureBox);
  picture_label_->setPixmap(
      QPixmap::fromImage(ScaleForPreview(picture.image, last_placement_.size)));
  picture_label_->move(last_placement_.pos);
  setWindowTitle(tr("Image Viewer - %1").arg(file_name));
  picture_label_->show();
  SetTopMost(true);
  ShowWithoutActivating();
}

void ImageViewerWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void ImageViewerWindow::SetTopMost(bool top_most) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top_most) {
    setWindowFlag(Qt::WindowStaysOnTopHint, top_most);
  }
}

void ImageViewerWindow::ShowWithoutActivating() {
  if (!placed_) {
    // Opens centred on the main window; afterwards it stays where the user puts it.
    placed_ = true;
    if (QWidget* owner = parentWidget()) {
      // The frame's size is not known before the first show: centre the client area.
      QRect client(QPoint(0, 0), size());
      client.moveCenter(owner->window()->frameGeometry().center());
      setGeometry(client);
    }
  }
  show();
}

}  // namespace twinsift::results
