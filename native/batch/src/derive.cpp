/*
 * Applies one variant to a copy of the base project and works out a project's length in seconds
 * and frames. derive_project goes through the device changes first, then the project-wide format
 * and duration; a screen picture is probed with FFmpeg for its type and size before its bytes are
 * embedded. The first failure ends the derivation, so a caller never receives a half-changed
 * project.
 */
#include "derive.hpp"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "common/ffmpeg.hpp"
#include "common/files.hpp"
#include "common/gobject.hpp"

namespace pravelin::batch {

namespace {

struct Picture {
  std::string mime;
  int width = 0;
  int height = 0;
};

// The picture's type and size, read by FFmpeg's image demuxers.
Result<Picture> probe_picture(const std::filesystem::path& file) {
  AVFormatContext* raw = nullptr;
  const std::string what = "imagem ilegível: " + file.string();
  if (auto status = check(avformat_open_input(&raw, file.c_str(), nullptr, nullptr), what);
      !status) {
    return status.failure();
  }
  // Takes over the opened context, so the returns below release it. A failed open leaves nothing
  // to release.
  AvFormatInputPtr input(raw);
  if (auto status = check(avformat_find_stream_info(raw, nullptr), what); !status) {
    return status.failure();
  }
  if (raw->nb_streams < 1 || raw->streams[0]->codecpar->width <= 0) {
    return fail(what);
  }
  const auto* par = raw->streams[0]->codecpar;
  Picture picture{"", par->width, par->height};
  switch (par->codec_id) {
    case AV_CODEC_ID_PNG:
      picture.mime = "image/png";
      break;
    case AV_CODEC_ID_MJPEG:
      picture.mime = "image/jpeg";
      break;
    case AV_CODEC_ID_WEBP:
      picture.mime = "image/webp";
      break;
    default:
      return fail("a imagem da tela precisa ser PNG, JPEG ou WebP: " + file.string());
  }
  return picture;
}

}  // namespace

Result<Json> derive_project(const Json& base, const Variant& variant, const Catalog& catalog) {
  // The base is shared by all variants, so the changes go into a copy.
  Json file = base;
  if (!file.is_object() || !file.contains("project")) {
    return fail("não é um projeto do Pravelin");
  }
  auto& project = file["project"];
  // Only the fields a variant sets are replaced; the others keep the base project's values.
  for (const auto& change : variant.devices) {
    auto& device = project["devices"][change.device];
    if (change.model_id) {
      device["modelId"] = *change.model_id;
    }
    if (change.color_hex) {
      device["color"] = *change.color_hex;
    }
    if (change.screen) {
      auto picture = probe_picture(*change.screen);
      if (!picture) {
        return picture.failure();
      }
      auto bytes = read_file(*change.screen);
      if (!bytes) {
        return bytes.failure();
      }
      // Base64 makes 4 characters of every 3 bytes, so a 3 MB picture adds about 4 MB to the
      // project text.
      GCharPtr encoded(
          g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size()));
      device["media"] = Json{{"type", "image"},
                             {"src", "data:" + picture->mime + ";base64," + encoded.get()},
                             {"width", picture->width},
                             {"height", picture->height}};
    }
    // This comes after the screen picture, so a change with both ends up showing the site.
    if (change.site) {
      // The recording itself is put in by attach_recordings once it is made;
      // until then the address stands for it. The page starts at its top, as
      // after "record site" in the editor.
      device["media"] = Json{{"type", "site"}, {"url", change.site->url}};
      device["siteTime"] = 0;
    }
  }
  if (variant.aspect_ratio) {
    const auto& [width, height] = catalog.formats.at(*variant.aspect_ratio);
    project["aspectRatio"] = *variant.aspect_ratio;
    project["outputWidth"] = width;
    project["outputHeight"] = height;
  }
  if (variant.duration) {
    project["duration"] = *variant.duration;
  }
  return file;
}

// A missing or non-numeric duration gives 0.1 seconds, which is also the lower limit for a stored
// one.
double project_duration(const Json& file) {
  double duration = 0.1;
  if (file.is_object() && file.contains("project") && file["project"].contains("duration") &&
      file["project"]["duration"].is_number()) {
    duration = std::max(0.1, file["project"]["duration"].get<double>());
  }
  return duration;
}

// Rounds half up and never returns zero: 0.25 s at 30 fps is 7.5, giving 8 frames, while 0.1 s at
// 1 fps rounds to 0 and becomes 1.
std::uint64_t frame_count(double duration, std::uint32_t fps) {
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(duration * fps + 0.5)));
}

}  // namespace pravelin::batch
