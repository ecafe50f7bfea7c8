// The floating viewer that previews the picture of the result row the user clicks.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "results/picture_reader.h"

class QCloseEvent;
class QLabel;

namespace twinsift::results {

// Where a picture goes in the picture box: its shown size and the box's top-left corner.
struct Placement {
  QSize size;
  QPoint pos;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// Fits a picture of size `source` into `box` without ever enlarging it. A landscape picture
// takes the box's width and H*BH/W as height, any other its height and W*BW/H as width, both
// rounded to nearest with halves to even; the position centres it, rounded toward zero.
Placement RescaleImage(QSize source, QSize box = {292, 317});

// The picture stretched to `size` by dropping or repeating pixels, as a 24-bit image;
// transparent parts become white.
QImage ScaleForPreview(const QImage& picture, QSize size);

class ImageViewerWindow : public QWidget {
  Q_OBJECT

 public:
  // Pictures are read by read_picture, on a worker thread.
  using PictureReader = std::function<LoadedPicture(const platform::PathString&, QSize)>;
  explicit ImageViewerWindow(QWidget* parent = nullptr, PictureReader read_picture = ReadPicture);
  // Waits for pictures still being read.
  ~ImageViewerWindow() override;

  // Hides the viewer and starts loading the file on a worker thread; returns at once. When the
  // picture is read, the viewer shows it scaled down, captioned with `file_name`. A file that
  // is no readable picture shows the viewer empty with a failure caption, a picture too large
  // to preview shows the viewer with a note saying so, and a file that cannot be opened leaves
  // the viewer hidden and says so in a message box. A picture still loading when the viewer is
  // hidden or another preview starts is never shown.
  void Preview(const platform::PathString& path, const QString& file_name);
  bool Loading() const { return loading_; }
  // Reader threads not yet collected, for tests that wait for stale pictures to come back.
  std::size_t ReadersRunning() const { return readers_.size(); }

  void setVisible(bool visible) override;

  QLabel* Picture() const { return picture_label_; }
  QLabel* Note() const { return note_label_; }
  Placement LastPlacement() const { return last_placement_; }

 signals:
  // A preview's outcome is on show (or, for a file that cannot be opened, reported).
  void previewFinished();

 protected:
  // The close button only hides the viewer.
  void closeEvent(QCloseEvent* event) override;

 private:
  const PictureReader read_picture_;
  // Enters or leaves the band of windows kept above all others. Only called while hidden, as
  // changing window flags hides a window.
  void SetTopMost(bool top_most);
  void ShowWithoutActivating();
  void ShowPicture(const LoadedPicture& picture, const QString& file_name);
  // On the window's thread: shows what the readers finished, if still wanted.
  Q_INVOKABLE void TakeReadPictures();

  QLabel* picture_label_;
  QLabel* note_label_;
  // Tells a wanted picture from one a later click or a hide has made stale.
  std::uint64_t generation_ = 0;
  // One reader thread per preview, so a slow picture never holds up the next. What they read
  // waits under the mutex for the window's thread.
  struct ReadPictureResult {
    std::uint64_t generation = 0;
    QString file_name;
    LoadedPicture picture;
  };
  std::mutex read_mutex_;
  std::vector<ReadPictureResult> read_;  // under read_mutex_
  std::vector<std::thread> readers_;
  std::vector<std::thread::id> readers_done_;  // under read_mutex_
  bool loading_ = false;
  Placement last_placement_;
  bool placed_ = false;
};

}  // namespace twinsift::results
