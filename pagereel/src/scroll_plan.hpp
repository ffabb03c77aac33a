// How the recording moves: a hold at the top, a steady scroll, a hold at the end.
#pragma once

#include <vector>

namespace pagereel {

inline constexpr int kFps = 30;
inline constexpr double kCssPixelsPerSecond = 250;
inline constexpr double kHoldSeconds = 1.0;

// Vertical offsets (in device pixels into the page snapshot) of every frame.
// `page_height` and `visible_height` are device pixels; `scale` converts the
// CSS-pixel speed. A page that fits gives a still video of both holds.
std::vector<int> scroll_offsets(int page_height, int visible_height, double scale);

}  // namespace pagereel
