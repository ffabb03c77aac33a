// The jobs of a batch: one headless export per variant, from its derived
// project file, with what makes a finished output count as up to date.
//
// Layout inside the plan's output folder:
//   <output>                         the variant's movie or archive
//   projetos/<output stem>.pravelin  the derived project (rerun it by hand)
//   projetos/<output stem>.feito     the inputs' stamp of the finished output
//   projetos/<output stem>.log       the export's standard error
//   resumo.jsonl                     one JSON line per variant of the last run
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "plan.hpp"

namespace pravelin::batch {

struct Job {
  Variant variant;
  // What the derived project is made from, when it is written: the base
  // project parsed once for every job, and the recordings attached so far
  // (device → its media). Jobs keep no copy of the project each.
  std::shared_ptr<const Json> base;
  std::shared_ptr<const Catalog> catalog;
  std::vector<std::pair<std::size_t, std::shared_ptr<const Json>>> site_media;
  double duration = 0;            // seconds, of the derived project
  std::filesystem::path project;  // where it is written
  std::filesystem::path output;   // the final file
  std::filesystem::path stamp_file;
  std::filesystem::path log_file;
  std::string stamp;  // SHA-256 of everything the output depends on
  // The devices showing a recorded site. The derived project holds only their
  // addresses until the recordings are attached (`complete`); a recording that failed
  // leaves the reason in `failed` and the variant is not rendered.
  std::vector<std::pair<std::size_t, SiteKey>> sites;
  bool complete = true;
  std::string failed;
};

// The jobs of `plan`, each derived project made once to check it and stamp
// it (nothing written).
Result<std::vector<Job>> make_jobs(const Plan& plan, const Catalog& catalog);

// The derived project's text (two-space indented, as the editor saves).
Result<std::string> derived_text(const Job& job);

// The folder can be made and written to.
Status check_writable(const std::filesystem::path& folder);

// Writes the complete derived projects (a file already holding the same text
// is left alone; one still waiting for a site recording is not written).
Status write_projects(const std::vector<Job>& jobs);

// A finished output whose inputs did not change since: it exists and its stamp
// file holds the job's stamp.
bool up_to_date(const Job& job);
Status mark_done(const Job& job);
void forget_done(const Job& job);

// One line of resumo.jsonl.
std::string summary_line(const Job& job, const std::string& status, double seconds,
                         const std::string& message);

// The headless export's command line (without a display wrapper).
std::vector<std::string> export_command(const std::filesystem::path& pravelin, const Job& job);

}  // namespace pravelin::batch
