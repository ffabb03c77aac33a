/*
 * Checks how an export command line becomes a job, how the page fetches that job through the
 * command table, and how the run ends. The parsing and missing-project tests feed plain argument
 * vectors through case tables. The command tests build a Job with novo, register handlers for it
 * on a CommandTable and call them directly, without a page. The run's outcome is observed from
 * outside: stdout is captured for the one report line, and exit_app is replaced by a lambda that
 * records the exit status.
 */
#include "headless/headless.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using pravelin::ExportJob;
using pravelin::Json;

namespace {

// Puts a program path at index 0, as a real argv has, so the arguments under test start at index
// 1.
std::vector<std::string> argv_of(std::initializer_list<const char*> rest) {
  std::vector<std::string> args = {"/usr/bin/pravelin"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// Builds the invocation by hand so that a handler can be called directly. The default is an empty
// object because a default-constructed Json would be null.
pravelin::Invocation call(const char* name, Json args = Json::object()) {
  pravelin::Invocation inv;
  inv.command = name;
  inv.args = std::move(args);
  return inv;
}

}  // namespace

TEST(ParseExportJob, Table) {
  // The limits are pinned from both sides: height 15 and 4321 fall back to 1080 while 16 and 4320
  // are kept, and fps 0 and 121 fall back to 60 while 1 and 120 are kept. A number must parse
  // whole, so "720p" gives 1080, not 720. 4294967296 is 2^32, which would wrap to 0 in 32 bits,
  // and it also gives the default. When a flag is repeated, its first occurrence wins.
  const struct {
    std::vector<std::string> args;
    std::optional<ExportJob> expected;
  } cases[] = {
      {argv_of({"--export", "/tmp/D.mov"}), ExportJob{"/tmp/D.mov", "prores", 1080, 60}},
      {argv_of({"p.pravelin", "--export", "out.mp4", "--format", "h264", "--height", "720", "--fps",
                "24"}),
       ExportJob{"out.mp4", "h264", 720, 24}},
      {argv_of({"--height", "720p", "--fps", "24", "--export", "x"}),
       ExportJob{"x", "prores", 1080, 24}},
      {argv_of({"--export", "x", "--fps", "-5", "--height", "4294967296"}),
       ExportJob{"x", "prores", 1080, 60}},
      {argv_of({"--export", "x", "--fps", "+30", "--height", ""}),
       ExportJob{"x", "prores", 1080, 30}},
      {argv_of({"--export", "x", "--format"}), ExportJob{"x", "prores", 1080, 60}},  // flag is last
      {argv_of({"--export", "first", "--export", "second", "--fps", "1", "--fps", "2"}),
       ExportJob{"first", "prores", 1080, 1}},
      // A value may itself look like a flag; each flag is searched on its own.
      {argv_of({"--format", "--export", "y"}), ExportJob{"y", "--export", 1080, 60}},
      {argv_of({"--export"}), std::nullopt},
      {argv_of({"p.pravelin", "--format", "webm"}), std::nullopt},
      {argv_of({"--EXPORT", "x"}), std::nullopt},  // flags are case-sensitive
      {{}, std::nullopt},
      // Numbers outside their range mean the default, like malformed ones.
      {argv_of({"--export", "x", "--height", "0", "--fps", "0"}),
       ExportJob{"x", "prores", 1080, 60}},
      {argv_of({"--export", "x", "--height", "15", "--fps", "121"}),
       ExportJob{"x", "prores", 1080, 60}},
      {argv_of({"--export", "x", "--height", "4321", "--fps", "1000"}),
       ExportJob{"x", "prores", 1080, 60}},
      {argv_of({"--export", "x", "--height", "16", "--fps", "1"}), ExportJob{"x", "prores", 16, 1}},
      {argv_of({"--export", "x", "--height", "4320", "--fps", "120"}),
       ExportJob{"x", "prores", 4320, 120}},
      {argv_of({"--export", "x", "--height", "500"}), ExportJob{"x", "prores", 500, 60}},
      // A range the page renders alone; a malformed one is refused before (see shards_test).
      {argv_of({"--export", "x", "--frames", "10-19"}),
       ExportJob{"x", "prores", 1080, 60, pravelin::FrameRange{10, 19}}},
  };
  for (const auto& c : cases) {
    // The cases carry no label, so the joined command line identifies the one that failed.
    std::string joined;
    for (const auto& a : c.args) {
      joined += a + " ";
    }
    // Compares optionals, so a job where none is expected fails just as a wrong field does.
    EXPECT_EQ(pravelin::parse_export_job(c.args), c.expected) << joined;
  }
}

TEST(ExportJob, JsonCarriesTheFourFields) {
  const Json j = ExportJob{"/tmp/a b.mov", "prores", 720, 30}.to_json();
  // Compares the whole object: an extra key for the unset frame range would fail, and so would a
  // height sent as the string "720".
  EXPECT_EQ(j, (Json{{"out", "/tmp/a b.mov"}, {"format", "prores"}, {"height", 720}, {"fps", 30}}));
  // A path that is not UTF-8 still makes valid JSON text.
  EXPECT_NO_THROW((void)ExportJob{"/tmp/\xff.mov"}.to_json().dump());
}

TEST(HeadlessJob, RelativeDestinationIsResolvedAgainstTheCurrentFolder) {
  const auto here = std::filesystem::current_path();
  // The test creates no "sub" folder, so "sub/.." has to collapse without that folder existing.
  pravelin::Job job = pravelin::novo({"pravelin", "p.pravelin", "--export", "sub/../out.mp4"});
  const auto taken = job.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->out, (here / "out.mp4").string());
}

TEST(HeadlessJob, MissingProjectIsRefusedBeforeTheRunStarts) {
  const auto dir = std::filesystem::temp_directory_path() / "headless-missing-test";
  // A folder with a project's extension, for the case where the path exists but is not a file.
  // This call also creates dir itself, which the files below need.
  std::filesystem::create_directories(dir / "pasta.pravelin");
  const auto file = (dir / "ok.pravelin").string();
  { std::ofstream(file) << "{}"; }
  const auto missing = (dir / "falta.pravelin").string();
  // This file exists and is a regular file, so only a look at its content can refuse it.
  const auto zeros = (dir / "zeros.pravelin").string();
  { std::ofstream(zeros) << std::string(10000, '\0'); }
  const auto folder = (dir / "pasta.pravelin").string();
  // expected holds the full refusal message; nullopt means that the run may start.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  } cases[] = {
      {argv_of({missing.c_str(), "--export", "/tmp/o.mp4"}),
       "o projeto não abriu: arquivo não encontrado: " + missing},
      {argv_of({folder.c_str(), "--export", "/tmp/o.mp4"}),
       "o projeto não abriu: não é um arquivo: " + folder},
      {argv_of({(dir / "x/y.vesk3d").c_str()}),
       "o projeto não abriu: arquivo não encontrado: " + (dir / "x/y.vesk3d").string()},
      {argv_of({zeros.c_str(), "--export", "/tmp/o.mp4"}),
       "o projeto não abriu: Arquivo inválido: não é um projeto do Pravelin"},
      // One usable project is enough; no project at all is the page's to report.
      {argv_of({missing.c_str(), file.c_str(), "--export", "/tmp/o.mp4"}), std::nullopt},
      {argv_of({"--export", "/tmp/o.mp4"}), std::nullopt},
      {argv_of({"notas.txt", "--export", "/tmp/o.mp4"}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pravelin::missing_project(c.args), c.expected) << c.args[1];
  }
  std::filesystem::remove_all(dir);
}

TEST(HeadlessCommands, JobIsHandedOverOnceAndDoneEndsTheApp) {
  // Mutable arrays, because argv is a char** and string literals are const.
  char a0[] = "pravelin", a1[] = "--export", a2[] = "/tmp/out.mov";
  char* argv[] = {a0, a1, a2};
  pravelin::Job job = pravelin::novo(3, argv);
  pravelin::CommandTable table;
  pravelin::ShellContext ctx;
  std::vector<int> exits;
  // ctx is shared by all the runs in this test, so exits gathers their statuses and is cleared
  // before each check.
  ctx.exit_app = [&](int status) { exits.push_back(status); };
  pravelin::register_headless_commands(table, ctx, job);

  const auto* export_job = table.find("export_job");
  ASSERT_NE(export_job, nullptr);
  EXPECT_EQ(export_job->runs, pravelin::Runs::OnMain);
  const auto job_call = call("export_job");
  EXPECT_EQ(export_job->handler(job_call).json["out"], "/tmp/out.mov");
  // The first call took the job, so a page that asks again gets null instead of a second export.
  EXPECT_TRUE(export_job->handler(job_call).json.is_null());

  const struct {
    Json args;
    std::string line;
    int status;
  } cases[] = {
      {{{"ok", true}, {"message", "/tmp/out.mov"}}, "ok /tmp/out.mov\n", 0},
      {{{"ok", false}, {"message", "a cena não ficou pronta a tempo — x"}},
       "erro a cena não ficou pronta a tempo — x\n",
       1},
  };
  for (const auto& c : cases) {
    // Each run reports once: a page that dies after reporting adds no second line.
    pravelin::Job run = pravelin::novo(3, argv);
    // Binds the handlers to this case's run. The outer table stays bound to job, which has not
    // reported yet and is needed after the loop.
    pravelin::CommandTable run_table;
    pravelin::register_headless_commands(run_table, ctx, run);
    exits.clear();
    testing::internal::CaptureStdout();
    const auto reply = run_table.find("export_done")->handler(call("export_done", c.args));
    pravelin::fail_headless_run(run, ctx, "o processo da página falhou");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    // A failed export is still a well-formed report, so the command itself succeeds even when ok
    // is false.
    EXPECT_FALSE(reply.is_error());
    EXPECT_EQ(exits, std::vector<int>{c.status});
  }
  // A page that dies before reporting ends the run with its own line.
  exits.clear();
  testing::internal::CaptureStdout();
  // The job was handed over earlier but never reported; being taken does not count as being
  // reported, so the failure line still appears.
  pravelin::fail_headless_run(job, ctx, "o processo da página falhou");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "erro o processo da página falhou\n");
  EXPECT_EQ(exits, std::vector<int>{1});

  const auto* done = table.find("export_done");
  ASSERT_NE(done, nullptr);
  // Bad arguments print nothing and do not end the application.
  exits.clear();
  testing::internal::CaptureStdout();
  // ok is a string where a boolean is expected, and message is absent.
  const auto bad = done->handler(call("export_done", {{"ok", "yes"}}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(bad.is_error());
  EXPECT_TRUE(exits.empty());
}

TEST(HeadlessCommands, ReferenceRenderingIsAskedOnlyWithTheSettingAtOne) {
  // An absent key and a false one are different outcomes: nullopt demands that the key is not sent
  // at all, as when the variable is unset.
  const struct {
    const char* value;  // nullptr: unset
    std::optional<bool> reference;
  } cases[] = {{nullptr, std::nullopt}, {"1", true}, {"0", false}, {"yes", false}};
  for (const auto& c : cases) {
    if (c.value) {
      // The last argument makes setenv overwrite the value left by the previous case.
      setenv("PRAVELIN_RENDER_REFERENCE", c.value, 1);
    } else {
      unsetenv("PRAVELIN_RENDER_REFERENCE");
    }
    char a0[] = "pravelin", a1[] = "--export", a2[] = "/tmp/out.mov";
    char* argv[] = {a0, a1, a2};
    pravelin::Job job = pravelin::novo(3, argv);
    pravelin::CommandTable table;
    pravelin::ShellContext ctx;
    pravelin::register_headless_commands(table, ctx, job);
    const Json sent = table.find("export_job")->handler(call("export_job")).json;
    const std::string label = c.value ? c.value : "unset";
    if (c.reference) {
      // The fallback is the opposite of the expected value, so a missing key fails too: with false
      // expected, an absent key reads as true.
      EXPECT_EQ(sent.value("renderReference", !*c.reference), *c.reference) << label;
    } else {
      EXPECT_FALSE(sent.contains("renderReference")) << label;
    }
  }
  // The environment belongs to the whole process, so a leftover value would reach the tests that
  // run after this one.
  unsetenv("PRAVELIN_RENDER_REFERENCE");
}
