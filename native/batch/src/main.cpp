// pravelin-batch: renders the variants of a batch plan, here or on Slurm.
//
//   pravelin-batch plan.json [--jobs N]
//   pravelin-batch plan.json --slurm [--partition P] [--shards-per-variant K] [--dry-run]
//   pravelin-batch --finish <output folder>/slurm/trabalho.json   (the Slurm join step)
//
// A program of its own beside `pravelin`, not a sub-command: it never opens a
// window or loads WebKit itself, so it starts at once, runs on a cluster's
// login node or in the join step without a display, and starts every export
// as an ordinary headless `pravelin` run.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "common/parse.hpp"
#include "common/process.hpp"
#include "jobs.hpp"
#include "local.hpp"
#include "plan.hpp"
#include "sites.hpp"
#include "slurm.hpp"

namespace fs = std::filesystem;
using namespace pravelin::batch;

namespace {

constexpr const char* kUsage =
    "uso: pravelin-batch <plano.json> [--jobs N]\n"
    "     pravelin-batch <plano.json> --slurm [--partition P] [--shards-per-variant K] "
    "[--dry-run]\n";

fs::path self_dir() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// The first of `candidates` that is an executable file.
std::optional<fs::path> first_program(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) {
      return fs::absolute(candidate).lexically_normal();
    }
  }
  return std::nullopt;
}

// The model service every local export shares, on a free loopback port; gone
// with this program. It prints its address once it listens.
std::optional<pravelin::Child> start_model_service(const fs::path& acervo) {
  pravelin::Command command{{acervo.string(), "--host", "127.0.0.1", "--port", "0"}};
  command.error = pravelin::Stream::null;
  command.death_signal = SIGTERM;
  auto child = pravelin::Child::start(command);
  if (!child) return std::nullopt;
  std::string line;
  char c = 0;
  while (::read(child->output().get(), &c, 1) == 1 && c != '\n') line += c;
  child->output().reset();
  if (!line.starts_with("http")) return std::nullopt;  // stopped with its owner
  ::setenv("PRAVELIN_API_BASE", line.c_str(), 1);
  return std::move(*child);
}

int refuse(const std::string& message) {
  std::printf("erro %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--finish") {
    return finish_slurm(args[1]);
  }
  if (args.empty() || args[0].starts_with("-")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  unsigned parallel = 2;
  SlurmOptions slurm;
  bool use_slurm = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const auto value = [&]() -> std::optional<std::string> {
      return i + 1 < args.size() ? std::optional(args[++i]) : std::nullopt;
    };
    if (args[i] == "--jobs") {
      const auto text = value();
      const auto n = text ? pravelin::parse_unsigned(*text) : std::nullopt;
      if (!n || *n < 1 || *n > 64) return refuse("--jobs precisa ser um número de 1 a 64");
      parallel = static_cast<unsigned>(*n);
    } else if (args[i] == "--slurm") {
      use_slurm = true;
    } else if (args[i] == "--partition") {
      slurm.partition = value();
      if (!slurm.partition || slurm.partition->empty() ||
          slurm.partition->find_first_of(" \t\n'\"\\$`;") != std::string::npos) {
        return refuse("--partition precisa de um nome de partição");
      }
    } else if (args[i] == "--shards-per-variant") {
      const auto text = value();
      const auto n = text ? pravelin::parse_unsigned(*text) : std::nullopt;
      if (!n || *n < 1 || *n > 64)
        return refuse("--shards-per-variant precisa ser um número de 1 a 64");
      slurm.shards = static_cast<unsigned>(*n);
    } else if (args[i] == "--dry-run") {
      slurm.dry_run = true;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!use_slurm && (slurm.partition || slurm.shards != 1 || slurm.dry_run)) {
    return refuse("--partition, --shards-per-variant e --dry-run valem só com --slurm");
  }

  const fs::path here = self_dir();
  const char* catalog_env = std::getenv("PRAVELIN_CATALOG");
  auto catalog_text =
      pravelin::read_file(catalog_env ? fs::path(catalog_env) : here / "catalog.json");
  if (!catalog_text) return refuse("catálogo de aparelhos não encontrado: " + catalog_text.error());
  auto catalog = Catalog::parse(*catalog_text);
  if (!catalog) return refuse(catalog.error());

  auto plan = load_plan(args[0], *catalog);
  if (!plan) return refuse("o plano tem problemas:\n" + plan.error());
  if (auto writable = check_writable(plan->folder); !writable) return refuse(writable.error());
  auto jobs = make_jobs(*plan, *catalog);
  if (!jobs) return refuse(jobs.error());

  const char* bin_env = std::getenv("PRAVELIN_BIN");
  const auto pravelin = first_program(
      {bin_env ? fs::path(bin_env) : fs::path(), here / "pravelin", here / "../../shell/pravelin"});
  if (!pravelin) return refuse("programa pravelin não encontrado (defina PRAVELIN_BIN)");
  const char* display = std::getenv("DISPLAY");
  const bool under_xvfb = display == nullptr || *display == '\0';

  // Sites are recorded here, before anything renders; on Slurm that is the
  // submitting step, and the recordings reach the nodes inside the derived
  // projects on the shared file system.
  if (const auto sites = sites_to_record(*jobs); !sites.empty() && slurm.dry_run) {
    std::printf("# %zu site(s) seriam gravados antes do envio:\n", sites.size());
    for (const auto& site : sites) std::printf("#   %s\n", site.text().c_str());
  } else if (!sites.empty()) {
    std::printf("gravando %zu site(s)\n", sites.size());
    std::fflush(stdout);
    const char* reel_env = std::getenv("PRAVELIN_PAGEREEL");
    const auto pagereel = first_program({reel_env ? fs::path(reel_env) : fs::path(),
                                         here / "pagereel", here / "../../pagereel/pagereel"});
    Recordings recordings;
    if (pagereel) {
      RecorderOptions options;
      options.pagereel = *pagereel;
      options.under_xvfb = under_xvfb;
      options.parallel = parallel;
      recordings = record_sites(sites, options);
    } else {
      for (const auto& site : sites) {
        recordings.emplace(site, pravelin::fail("gravador de sites (pagereel) não encontrado "
                                                "(defina PRAVELIN_PAGEREEL)"));
      }
    }
    attach_recordings(*jobs, recordings);
  }
  if (!slurm.dry_run) {
    if (auto written = write_projects(*jobs); !written) return refuse(written.error());
  }

  if (use_slurm) {
    slurm.pravelin = *pravelin;
    slurm.batch = here / "pravelin-batch";
    return run_slurm(*jobs, *plan, slurm);
  }

  std::optional<pravelin::Child> service;
  if (std::getenv("PRAVELIN_API_BASE") == nullptr) {
    if (const auto acervo = first_program({here / "acervo", here / "../../acervo/acervo"})) {
      service = start_model_service(*acervo);
    }
  }
  LocalOptions options;
  options.pravelin = *pravelin;
  options.parallel = parallel;
  options.under_xvfb = under_xvfb;
  options.summary = plan->folder / "resumo.jsonl";
  const int status = run_local(*jobs, options);
  if (service) service->stop(std::chrono::seconds(2));
  return status;
}
