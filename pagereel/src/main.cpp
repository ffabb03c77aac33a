// pagereel <address> <width> <height> <scale> <safe top> <output.mp4>
//
// Records a web page scrolling steadily from top to bottom. Exit status 0 with
// the MP4 written, or 1 with the reason on standard error and no file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.hpp"
#include "encoder.hpp"
#include "options.hpp"
#include "scroll_plan.hpp"

namespace {

// WebKit, GTK and the GL stack print warnings of their own; the caller reads
// standard error as our failure message, so theirs go to /dev/null and ours
// to a saved copy of the original descriptor. Standard output goes too, so the
// page's helper processes hold none of the caller's pipes open.
int quiet_stderr() {
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
  return saved >= 0 ? saved : STDERR_FILENO;
}

void report(int fd, const std::string& message) {
  const std::string line = message + "\n";
  if (write(fd, line.data(), line.size()) < 0) {
    // Nothing else can be done when standard error itself is gone.
  }
}

void encode(const pagereel::Options& o, const pagereel::PageImage& page) {
  const int w = o.pixel_width();
  const int h = o.pixel_height();
  const int safe = o.pixel_safe_top();
  const int visible = h - safe;
  const size_t row = static_cast<size_t>(w) * 4;

  std::vector<std::uint8_t> frame(row * h);
  // The safe band is painted once with the page's background and never changes.
  for (int i = 0; i < w * safe; ++i) std::memcpy(&frame[i * 4], page.background, 4);

  pagereel::Encoder encoder(o.output, w, h, pagereel::kFps);
  for (int offset : pagereel::scroll_offsets(page.height, visible, o.scale)) {
    for (int y = 0; y < visible; ++y) {
      std::uint8_t* out = frame.data() + (safe + y) * row;
      const int src = offset + y;
      if (src < page.height) {
        std::memcpy(out, page.bgra.data() + src * row, row);
      } else {  // a page shorter than the screen: the rest is background
        for (int x = 0; x < w; ++x) std::memcpy(out + x * 4, page.background, 4);
      }
    }
    encoder.add_frame(frame.data(), static_cast<int>(row));
  }
  encoder.finish();
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = pagereel::parse_options(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const int err_fd = quiet_stderr();
  try {
    const pagereel::PageImage page = pagereel::capture_page(*options);
    encode(*options, page);
  } catch (const std::exception& e) {
    report(err_fd, e.what());
    std::remove(options->output.c_str());
    return 1;
  }
  return 0;
}
