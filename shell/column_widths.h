// Column and panel widths that follow the window's width.
#pragma once

#include <array>

namespace twinsift::shell {

// Each result column's share of the window's outer width less 35, in 925ths.
using ColumnShares = std::array<int, 6>;
inline constexpr ColumnShares kDefaultColumnShares = {280, 40, 280, 80, 135, 65};

// The result list's six columns, scaled from their shares to the window's outer width less 35.
// Each column but "Filename" and "In Folder" gets at least its `least` pixels (what its widest
// text needs), the room taken in equal parts from those two.
std::array<int, 6> ResultColumnWidths(int window_width,
                                      const ColumnShares& shares = kDefaultColumnShares,
                                      const std::array<int, 6>& least = {});
// The share a column the user dragged to `width` keeps when the window is resized later.
int ColumnShare(int width, int window_width);
// The criteria list's "Folder" column takes what its other columns leave, but never less than
// a readable path needs; the list scrolls sideways below that.
int FolderColumnWidth(int window_width);

}  // namespace twinsift::shell
