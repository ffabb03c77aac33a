/*
 * Fills a Faults value from the JSON file, taking a key only when its type fits, so an absent or
 * wrongly typed entry leaves the default in place.
 */
#include "faults.hpp"

#include <iostream>
#include <nlohmann/json.hpp>

#include "common/files.hpp"
#include "library.hpp"

namespace acervo {

Faults Faults::load(const std::filesystem::path& path) {
  Faults faults;
  auto text = pravelin::read_file(path);
  if (!text) return faults;
  try {
    const auto json = nlohmann::json::parse(*text);
    if (auto it = json.find("manifest"); it != json.end() && it->is_string()) {
      faults.manifest = it->get<std::string>();
    }
    for (const char* key : {"models", "wallpapers"}) {
      auto it = json.find(key);
      if (it == json.end() || !it->is_object()) continue;
      auto& target = std::string(key) == "models" ? faults.models : faults.wallpapers;
      for (const auto& [name, kind] : it->items()) {
        if (kind.is_string()) target[name] = kind.get<std::string>();
      }
    }
    if (auto it = json.find("slow_ms"); it != json.end() && it->is_number_integer()) {
      // A negative pause becomes 0, which send_file() treats as no pause at all.
      faults.slow_ms = std::max(0, it->get<int>());
    }
  } catch (const std::exception& e) {
    std::cerr << "acervo: ignoring " << path << ": " << e.what() << std::endl;
    // A fresh value, so nothing filled in before the exception reaches the caller.
    return Faults{};
  }
  return faults;
}

}  // namespace acervo
