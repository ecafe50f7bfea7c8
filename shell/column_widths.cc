#include "shell/column_widths.h"

#include <algorithm>
#include <cmath>

namespace twinsift::shell {

std::array<int, 6> ResultColumnWidths(int window_width, const ColumnShares& shares,
                                      const std::array<int, 6>& least) {
  const int w = window_width - 35;
  std::array<int, 6> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i)
    widths[i] = static_cast<int>(w * shares[i] / 925.0);
  // The paths read well enough cut short; an extension, a size or a date cut is misread.
  static constexpr std::size_t kFitted[] = {1, 3, 4, 5};
  int missing = 0;
  for (std::size_t i : kFitted) {
    if (least[i] <= widths[i]) continue;
    missing += least[i] - widths[i];
    widths[i] = least[i];
  }
  widths[0] -= missing / 2;
  widths[2] -= missing - missing / 2;
  return widths;
}

int ColumnShare(int width, int window_width) {
  const int w = window_width - 35;
  if (w <= 0) return 0;
  return static_cast<int>(std::lround(width * 925.0 / w));
}

int FolderColumnWidth(int window_width) {
  // 680: the other columns and the list's frame and scroll bar at the window's default width.
  return std::max(240, window_width - 680);
}

}  // namespace twinsift::shell
