/*
 * Turns a plan into jobs, writes the project files the exports read, and tells which finished
 * outputs are still current. make_jobs derives each project once to hash it and then drops it;
 * derived_text derives it again for writing, so a job holds only shared pointers to the base and
 * catalog. The stamp links a run to the next: mark_done stores it, up_to_date compares it and
 * forget_done removes it. Jobs with sites start incomplete, and write_projects passes over them
 * until `complete` is set.
 */
#include "jobs.hpp"

#include <unistd.h>

#include <cmath>
#include <system_error>

#include "common/files.hpp"
#include "common/sha256.hpp"
#include "derive.hpp"

namespace pravelin::batch {

namespace fs = std::filesystem;

Result<std::vector<Job>> make_jobs(const Plan& plan, const Catalog& catalog) {
  auto base_text = read_file(plan.project);
  if (!base_text) {
    return fail("$.project: projeto não encontrado: " + plan.project.string());
  }
  // With exceptions off, bad JSON becomes a discarded value. That is not an object, so
  // derive_project refuses it and the error carries the first variant's place.
  auto base = std::make_shared<const Json>(Json::parse(*base_text, nullptr, false));
  base_text = std::string();
  const auto shared_catalog = std::make_shared<const Catalog>(catalog);
  std::vector<Job> jobs;
  jobs.reserve(plan.variants.size());
  for (const auto& variant : plan.variants) {
    Job job;
    job.variant = variant;
    job.base = base;
    job.catalog = shared_catalog;
    auto derived = derive_project(*base, variant, catalog);
    if (!derived) {
      return fail(variant.where + ": " + derived.error());
    }
    job.duration = project_duration(*derived);
    job.output = plan.folder / variant.output;
    // The stem loses folder and extension, so "a/b.mov" gives projetos/b.pravelin. These three
    // files are told apart by stem alone.
    const std::string stem = fs::path(variant.output).stem().string();
    job.project = plan.folder / "projetos" / (stem + ".pravelin");
    job.stamp_file = plan.folder / "projetos" / (stem + ".feito");
    job.log_file = plan.folder / "projetos" / (stem + ".log");
    // A site counts by its address and screen geometry, not by the bytes of
    // its recording: a page filmed again is the same input.
    Sha256 inputs;
    // Everything fed in here is compared byte for byte through the hash, so changing even the
    // spacing or the order makes every finished output render again.
    inputs.update(derived->dump(2));
    derived = Json();
    inputs.update("\n\n" + variant.format + " " + std::to_string(variant.height) + " " +
                  std::to_string(variant.fps) + "\n");
    for (const auto& change : variant.devices) {
      if (change.site) {
        job.sites.emplace_back(change.device, *change.site);
        inputs.update("site " + std::to_string(change.device) + " " + change.site->text() + "\n");
      }
    }
    job.complete = job.sites.empty();
    job.stamp = inputs.hex();
    jobs.push_back(std::move(job));
  }
  return jobs;
}

Result<std::string> derived_text(const Job& job) {
  auto file = derive_project(*job.base, job.variant, *job.catalog);
  if (!file) {
    return file.failure();
  }
  // The recordings replace the site placeholders that derive_project has just put in again.
  for (const auto& [device, media] : job.site_media) {
    (*file)["project"]["devices"][device]["media"] = *media;
  }
  return file->dump(2) + "\n";
}

Status check_writable(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder / "projetos", error);
  // An existing folder gives no error above even when it is read-only, so both folders are tested
  // for writing.
  if (error || ::access(folder.c_str(), W_OK) != 0 ||
      ::access((folder / "projetos").c_str(), W_OK) != 0) {
    return fail("$.output.folder: não é possível gravar na pasta " + folder.string() +
                (error ? ": " + error.message() : ""));
  }
  return ok();
}

Status write_projects(const std::vector<Job>& jobs) {
  for (const auto& job : jobs) {
    if (!job.complete) {
      continue;
    }
    auto text = derived_text(job);
    if (!text) {
      return fail(job.variant.where + ": " + text.error());
    }
    // A project file that is missing or can't be read counts as different and is written.
    if (auto current = read_file(job.project); current && *current == *text) {
      continue;
    }
    if (auto status = write_file_atomic(job.project, *text); !status) {
      return status;
    }
  }
  return ok();
}

bool up_to_date(const Job& job) {
  std::error_code error;
  // The stamp file may outlast a deleted movie, so the output itself is checked first.
  if (!fs::is_regular_file(job.output, error)) {
    return false;
  }
  auto stamp = read_file(job.stamp_file);
  return stamp && *stamp == job.stamp + "\n";
}

Status mark_done(const Job& job) { return write_file_atomic(job.stamp_file, job.stamp + "\n"); }

void forget_done(const Job& job) {
  std::error_code ignored;
  fs::remove(job.stamp_file, ignored);
}

std::string summary_line(const Job& job, const std::string& status, double seconds,
                         const std::string& message) {
  Json line{{"variant", job.variant.index + 1},
            {"from", job.variant.where},
            {"output", job.output.string()},
            {"status", status},
            {"seconds", std::round(seconds * 10) / 10}};
  if (!message.empty()) {
    line["message"] = message;
  }
  // Messages can hold an export's raw output; invalid UTF-8 is replaced here, where the default
  // handler would throw. The indent of -1 keeps the record on one line.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::vector<std::string> export_command(const fs::path& pravelin, const Job& job) {
  return {pravelin.string(), job.project.string(),
          "--export",        job.output.string(),
          "--format",        job.variant.format,
          "--height",        std::to_string(job.variant.height),
          "--fps",           std::to_string(job.variant.fps)};
}

}  // namespace pravelin::batch
