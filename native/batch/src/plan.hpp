// A batch plan: one base project and its variations (an explicit list, or the
// cross product of named axes), each rendered to its own file. The format is
// documented by plan.schema.json beside this folder's sources.
//
//   auto plan = pravelin::batch::load_plan("plan.json", catalog);
//   if (!plan) -> plan.error() lists every problem, one "<json path>: <message>" a line
//   for (const Variant& v : plan->variants) ...
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace pravelin::batch {

using Json = nlohmann::ordered_json;  // keeps the order of axes and fields

// How a model's screen is filmed when it shows a web site: the page's width
// and height in CSS pixels, the pixel density, and the blank band at the top
// (CSS pixels), exactly as the editor asks the recorder for.
struct SiteGeometry {
  int width = 0;
  int height = 0;
  double scale = 1;
  int safe_top = 0;
};

// What a plan is checked against: the device models with their colours and
// site geometry, and the frame formats (aspect ratio → output size).
struct Catalog {
  struct Color {
    std::string name;
    std::string hex;
  };
  std::map<std::string, std::vector<Color>> models;
  std::map<std::string, SiteGeometry> screens;  // model id → its site geometry
  std::map<std::string, std::pair<int, int>> formats;

  static Result<Catalog> parse(const std::string& text);
};

// One recording of a site: the address at one screen geometry. Variants that
// share both share the recording.
struct SiteKey {
  std::string url;
  SiteGeometry geometry;

  // The recorder's size and density arguments, as text ("393", "852", "3", "59").
  std::vector<std::string> geometry_args() const;
  // Everything the recording depends on, one line; equal keys, equal text.
  std::string text() const;
  bool operator<(const SiteKey& other) const { return text() < other.text(); }
};

// One change a variation makes to a device of the base project.
struct DeviceChange {
  std::size_t device = 0;
  std::optional<std::string> model_id;
  std::optional<std::string> color_hex;
  std::optional<std::filesystem::path> screen;  // a picture shown on the screen
  std::optional<std::string> site_url;          // a site recorded onto the screen
  std::optional<SiteKey> site;                  // its recording, once the model is known
};

struct Variant {
  std::size_t index = 0;  // from 0, in expansion order
  std::string where;      // the JSON paths it was made from, for messages
  std::vector<DeviceChange> devices;
  std::optional<std::string> aspect_ratio;
  std::optional<double> duration;
  std::string format;
  std::uint32_t height = 1080;
  std::uint32_t fps = 60;
  std::string output;                       // the file name, inside the plan's folder
  std::map<std::string, std::string> vars;  // template values: model, color, lang, index
};

struct Plan {
  std::filesystem::path file;     // the plan itself
  std::filesystem::path project;  // the base project, absolute
  std::filesystem::path folder;   // where outputs go, absolute
  std::vector<Variant> variants;
};

// The file extension a format writes.
std::optional<std::string> extension_of(const std::string& format);

// A site address as the recorder takes it: http:// or https:// (the scheme
// written in lower case) with a host, and no spaces or control characters.
Result<std::string> check_site_address(const std::string& text);

// Fills "{name}" placeholders from `vars`; unknown names are reported.
Result<std::string> fill_template(const std::string& text,
                                  const std::map<std::string, std::string>& vars);

// Checks and expands a plan read from `file` (relative paths in it are taken
// from the plan's folder). Every problem is reported, one a line, before
// anything is rendered.
Result<Plan> parse_plan(const Json& json, const std::filesystem::path& file,
                        const Catalog& catalog);
Result<Plan> load_plan(const std::filesystem::path& file, const Catalog& catalog);

}  // namespace pravelin::batch
