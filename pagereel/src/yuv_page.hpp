// The page picture converted once to studio-range BT.709 4:2:0, so that every
// frame of the scroll is only a copy of rows.
#pragma once

#include <cstdint>
#include <vector>

#include "capture.hpp"
#include "common/result.hpp"

namespace pagereel {

struct YuvColour {
  std::uint8_t y, u, v;
};

struct YuvPage {
  int width = 0;   // luma width (odd widths keep their last column)
  int height = 0;  // luma rows
  int chroma_width = 0, chroma_height = 0;
  std::vector<std::uint8_t> y, u, v;  // tightly packed planes
  YuvColour background{};
};

// Converts an opaque BGRA colour to the same Y'CbCr the page is converted to.
YuvColour to_yuv(const std::uint8_t bgra[4]);

// Fails when the converter cannot be made.
pravelin::Result<YuvPage> convert_page(const PageImage& page);

}  // namespace pagereel
