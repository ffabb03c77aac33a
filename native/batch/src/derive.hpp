// Derived projects: the base project with one variant's changes, written as
// an ordinary project file, so every job is a headless export anyone can
// rerun by hand.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "plan.hpp"

namespace pravelin::batch {

// The base project file's text with `variant` applied (two-space indented, as
// the editor saves). Screen pictures are embedded as data URLs; a device
// showing a site gets {"type": "site", "url"} until its recording is attached.
Result<std::string> derive_project(const std::string& base_text, const Variant& variant,
                                   const Catalog& catalog);

// How many frames the variant's export has (the page's own count).
std::uint64_t frame_count(const std::string& derived_text, std::uint32_t fps);

}  // namespace pravelin::batch
