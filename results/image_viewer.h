// The floating viewer that previews the picture of the result row the user clicks.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/file_system.h"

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
  explicit ImageViewerWindow(QWidget* parent = nullptr);

  // Hides the viewer, loads the file and shows it scaled down, captioned with `file_name`.
  // A file that is no readable picture shows the viewer empty with a failure caption; a file
  // that cannot be opened leaves the viewer hidden and goes to showError.
  void Preview(const platform::PathString& path, const QString& file_name);

  // The window's error box, given "Cannot open file "%s". %s".
  std::function<void(const QString&)> showError;

  QLabel* Picture() const { return picture_label_; }
  Placement LastPlacement() const { return last_placement_; }

 protected:
  // The close button only hides the viewer.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Enters or leaves the band of windows kept above all others. Only called while hidden, as
  // changing window flags hides a window.
  void SetTopMost(bool top_most);
  void ShowWithoutActivating();

  QLabel* picture_label_;
  Placement last_placement_;
  bool placed_ = false;
};

}  // namespace twinsift::results
