// Loads a page in an offscreen WebKitGTK view and takes one picture of the
// whole document at the requested viewport width and pixel ratio.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "options.hpp"

namespace pagereel {

struct PageImage {
  int width = 0;                   // device pixels, equal to Options::pixel_width()
  int height = 0;                  // device pixels, the whole document
  std::vector<std::uint8_t> bgra;  // opaque, rows of width × 4 bytes
  std::uint8_t background[4] = {255, 255, 255, 255};  // B, G, R, A of the page's background
};

// Needs a display. Fails with the reason shown to the user.
pravelin::Result<PageImage> capture_page(const Options& options);

}  // namespace pagereel
