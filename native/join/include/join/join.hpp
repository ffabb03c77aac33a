// Joins the parts of one export, rendered as consecutive frame ranges by
// separate processes, into the movie a single process would have written,
// without re-encoding anything:
//
// - movies (.mov ProRes, .mp4 H.264, .webm VP9) by stream copy: every part is
//   a playable clip whose first frame is at 0; part k's packets move by the
//   frames before it, so frame i of the whole lands at exactly i / fps;
// - PNG-sequence archives (.zip) by copying the entries, renamed to their
//   frame numbers in the whole sequence (each part numbers from 0).
//
//   auto status = pravelin::join::join_parts({"a.mov", "b.mov"}, "out.mov", 60);
//
// The destination is written to a hidden temporary file beside it and renamed
// over it only when complete; on failure nothing is left and an existing file
// stays as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

extern "C" {
#include <libavutil/rational.h>
}

namespace pravelin::join {

// Where one part's packets go in the joined stream.
struct PartClock {
  std::int64_t origin = 0;       // the part's earliest presentation time, in `time_base`
  AVRational time_base{1, 1};    // the part's stream time base
  std::int64_t first_frame = 0;  // the part's first frame in the whole movie
  int fps = 1;
};

// A part's timestamp (pts or dts) in the joined stream's `out` time base:
// (ts − origin) keeps the part's own spacing, and the part starts at
// first_frame / fps. Exact whenever `out` can express both.
std::int64_t joined_timestamp(std::int64_t ts, const PartClock& clock, AVRational out);

// The name of frame `index` of a sequence of `count` frames: "<base>_<index>.png"
// with the index padded to as many digits as `count` has.
std::string sequence_entry_name(const std::string& base, std::uint64_t index, std::uint64_t count);

// Joins `parts` (in frame order) into `out`; the kind follows out's extension.
Status join_parts(const std::vector<std::filesystem::path>& parts, const std::filesystem::path& out,
                  int fps);

}  // namespace pravelin::join
