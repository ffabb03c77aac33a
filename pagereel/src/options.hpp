// Command line of the recorder: six arguments, in the order the shell passes them.
#pragma once

#include <string>

#include "common/result.hpp"

namespace pagereel {

struct Options {
  std::string url;
  int width = 0;     // viewport width in CSS pixels
  int height = 0;    // viewport height in CSS pixels
  double scale = 1;  // device pixel ratio
  int safe_top = 0;  // top safe area in CSS pixels, kept blank
  std::string output;

  // The video's size in device pixels before padding to even numbers.
  int pixel_width() const;
  int pixel_height() const;
  int pixel_safe_top() const;
};

inline constexpr const char* kUsage =
    "uso: pagereel <endereço> <largura> <altura> <escala> <topo seguro> <saida.mp4>";

// Parses argv[1..6]. Fails with a message that says which argument is wrong.
pravelin::Result<Options> parse_options(int argc, const char* const* argv);

}  // namespace pagereel
