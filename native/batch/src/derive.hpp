// Derived projects: the base project with one variant's changes, written as
// an ordinary project file, so every job is a headless export anyone can
// rerun by hand.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "plan.hpp"

namespace pravelin::batch {

// The base project file (parsed once for every variant) with `variant`
// applied. Screen pictures are embedded as data URLs; a device showing a site
// gets {"type": "site", "url"} until its recording is attached.
Result<Json> derive_project(const Json& base, const Variant& variant, const Catalog& catalog);

// The project's duration in seconds, as the page reads it.
double project_duration(const Json& file);

// How many frames an export of `duration` seconds has (the page's own count).
std::uint64_t frame_count(double duration, std::uint32_t fps);

}  // namespace pravelin::batch
