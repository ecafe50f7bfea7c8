#include "results/row_colours.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace twinsift::results {
namespace {

// The band must be seen as a band, not as a smudge of the base.
constexpr double kBandApart = 1.2;

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& from, const QColor& to, double share_of_to) {
  auto channel = [share_of_to](double a, double b) {
    return static_cast<float>(a + (b - a) * share_of_to);
  };
  return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                          channel(from.blueF(), to.blueF()));
}

double WorstContrast(const QColor& colour, std::initializer_list<QColor> grounds) {
  double worst = 21.0;
  for (const QColor& ground : grounds) worst = std::min(worst, ContrastRatio(colour, ground));
  return worst;
}

// Keeps the hue of `wanted` and moves its lightness towards the text colour's side until it
// reads on every ground; a palette where no shade does gets the text colour itself.
QColor Readable(const QColor& wanted, std::initializer_list<QColor> grounds, const QColor& text) {
  if (WorstContrast(wanted, grounds) >= kMinimumContrast) return wanted;
  const bool lighten = RelativeLuminance(text) > RelativeLuminance(*grounds.begin());
  float hue = 0, saturation = 0, lightness = 0;
  wanted.toHsl().getHslF(&hue, &saturation, &lightness);
  for (int step = 0; step < 100; ++step) {
    lightness = std::clamp(lightness + (lighten ? 0.01f : -0.01f), 0.0f, 1.0f);
    const QColor shade = QColor::fromHslF(hue, saturation, lightness).toRgb();
    if (WorstContrast(shade, grounds) >= kMinimumContrast) return shade;
  }
  return text;
}

QColor Band(const QColor& base, const QColor& text, const QColor& highlight) {
  // As much of the selection colour as the text allows: the strongest tint that still reads.
  for (double share = 0.35; share >= 0.1; share -= 0.025) {
    const QColor band = Mix(base, highlight, share);
    if (ContrastRatio(band, base) >= kBandApart && ContrastRatio(band, text) >= kMinimumContrast) {
      return band;
    }
  }
  // Text that barely reads on the base leaves no tint room: the band is kept, and the text on
  // it gets a stronger shade (band_text).
  for (double share = 0.1; share <= 0.6; share += 0.025) {
    const QColor band = Mix(base, highlight, share);
    if (ContrastRatio(band, base) >= kBandApart) return band;
  }
  // A selection colour too close to the base: a step of the base towards the text.
  for (double share = 0.05; share <= 0.5; share += 0.025) {
    const QColor band = Mix(base, text, share);
    if (ContrastRatio(band, base) >= kBandApart) return band;
  }
  return base;
}

}  // namespace

double RelativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RowColours RowColoursFor(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  const QColor text = palette.color(QPalette::Text);
  RowColours colours;
  colours.text = text;
  colours.band = Band(base, text, palette.color(QPalette::Highlight));
  colours.band_text = Readable(text, {colours.band}, text);
  const auto grounds = {base, colours.band};
  // The validation colours keep their familiar hues: red, blue and fuchsia.
  colours.differs = Readable(QColor(255, 0, 0), grounds, text);
  colours.validated = Readable(QColor(0, 0, 255), grounds, text);
  colours.identical = Readable(QColor(255, 0, 255), grounds, text);
  // Reference files in the link colour toned a quarter of the way towards the text.
  colours.reference_folder =
      Readable(Mix(palette.color(QPalette::Link), text, 0.25), grounds, text);
  return colours;
}

}  // namespace twinsift::results
