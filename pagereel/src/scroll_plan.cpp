#include "scroll_plan.hpp"

#include <algorithm>
#include <cmath>

namespace pagereel {

std::vector<int> scroll_offsets(int page_height, int visible_height, double scale) {
  const int travel = std::max(0, page_height - visible_height);
  const double speed = kCssPixelsPerSecond * scale;  // device pixels per second
  const double scroll_seconds = travel / speed;
  const double total = 2 * kHoldSeconds + scroll_seconds;
  const int frames = std::max(1, static_cast<int>(std::ceil(total * kFps - 1e-9)));
  std::vector<int> offsets;
  offsets.reserve(frames);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kFps;
    const double y = std::clamp((t - kHoldSeconds) * speed, 0.0, static_cast<double>(travel));
    offsets.push_back(static_cast<int>(std::lround(y)));
  }
  // The final hold always shows the very bottom, whatever the rounding.
  if (travel > 0) offsets.back() = travel;
  return offsets;
}

}  // namespace pagereel
