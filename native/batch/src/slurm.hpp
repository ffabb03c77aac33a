// A batch handed to Slurm: a job array whose tasks are headless exports of a
// variant or of one frame range of it (under xvfb-run), and a join job that
// runs after the whole array (--dependency=afterok) and joins the ranges
// losslessly, writes the stamps and the summary. Every node must see the
// plan's output folder and the programs at the same paths (a shared file
// system, as clusters usually have).
//
// Files, in <output folder>/slurm/: tarefas.tsv (one task a line, read by the
// array task with the same number), render.sbatch, join.sbatch,
// trabalho.json (what the join step does), partes/ and logs/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jobs.hpp"

namespace pravelin::batch {

struct SlurmOptions {
  std::filesystem::path pravelin;  // the program the tasks run
  std::filesystem::path batch;     // this program, for the join step
  std::optional<std::string> partition;
  unsigned shards = 1;  // frame ranges per variant
  bool dry_run = false;
};

// A string as one shell word in single quotes.
std::string shell_quote(const std::string& text);

struct SlurmFiles {
  std::string tasks;   // tarefas.tsv
  std::string render;  // render.sbatch
  std::string join;    // join.sbatch
  std::string work;    // trabalho.json
  std::size_t task_count = 0;
};

// What gets written for `jobs` (those already up to date are left out of the
// array and reported as such by the join step).
Result<SlurmFiles> slurm_files(const std::vector<Job>& jobs, const Plan& plan,
                               const SlurmOptions& options);

// Writes the files and submits both jobs (or, with dry_run, prints the
// scripts). Exit status.
int run_slurm(const std::vector<Job>& jobs, const Plan& plan, const SlurmOptions& options);

// The join step: joins every variant's parts, writes stamps and the summary.
int finish_slurm(const std::filesystem::path& work_file);

}  // namespace pravelin::batch
