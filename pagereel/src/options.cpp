#include "options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pagereel {

namespace {

// Largest accepted size in CSS pixels and pixel ratio: far beyond any device
// screen, small enough that frame buffers stay within memory.
constexpr int kMaxCss = 4096;
constexpr double kMaxScale = 8;

bool parse_int(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool parse_double(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

int Options::pixel_width() const { return static_cast<int>(std::lround(width * scale)); }
int Options::pixel_height() const { return static_cast<int>(std::lround(height * scale)); }
int Options::pixel_safe_top() const {
  return std::min(pixel_height(), static_cast<int>(std::lround(safe_top * scale)));
}

pravelin::Result<Options> parse_options(int argc, const char* const* argv) {
  if (argc != 7) {
    return pravelin::fail(kUsage);
  }
  Options o;
  o.url = argv[1];
  o.output = argv[6];
  std::string_view url = o.url;
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return pravelin::fail("endereço inválido (use http:// ou https://): " + o.url);
  }
  if (!parse_int(argv[2], o.width) || o.width < 1 || o.width > kMaxCss) {
    return pravelin::fail(std::string("largura inválida: ") + argv[2]);
  }
  if (!parse_int(argv[3], o.height) || o.height < 1 || o.height > kMaxCss) {
    return pravelin::fail(std::string("altura inválida: ") + argv[3]);
  }
  if (!parse_double(argv[4], o.scale) || o.scale <= 0 || o.scale > kMaxScale) {
    return pravelin::fail(std::string("escala inválida: ") + argv[4]);
  }
  if (!parse_int(argv[5], o.safe_top) || o.safe_top < 0 || o.safe_top >= o.height) {
    return pravelin::fail(std::string("topo seguro inválido: ") + argv[5]);
  }
  if (o.output.empty()) {
    return pravelin::fail("caminho de saída vazio");
  }
  if (o.pixel_width() < 2 || o.pixel_height() < 2) {
    return pravelin::fail("vídeo pequeno demais");
  }
  return o;
}

}  // namespace pagereel
