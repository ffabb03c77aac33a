// Renders a batch's jobs on this machine: at most `parallel` headless exports
// at a time, progress on the terminal, the summary at the end.
#pragma once

#include <filesystem>
#include <vector>

#include "jobs.hpp"

namespace pravelin::batch {

struct LocalOptions {
  std::filesystem::path pravelin;  // the program
  unsigned parallel = 2;
  bool under_xvfb = false;        // no display: each export gets a virtual display of its own
  std::filesystem::path summary;  // resumo.jsonl
};

// Exit status: 0 when every variant is done (rendered or up to date), 1 when
// any failed (named on standard error).
int run_local(std::vector<Job>& jobs, const LocalOptions& options);

}  // namespace pravelin::batch
