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
#include "yuv_page.hpp"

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

void fill_row(std::uint8_t* out, int count, std::uint8_t value) { std::memset(out, value, count); }

// Copies `count` bytes of a page row and repeats its last byte up to `width`
// (an odd picture width padded to the even coded width).
void copy_row(std::uint8_t* out, const std::uint8_t* in, int count, int width) {
  std::memcpy(out, in, count);
  if (width > count) std::memset(out + count, in[count - 1], width - count);
}

pravelin::Status encode(const pagereel::Options& o, const pagereel::PageImage& image) {
  const auto converted = pagereel::convert_page(image);
  if (!converted) return converted.failure();
  const pagereel::YuvPage& page = *converted;
  auto opened =
      pagereel::Encoder::open(o.output, o.pixel_width(), o.pixel_height(), pagereel::kFps);
  if (!opened) return opened.failure();
  pagereel::Encoder& encoder = **opened;
  const int w = encoder.coded_width();
  const int h = encoder.coded_height();
  // Rows shared by a chroma sample must come from the same source, so the safe
  // band and every scroll offset are whole chroma rows (even luma rows).
  const int safe = std::min(h, (o.pixel_safe_top() + 1) & ~1);
  const int visible = h - safe;
  const auto bg = page.background;

  for (int offset : pagereel::scroll_offsets(page.height, visible, o.scale)) {
    offset &= ~1;
    if (auto started = encoder.begin_frame(); !started) return started;
    std::uint8_t* y_plane = encoder.plane(0);
    for (int row = 0; row < h; ++row) {
      std::uint8_t* out = y_plane + static_cast<size_t>(row) * encoder.stride(0);
      const int src = offset + row - safe;
      if (row < safe || src >= page.height) {
        fill_row(out, w, bg.y);
      } else {
        copy_row(out, &page.y[static_cast<size_t>(src) * page.width], page.width, w);
      }
    }
    for (int p = 1; p <= 2; ++p) {
      const std::vector<std::uint8_t>& plane = p == 1 ? page.u : page.v;
      const std::uint8_t fill = p == 1 ? bg.u : bg.v;
      std::uint8_t* c_plane = encoder.plane(p);
      for (int row = 0; row < h / 2; ++row) {
        std::uint8_t* out = c_plane + static_cast<size_t>(row) * encoder.stride(p);
        const int src = (offset - safe) / 2 + row;
        if (row < safe / 2 || src >= page.chroma_height) {
          fill_row(out, w / 2, fill);
        } else {
          copy_row(out, &plane[static_cast<size_t>(src) * page.chroma_width], page.chroma_width,
                   w / 2);
        }
      }
    }
    if (auto sent = encoder.send_frame(); !sent) return sent;
  }
  return encoder.finish();
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = pagereel::parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%s\n", options.error().c_str());
    return 2;
  }
  const int err_fd = quiet_stderr();
  std::string failure;
  try {
    const auto page = pagereel::capture_page(*options);
    const auto encoded = page ? encode(*options, *page) : page.failure();
    if (!encoded) failure = encoded.error();
  } catch (const std::exception& e) {
    failure = e.what();  // out of memory for a very large page
  }
  if (!failure.empty()) {
    report(err_fd, failure);
    std::remove(options->output.c_str());
    return 1;
  }
  return 0;
}
