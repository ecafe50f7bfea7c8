// The colours of the result list, chosen from the palette so that rows read on light and dark
// themes alike.
#pragma once

#include <QColor>
#include <QPalette>

namespace twinsift::results {

struct RowColours {
  QColor text;              // the palette's own text colour
  QColor band;              // behind every other group
  QColor band_text;         // the text colour, or a stronger shade where it would not read
  QColor differs;           // validation: changed since the search
  QColor validated;         // validation: the file the others were compared with
  QColor identical;         // validation: the same bytes as that file
  QColor reference_folder;  // files of a reference folder
};

// Text shown in any of these colours keeps a contrast of at least kMinimumContrast against
// both the base and the band, and the band stays visibly apart from the base.
RowColours RowColoursFor(const QPalette& palette);

inline constexpr double kMinimumContrast = 4.5;

// WCAG 2 relative luminance (0 black to 1 white) and contrast ratio (1 to 21).
double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);

}  // namespace twinsift::results
