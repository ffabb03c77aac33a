/*
 * Turns a batch into two Slurm jobs and, later, their results into finished outputs. slurm_files
 * builds the task table, both scripts and the work file in memory; run_slurm writes and submits
 * them, or just prints the scripts and the table. On the cluster an array task reads one table
 * line and leaves a part and a result file, and the join job then starts finish_slurm in another
 * process. The two halves share no memory, so the keys and paths that slurm_files writes must
 * match those that finish_slurm reads.
 */
#include "slurm.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/files.hpp"
#include "common/process.hpp"
#include "derive.hpp"
#include "join/join.hpp"

namespace pravelin::batch {

namespace fs = std::filesystem;

// Nothing is special to the shell inside single quotes except the quote itself, so each one closes
// the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {

// Consecutive ranges of [0, count), sizes differing by at most one.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_of(std::uint64_t count,
                                                               unsigned shards) {
  // Never more ranges than frames, so no range is empty when there are frames to share; 0 shards
  // counts as 1.
  const std::uint64_t n = std::max<std::uint64_t>(1, std::min<std::uint64_t>(shards, count));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  std::uint64_t first = 0;
  for (std::uint64_t k = 0; k < n; ++k) {
    // The remainder goes to the first ranges, one frame each. 3 frames in 2 shards: 3 / 2 is 1 and
    // 1 is left over, so the sizes are 2 and 1 and the inclusive ranges 0-1 and 2-2.
    const std::uint64_t size = count / n + (k < count % n ? 1 : 0);
    out.emplace_back(first, first + size - 1);
    first += size;
  }
  return out;
}

// A tab would shift the columns that the render script reads, and a line break would shift the
// line that belongs to each later task.
bool tsv_safe(const std::string& text) {
  return text.find('\t') == std::string::npos && text.find('\n') == std::string::npos;
}

// Runs a program; its standard output, or the failure with its standard error.
// Both are read together: a program may fill either pipe before it ends.
Result<std::string> capture(const std::vector<std::string>& args, const fs::path& cwd) {
  Command command{args};
  command.folder = cwd;
  auto finished = run(command);
  if (!finished) {
    // errno tells a program that is not installed from other failures to start, so no call may
    // come between run and this test.
    if (errno == ENOENT) {
      return fail(args[0] +
                  " não encontrado: instale o Slurm (slurm-client) ou rode o lote sem --slurm");
    }
    return finished.failure();
  }
  if (!finished->succeeded()) {
    std::string text = std::move(finished->err);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // The program's own words are preferred; the exit status is shown only when it wrote nothing
    // to standard error.
    return fail(args[0] +
                " recusou o trabalho: " + (text.empty() ? status_text(finished->status) : text));
  }
  return std::move(finished->out);
}

// The job id `sbatch --parsable` printed ("<id>" or "<id>;<cluster>").
Result<std::string> job_id(const std::string& printed) {
  // "41;main" gives "41". Empty output, or text such as "Submitted batch job", is refused below,
  // because the id goes into the join's dependency.
  const std::string id = printed.substr(0, printed.find_first_of(";\n"));
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    std::string shown = printed.substr(0, 200);
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return fail("sbatch não informou o número do trabalho (escreveu \"" + shown + "\")");
  }
  return id;
}

}  // namespace

// Pure preparation: nothing is written to disk here, which lets run_slurm show a dry run from the
// same result. Each job gets an entry in the work file, but only those still to render get lines
// in the task table.
Result<SlurmFiles> slurm_files(const std::vector<Job>& jobs, const Plan& plan,
                               const SlurmOptions& options) {
  const fs::path dir = plan.folder / "slurm";
  SlurmFiles files;
  Json work{{"summary", (plan.folder / "resumo.jsonl").string()},
            {"submitted", static_cast<std::int64_t>(std::time(nullptr))},
            {"variants", Json::array()}};
  for (const auto& job : jobs) {
    // Variants are numbered from 1 for the reader, while `index` counts from 0. The stamp travels
    // along because the join step has no Job to take it from.
    Json variant{{"variant", job.variant.index + 1},
                 {"from", job.variant.where},
                 {"output", job.output.string()},
                 {"stamp", job.stamp},
                 {"stampFile", job.stamp_file.string()},
                 {"fps", job.variant.fps},
                 {"parts", Json::array()}};
    if (up_to_date(job)) {
      variant["upToDate"] = true;
      work["variants"].push_back(variant);
      continue;
    }
    if (!job.failed.empty()) {
      // Its site could not be recorded here: the join step reports it.
      variant["failed"] = job.failed;
      work["variants"].push_back(variant);
      continue;
    }
    // The stem names the folder of this variant's parts. finish_slurm deletes that whole folder
    // after a join, so no two variants may share a stem.
    const std::string stem = fs::path(job.variant.output).stem().string();
    const std::string ext = job.output.extension().string();
    const auto count = frame_count(job.duration, job.variant.fps);
    const auto ranges = ranges_of(count, options.shards);
    for (std::size_t k = 0; k < ranges.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "parte-%03zu", k);
      const fs::path part = dir / "partes" / stem / (name + ext);
      const fs::path result = dir / "partes" / stem / (std::string(name) + ".resultado");
      const std::string frames =
          std::to_string(ranges[k].first) + "-" + std::to_string(ranges[k].second);
      // The order must match the `read` line of the render script below: project, out, format,
      // height, fps, frames, result.
      const std::vector<std::string> fields = {job.project.string(),
                                               part.string(),
                                               job.variant.format,
                                               std::to_string(job.variant.height),
                                               std::to_string(job.variant.fps),
                                               frames,
                                               result.string()};
      for (const auto& field : fields) {
        if (!tsv_safe(field)) {
          return fail("caminho com tabulação ou quebra de linha não vai para o Slurm: " + field);
        }
        files.tasks += field;
        // Compares addresses, not text, so a field that happens to equal the last one still gets
        // its tab.
        files.tasks += &field == &fields.back() ? "\n" : "\t";
      }
      variant["parts"].push_back(
          Json{{"file", part.string()}, {"result", result.string()}, {"frames", frames}});
      // Counts one per table line; the array bounds in the render script depend on it.
      ++files.task_count;
    }
    work["variants"].push_back(variant);
  }
  files.work = work.dump(2) + "\n";

  // sbatch stops looking for #SBATCH lines at the first command, so both scripts place this before
  // theirs.
  const std::string partition =
      options.partition ? "#SBATCH --partition=" + *options.partition + "\n" : "";
  // Array ids start at 0 and sed counts lines from 1, hence the + 1. Displays are spaced four
  // apart: task 3 searches from 112, and task 2000 from 100 again. The result is written under a
  // temporary name and renamed, so the join step does not find a half-written one under the final
  // name. The closing `exit 0` lets afterok hold even when an export failed.
  files.render =
      "#!/bin/bash\n"
      "# One headless export of a variant, or of one frame range of it, per array task.\n"
      "# Runs in " +
      dir.string() +
      " (the submission folder), which every node must see.\n"
      "#SBATCH --job-name=pravelin-render\n"
      "#SBATCH --array=0-" +
      std::to_string(files.task_count == 0 ? 0 : files.task_count - 1) +
      "\n"
      "#SBATCH --output=logs/render-%a.log\n" +
      partition +
      "set -u\n"
      "IFS=$'\\t' read -r project out format height fps frames result \\\n"
      "  < <(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" tarefas.tsv)\n"
      "mkdir -p \"$(dirname \"$out\")\"\n"
      "# Data and cache folders of its own: tasks side by side on a node must not\n"
      "# download and swap the same model files under each other.\n"
      "folders=$(mktemp -d)\n"
      "trap 'rm -rf \"$folders\"' EXIT\n"
      "export XDG_DATA_HOME=\"$folders/data\" XDG_CACHE_HOME=\"$folders/cache\"\n"
      "# A display search of its own per task: tasks starting together on a node\n"
      "# could otherwise pick the same display, and one would fail.\n"
      "xvfb-run -a -n \"$((100 + SLURM_ARRAY_TASK_ID % 2000 * 4))\" " +
      shell_quote(options.pravelin.string()) +
      " \"$project\" --export \"$out\" --format \"$format\" \\\n"
      "  --height \"$height\" --fps \"$fps\" --frames \"$frames\" < /dev/null > \"$result.tmp\"\n"
      "mv \"$result.tmp\" \"$result\"\n"
      "# A failed export is reported by the join step, which joins the others.\n"
      "exit 0\n";
  files.join =
      "#!/bin/bash\n"
      "# Joins the frame ranges of every variant and writes the summary; submitted with\n"
      "# --dependency=afterok on the render array.\n"
      "#SBATCH --job-name=pravelin-join\n"
      "#SBATCH --output=logs/join.log\n" +
      partition + "exec " + shell_quote(options.batch.string()) + " --finish " +
      shell_quote((dir / "trabalho.json").string()) + "\n";
  return files;
}

// Nothing is submitted until the files are all written, and the render array goes before the join
// because the join's dependency needs its id.
int run_slurm(const std::vector<Job>& jobs, const Plan& plan, const SlurmOptions& options) {
  auto files = slurm_files(jobs, plan, options);
  if (!files) {
    std::printf("erro %s\n", files.error().c_str());
    return 1;
  }
  const fs::path dir = plan.folder / "slurm";
  std::vector<std::string> render_args = {"sbatch", "--parsable", "render.sbatch"};
  if (options.dry_run) {
    std::printf("# %s/render.sbatch (cd %s && sbatch --parsable render.sbatch)\n%s\n", dir.c_str(),
                shell_quote(dir.string()).c_str(), files->render.c_str());
    std::printf(
        "# %s/join.sbatch (sbatch --parsable --dependency=afterok:<render job> join.sbatch)\n%s\n",
        dir.c_str(), files->join.c_str());
    std::printf("# %s/tarefas.tsv\n%s", dir.c_str(), files->tasks.c_str());
    return 0;
  }
  std::error_code error;
  // Slurm does not create the folder of an --output path, so logs/ has to exist before the jobs
  // start.
  fs::create_directories(dir / "logs", error);
  fs::create_directories(dir / "partes", error);
  // The first entry fixes the pair type that the other braces convert to.
  for (const auto& [name, text] : {std::pair{"tarefas.tsv", &files->tasks},
                                   {"render.sbatch", &files->render},
                                   {"join.sbatch", &files->join},
                                   {"trabalho.json", &files->work}}) {
    if (auto status = write_file_atomic(dir / name, *text); !status) {
      std::printf("erro %s\n", status.error().c_str());
      return 1;
    }
  }
  std::string render_id;
  // With no task left there is no array to submit; the join then runs without a dependency and
  // still writes the summary.
  if (files->task_count > 0) {
    auto submitted = capture(render_args, dir);
    auto id = submitted ? job_id(*submitted) : submitted.failure();
    if (!id) {
      // Without its id the join cannot wait for the array.
      std::printf("erro %s\n", id.error().c_str());
      return 1;
    }
    render_id = *id;
  }
  std::vector<std::string> join_args = {"sbatch", "--parsable"};
  if (!render_id.empty()) join_args.push_back("--dependency=afterok:" + render_id);
  join_args.push_back("join.sbatch");
  auto joined = capture(join_args, dir);
  auto join_id = joined ? job_id(*joined) : joined.failure();
  if (!join_id) {
    // Without a join the exports would run for nothing, so the array is cancelled.
    if (!render_id.empty()) {
      (void)capture({"scancel", render_id}, dir);  // best effort: the message says what failed
    }
    std::printf("erro %s\n", join_id.error().c_str());
    return 1;
  }
  std::printf(
      "ok enviado ao Slurm: %zu tarefas no trabalho %s, junção no trabalho %s; resumo em %s\n",
      files->task_count, render_id.empty() ? "-" : render_id.c_str(), join_id->c_str(),
      (plan.folder / "resumo.jsonl").c_str());
  return 0;
}

int finish_slurm(const fs::path& work_file) {
  auto text = read_file(work_file);
  // Parsing without exceptions gives a discarded value on bad text, and an unreadable file gives
  // null; neither is an object, so one test covers both.
  const auto work = text ? Json::parse(*text, nullptr, false) : Json();
  if (!work.is_object() || !work.contains("variants")) {
    std::printf("erro trabalho ilegível: %s\n", work_file.c_str());
    return 1;
  }
  // Measured from submission, so it includes time in the queue and is the same for each variant
  // joined in this run.
  const double since =
      static_cast<double>(std::time(nullptr) - work.value("submitted", std::int64_t{0}));
  std::string summary;
  std::vector<std::string> failed;
  // Each variant adds one summary line whatever its outcome, and a failure does not stop the ones
  // after it.
  for (const auto& variant : work["variants"]) {
    const std::string output = variant.value("output", "");
    Json line{{"variant", variant.value("variant", 0)},
              {"from", variant.value("from", "")},
              {"output", output}};
    std::string message;
    if (variant.value("upToDate", false)) {
      line["status"] = "em dia";
      line["seconds"] = 0;
    } else if (variant.contains("failed")) {
      message = variant.value("failed", "");
      line["status"] = "falhou";
      line["seconds"] = 0;
      line["message"] = message;
      failed.push_back(output);
      failed.back().append(": ").append(message);
    } else {
      std::vector<fs::path> parts;
      for (const auto& part : variant["parts"]) {
        auto result = read_file(part.value("result", ""));
        std::string got = result ? *result : std::string();
        while (!got.empty() && got.back() == '\n') got.pop_back();
        // Only the last line counts as the verdict, so earlier output from the export is ignored.
        // The trailing line breaks had to go first, or the last line would be empty.
        got = got.substr(got.rfind('\n') == std::string::npos ? 0 : got.rfind('\n') + 1);
        if (!got.starts_with("ok ")) {
          message = "quadros " + part.value("frames", "") + ": " +
                    (got.starts_with("erro ") ? got.substr(5) : "a tarefa não terminou");
          // One bad part is enough: the variant is not joined, and the message names the first
          // range that failed.
          break;
        }
        parts.emplace_back(part.value("file", ""));
      }
      if (message.empty()) {
        // The stamp is written only after the join succeeds, so a failed join leaves no new stamp
        // to mark the output as done.
        if (auto status = join::join_parts(parts, output, variant.value("fps", 60)); !status) {
          message = status.error();
        } else if (auto stamped = write_file_atomic(variant.value("stampFile", ""),
                                                    variant.value("stamp", "") + "\n");
                   !stamped) {
          message = stamped.error();
        }
      }
      line["status"] = message.empty() ? "ok" : "falhou";
      line["seconds"] = since;
      if (!message.empty()) {
        line["message"] = message;
        failed.push_back(output);
        failed.back().append(": ").append(message);
      } else if (!parts.empty()) {
        std::error_code ignored;
        // The parts are deleted only once output and stamp are both in place; after a failure they
        // stay on disk.
        fs::remove_all(parts.front().parent_path(), ignored);
      }
    }
    // Bytes that are not valid UTF-8, possible in a message or path, are replaced; by default dump
    // would throw on them and the summary would be lost.
    summary += line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  }
  if (auto written = write_file_atomic(work.value("summary", ""), summary); !written) {
    std::printf("erro %s\n", written.error().c_str());
    return 1;
  }
  // The summary is already written here, so the exit status 1 reports the failures without hiding
  // the variants that worked.
  if (!failed.empty()) {
    std::printf("erro %zu variações falharam:\n", failed.size());
    for (const auto& f : failed) std::printf("  %s\n", f.c_str());
    return 1;
  }
  std::printf("ok %zu variações\n", work["variants"].size());
  return 0;
}

}  // namespace pravelin::batch
