// Batch plans: what is refused with which message (every problem with its JSON
// path), how a matrix expands, file-name templates, resume stamps, sites on
// screens (addresses, one recording per address and screen, stamps), and the
// Slurm task table.
#include "plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/testing/temp_dir.hpp"
#include "jobs.hpp"
#include "sites.hpp"
#include "slurm.hpp"

namespace fs = std::filesystem;
using namespace pravelin::batch;

namespace {

// Two phones chosen to tell lookups apart: both have a "Preto" but with different values, "Prata"
// exists only on phone-a and "Azul" only on phone-b. The fractional scale of phone-b makes its
// pixel size need rounding.
Catalog test_catalog() {
  Catalog catalog;
  catalog.models["phone-a"] = {{"Preto", "#111111"}, {"Prata", "#CCCCCC"}};
  catalog.models["phone-b"] = {{"Azul", "#2244AA"}, {"Preto", "#101010"}};
  catalog.screens["phone-a"] = {393, 852, 3, 59};
  catalog.screens["phone-b"] = {412, 915, 2.625, 0};
  catalog.formats["16:9"] = {1920, 1080};
  catalog.formats["9:16"] = {1080, 1920};
  return catalog;
}

// A temporary folder with a base project of two devices, phone-a as device 0 and phone-b as device
// 1. `dir` is a member, so it exists before the constructor body writes into it and lasts as long
// as the fixture.
struct Fixture {
  pravelin::testing::TempDir dir;
  Fixture() {
    // The colour is in lower case while the catalogue has "#CCCCCC"; the tests expect it to be
    // found as "Prata" all the same. The unnamed stream closes at the end of the statement, so the
    // file is complete before a plan reads it.
    std::ofstream(dir.path() / "base.pravelin")
        << R"({"format":"pravelin","version":4,"project":{"duration":2,"devices":[)"
        << R"({"modelId":"phone-a","color":"#cccccc","media":{"type":"none"}},)"
        << R"({"modelId":"phone-b","color":"#2244AA","media":{"type":"none"}}]}})";
    std::ofstream(dir.path() / "tela.png") << "not really a picture";
  }
  // plano.json is never written: only its path is passed, and the expected messages and folders
  // show that relative names are resolved beside it. Json::parse throws on malformed text, so the
  // plans here must at least be valid JSON.
  pravelin::Result<Plan> parse(const std::string& text) const {
    return parse_plan(Json::parse(text), dir.path() / "plano.json", test_catalog());
  }
};

}  // namespace

// Each case compares the whole message. Where a plan has several problems, this also pins their
// order and the line break between them.
TEST(Plan, RefusesBadPlansNamingEveryProblem) {
  Fixture f;
  // The start of an otherwise valid plan, without its opening brace and with a trailing comma. A
  // case that gives "output" again replaces this one, since the parser keeps the later key; that
  // is why the case with format "gif" is also told that the name is missing.
  const std::string head =
      R"("project":"base.pravelin","output":{"name":"{model}-{color}.mp4","format":"mp4"},)";
  // Some clashes are indirect: "Preto" and "#111111" are the same colour on phone-a, so both
  // variants would be named phone-a-Preto.mp4.
  const struct {
    std::string plan;
    std::string message;
  } cases[] = {
      {R"([1, 2])", "$: o plano precisa ser um objeto JSON"},
      {R"({"project":"nada.pravelin","output":{"name":"x.mov"},"variants":[{}]})",
       "$.project: projeto não encontrado: " + (f.dir.path() / "nada.pravelin").string()},
      {"{" + head + R"("variants":[{"modelId":"phone-z"}]})",
       "$.variants[0].modelId: modelo de aparelho desconhecido: \"phone-z\""},
      {"{" + head + R"("variants":[{"modelId":"phone-b","color":"Prata"}]})",
       "$.variants[0].color: cor desconhecida para phone-b: \"Prata\" (use Azul, Preto)"},
      {"{" + head + R"("variants":[{"screen":"falta.png"}]})",
       "$.variants[0].screen: imagem não encontrada: " + (f.dir.path() / "falta.png").string()},
      {"{" + head + R"("variants":[{"color":"Preto"},{"color":"#111111"}]})",
       "$.output.name: duas variações gravariam o mesmo arquivo \"phone-a-Preto.mp4\": "
       "$.variants[0] e $.variants[1]"},
      // Outputs sharing a stem would share their derived project, stamp and log.
      {R"({"project":"base.pravelin","output":{"name":"x.{ext}"},)"
       R"("matrix":{"f":[{"format":"prores"},{"format":"mp4","modelId":"phone-b"}]}})",
       "$.output.name: \"x.mov\" e \"x.mp4\" dividiriam o projeto derivado projetos/x.pravelin: "
       "$.matrix.f[0] e $.matrix.f[1] (ponha {format} no nome)"},
      {R"({"project":"base.pravelin","output":{"name":"{modelo}.mov"},"variants":[{}]})",
       "$.output.name: variável desconhecida no modelo de nome: {modelo}"},
      {R"({"project":"base.pravelin","output":{"name":"../{model}.mov"},"variants":[{}]})",
       "$.variants[0]: o nome da saída precisa ser um arquivo dentro da pasta, sem \"/\" nem ponto "
       "no início: \"../phone-a.mov\""},
      {R"({"project":"base.pravelin","output":{"name":"{model}.mp4"},"variants":[{}]})",
       "$.variants[0]: o nome \"phone-a.mp4\" precisa terminar em .mov para o formato prores"},
      {"{" + head + R"("variants":[{}],"matrix":{"a":[{}]}})",
       "$: o plano precisa de \"variants\" (uma lista) ou \"matrix\" (eixos combinados), e só um "
       "deles"},
      {"{" + head + R"("variants":[{"colour":"Preto","device":2}]})",
       "$.variants[0].colour: campo desconhecido\n"
       "$.variants[0].device: o projeto não tem o aparelho 2 (tem 2, contados de 0)"},
      {"{" + head + R"("matrix":{"lang":[]},"output":{"height":0,"fps":"30","format":"gif"}})",
       "$.output.format: formato desconhecido \"gif\" (prores, mp4, webm-alpha, png-sequence)\n"
       "$.output.height: altura precisa ser um número inteiro de 16 a 4320\n"
       "$.output.fps: fps precisa ser um número inteiro de 1 a 120\n"
       "$.output.name: falta o modelo de nome, por exemplo {model}-{color}-{lang}.mov\n"
       "$.matrix.lang: cada eixo precisa ser uma lista não vazia"},
      {"{" + head + R"("variants":[{"site":"file:///etc/passwd"},{"site":"--load=x"}]})",
       "$.variants[0].site: endereço de site inválido \"file:///etc/passwd\": o endereço precisa "
       "começar com http:// ou https://\n"
       "$.variants[1].site: endereço de site inválido \"--load=x\": o endereço precisa começar com "
       "http:// ou https://"},
      {"{" + head + R"("variants":[{"site":"https://a.com","screen":"tela.png"}]})",
       "$.variants[0].site: a tela de um aparelho mostra uma imagem (\"screen\") ou um site "
       "(\"site\"), não os dois"},
      // The same device given a picture by one axis and a site by another.
      {R"({"project":"base.pravelin","output":{"name":"{index}.mov"},)"
       R"("matrix":{"a":[{"screen":"tela.png"}],"b":[{"site":"https://a.com","device":1},)"
       R"({"site":"https://a.com"}]}})",
       "$.matrix.a[0] + $.matrix.b[1]: aparelho 0: a tela de um aparelho mostra uma imagem "
       "(\"screen\") ou um site (\"site\"), não os dois"},
  };
  for (const auto& c : cases) {
    const auto plan = f.parse(c.plan);
    // Stops here if a plan is accepted, because there would be no error to read on the next line.
    ASSERT_FALSE(plan) << c.plan;
    EXPECT_EQ(plan.error(), c.message) << c.plan;
  }
}

// Three axes of two entries give 2 x 2 x 2 = 8 variants, with the last axis changing fastest.
TEST(Plan, MatrixExpandsEveryCombinationInAxisOrder) {
  Fixture f;
  const auto plan = f.parse(R"({
    "project": "base.pravelin",
    "output": {"folder": "saida", "name": "{model}-{color}-{lang}.mov", "height": 240, "fps": 12},
    "duration": 1,
    "matrix": {
      "model": [{"modelId": "phone-a"}, {"modelId": "phone-b", "format": "mp4", "name": "{index}-{lang}.mp4"}],
      "color": [{"color": "Preto"}, {}],
      "lang": [{"lang": "pt"}, {"lang": "en", "device": 1, "color": "Preto"}]
    }
  })");
  ASSERT_TRUE(plan) << plan.error();
  // An assertion rather than an expectation, since the lines below index up to element 6.
  ASSERT_EQ(plan->variants.size(), 8U);
  std::vector<std::string> names;
  for (const auto& v : plan->variants) names.push_back(v.output);
  // The first model uses the plan's template, while the second brings its own, with {index}
  // counting from 1 over the whole plan: its four variants are 5 to 8.
  EXPECT_EQ(names, (std::vector<std::string>{"phone-a-Preto-pt.mov", "phone-a-Preto-en.mov",
                                             "phone-a-Prata-pt.mov", "phone-a-Prata-en.mov",
                                             "5-pt.mp4", "6-en.mp4", "7-pt.mp4", "8-en.mp4"}));
  EXPECT_EQ(plan->folder, f.dir.path() / "saida");
  // Index 5 is 1 x 4 + 0 x 2 + 1: the second model, the first colour and the second language.
  const auto& v = plan->variants[5];  // phone-b, Preto, en (device 1 in Preto too)
  EXPECT_EQ(v.where, "$.matrix.model[1] + $.matrix.color[0] + $.matrix.lang[1]");
  EXPECT_EQ(v.format, "mp4");
  EXPECT_EQ(v.height, 240U);
  EXPECT_EQ(v.fps, 12U);
  // The plan's duration of 1 replaces the 2 seconds of the base project.
  EXPECT_EQ(v.duration, 1.0);
  ASSERT_EQ(v.devices.size(), 2U);
  EXPECT_EQ(v.devices[0].model_id, "phone-b");
  EXPECT_EQ(v.devices[0].color_hex, "#101010");  // "Preto" of phone-b, not of phone-a
  // The language entry names device 1, so its colour goes there, while the colour axis names no
  // device and applies to device 0.
  EXPECT_EQ(v.devices[1].color_hex, "#101010");
  // A model without the device's colour starts in its first one; one with it keeps it.
  EXPECT_EQ(plan->variants[6].devices[0].color_hex, "#2244AA");
  // The empty colour entry leaves the base project's colour, reported in the catalogue's spelling.
  EXPECT_EQ(plan->variants[2].devices[0].color_hex, "#CCCCCC");
}

TEST(Plan, TemplatesFillKnownNamesOnly) {
  const std::map<std::string, std::string> vars = {{"model", "m"}, {"lang", "pt-BR"}};
  EXPECT_EQ(*fill_template("{model}_{lang}.mov", vars), "m_pt-BR.mov");
  EXPECT_EQ(*fill_template("fixo.mov", vars), "fixo.mov");
  // A brace that is never closed is an error, not literal text; so is a name missing from the map,
  // on the next line.
  EXPECT_FALSE(fill_template("{model.mov", vars));
  EXPECT_FALSE(fill_template("{cor}.mov", vars));
}

TEST(Jobs, AFinishedOutputIsSkippedUntilItsInputsChange) {
  Fixture f;
  const std::string text = R"({"project":"base.pravelin","output":{"name":"{color}.mov"},)"
                           R"("duration":DUR,"variants":[{"color":"Preto"},{"color":"Prata"}]})";
  // Plans again from the start in the same folder, so what is on disk is the only thing that
  // carries over from one call to the next.
  const auto jobs_for = [&](const char* duration) {
    std::string plan_text = text;
    plan_text.replace(plan_text.find("DUR"), 3, duration);
    auto plan = f.parse(plan_text);
    EXPECT_TRUE(plan) << plan.error();
    auto jobs = make_jobs(*plan, test_catalog());
    EXPECT_TRUE(jobs) << jobs.error();
    return *jobs;
  };
  auto jobs = jobs_for("1");
  ASSERT_TRUE(check_writable(f.dir.path()));
  ASSERT_TRUE(write_projects(jobs));
  // The derived text is checked for both kinds of change, the plan's duration here and the colour
  // of one variant below.
  EXPECT_NE(derived_text(jobs[0])->find("\"duration\": 1"), std::string::npos);
  EXPECT_NE(derived_text(jobs[1])->find("\"color\": \"#CCCCCC\""), std::string::npos);
  EXPECT_FALSE(up_to_date(jobs[0]));  // never rendered
  // From here each step changes one thing. An output alone is not enough, and neither, at the end,
  // is a stamp whose output was removed: both must be present and the stamp must match.
  std::ofstream(jobs[0].output) << "movie";
  EXPECT_FALSE(up_to_date(jobs[0]));  // a file of unknown origin is not taken as done
  ASSERT_TRUE(mark_done(jobs[0]));
  EXPECT_TRUE(up_to_date(jobs[0]));
  EXPECT_FALSE(up_to_date(jobs[1]));
  EXPECT_TRUE(up_to_date(jobs_for("1")[0]));   // the same plan again
  // Same output path as before, but the new duration gives another stamp than the one on disk.
  EXPECT_FALSE(up_to_date(jobs_for("2")[0]));  // the duration changed
  fs::remove(jobs[0].output);
  EXPECT_FALSE(up_to_date(jobs[0]));  // the output went away
}

TEST(Slurm, TasksCoverEveryFrameRangeOfEveryVariant) {
  Fixture f;
  auto plan = f.parse(R"({"project":"base.pravelin","output":{"name":"{color}.mov","fps":12},)"
                      R"("duration":0.25,"variants":[{"color":"Preto"},{"color":"Prata"}]})");
  ASSERT_TRUE(plan) << plan.error();
  auto jobs = make_jobs(*plan, test_catalog());
  ASSERT_TRUE(jobs);
  SlurmOptions options;
  // The space in the path makes the test fail if the script does not quote the program.
  options.pravelin = "/opt/p r/pravelin";
  options.batch = "/opt/pravelin-batch";
  // Two shards for three frames, so that the ranges come out uneven.
  options.shards = 2;
  options.partition = "render";
  const auto files = slurm_files(*jobs, *plan, options);
  ASSERT_TRUE(files) << files.error();
  // 0.25 s at 12 fps is 3 frames: ranges 0-1 and 2-2 for each variant.
  EXPECT_EQ(files->task_count, 4U);
  // Part numbers start at 0, so parte-001 is the second range and holds the single frame 2-2.
  const std::string part = (plan->folder / "slurm" / "partes" / "Preto" / "parte-001").string();
  // A whole table line from the second column on. It fixes the order of the columns, and the 1080
  // shows the height used when the plan gives none.
  EXPECT_NE(
      files->tasks.find("\t" + part + ".mov\tprores\t1080\t12\t2-2\t" + part + ".resultado\n"),
      std::string::npos)
      << files->tasks;
  // Four tasks give the ids 0 to 3, with the upper bound included.
  EXPECT_NE(files->render.find("#SBATCH --array=0-3\n"), std::string::npos);
  EXPECT_NE(files->render.find("#SBATCH --partition=render\n"), std::string::npos);
  // Tasks starting together on a node search for a display each from a number of their own.
  EXPECT_NE(files->render.find("xvfb-run -a -n \"$((100 + SLURM_ARRAY_TASK_ID % 2000 * 4))\" "
                               "'/opt/p r/pravelin' \"$project\""),
            std::string::npos)
      << files->render;
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
}

// Runs the real submission against a fake `sbatch` placed first in PATH. The exit status and the
// log of calls together show how far it got.
TEST(Slurm, SubmissionReadsBothStreamsAndNeedsTheRenderJobId) {
  const struct {
    const char* sbatch;  // the body of a stand-in for sbatch
    int status;
    // In the first case the stub answers 41 to both calls, and the second call shows that the
    // cluster name after the semicolon was dropped.
    const char* calls;  // the arguments it was called with, one call a line
  } cases[] = {
      {"echo '41;main'", 0,
       "--parsable render.sbatch\n--parsable --dependency=afterok:41 join.sbatch\n"},
      // More than a pipe holds on standard error, then on standard output.
      {"head -c 200000 /dev/zero | tr '\\0' x >&2; exit 1", 1, "--parsable render.sbatch\n"},
      {"head -c 200000 /dev/zero | tr '\\0' x; exit 1", 1, "--parsable render.sbatch\n"},
      // No job id: the join must not be submitted without its dependency.
      {"true", 1, "--parsable render.sbatch\n"},
      {"echo 'Submitted batch job'", 1, "--parsable render.sbatch\n"},
  };
  // A new fixture per case keeps the log of calls from one case out of the next.
  for (const auto& c : cases) {
    Fixture f;
    auto plan = f.parse(R"({"project":"base.pravelin","output":{"name":"{color}.mov"},)"
                        R"("duration":0.25,"variants":[{"color":"Preto"}]})");
    ASSERT_TRUE(plan) << plan.error();
    auto jobs = make_jobs(*plan, test_catalog());
    ASSERT_TRUE(jobs) << jobs.error();
    const fs::path bin = f.dir.path() / "bin";
    fs::create_directories(bin);
    // The call is logged before the case's own body runs, so a stub that fails still leaves its
    // line. Streaming a path writes it in double quotes, which also serves as quoting in the shell
    // script.
    std::ofstream(bin / "sbatch") << "#!/bin/sh\necho \"$@\" >> " << (f.dir.path() / "calls")
                                  << "\n"
                                  << c.sbatch << "\n";
    // Needs the execute bit to be started as a program. The stream above is already closed; Linux
    // refuses to run a file that is still open for writing.
    fs::permissions(bin / "sbatch", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned, and the
    // old value is needed to restore PATH. The old folders stay in the search path, as the stub
    // needs `head` and `tr`.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    SlurmOptions options;
    options.pravelin = "/opt/pravelin";
    options.batch = "/opt/pravelin-batch";
    const int status = run_slurm(*jobs, *plan, options);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(status, c.status) << c.sbatch;
    std::ifstream calls(f.dir.path() / "calls");
    // A missing second line proves that the join was not submitted.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(calls), {}), c.calls) << c.sbatch;
  }
}

// An accepted address comes back with its scheme in lower case and, in these cases, otherwise
// unchanged. Refused are other schemes, a missing host, a port that is not a number, an unclosed
// bracket and white space, as well as text that begins like a command-line option.
TEST(Sites, AddressesAreWebAddressesWithAHost) {
  const struct {
    const char* text;
    const char* url;  // nullptr: refused
  } cases[] = {
      {"https://exemplo.com.br/a?b=1#c", "https://exemplo.com.br/a?b=1#c"},
      {"HTTP://127.0.0.1:8080/pagina", "http://127.0.0.1:8080/pagina"},
      {"http://[::1]:9/", "http://[::1]:9/"},
      {"https://eu@exemplo.com", "https://eu@exemplo.com"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"-o/tmp/x", nullptr},
      {"exemplo.com", nullptr},  // no scheme: the plan says what it means
      {"https://", nullptr},
      {"https://:80/", nullptr},
      {"http://exemplo.com:8x/", nullptr},
      {"http://[::1/", nullptr},
      {"https://exemplo.com/a b", nullptr},
      {"https://exemplo.com/\n--x", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = check_site_address(c.text);
    if (c.url == nullptr) {
      EXPECT_FALSE(url) << c.text;
    } else {
      ASSERT_TRUE(url) << c.text << ": " << url.error();
      EXPECT_EQ(*url, c.url);
    }
  }
}

// A site is recorded once per address and screen, before rendering, and its
// stamp follows the address, not the recording's bytes.
TEST(Sites, OneRecordingPerAddressAndScreenAttachedToEveryVariantThatShowsIt) {
  // One fixture serves the whole test, so stamps and outputs written near the end are seen by the
  // later calls to jobs_for.
  Fixture f;
  // Four variants: two show a.com on device 0 as phone-a, the third shows `second_site` with
  // device 0 changed to phone-b, and the fourth shows b.com on device 1, which is a phone-b
  // already.
  const auto jobs_for = [&](const std::string& second_site) {
    auto plan = f.parse(R"({"project":"base.pravelin","output":{"name":"{index}.mov"},"variants":[)"
                        R"({"site":"https://a.com/"},{"site":"https://a.com/","color":"Preto"},)"
                        R"({"site":")" +
                        second_site +
                        R"(","modelId":"phone-b"},)"
                        R"({"site":"https://b.com/","device":1}]})");
    EXPECT_TRUE(plan) << plan.error();
    auto jobs = make_jobs(*plan, test_catalog());
    EXPECT_TRUE(jobs) << jobs.error();
    return *jobs;
  };
  auto jobs = jobs_for("https://a.com/");
  // Variants 1 and 2 share a.com on phone-a; variant 3 films it at phone-b's size.
  const auto sites = sites_to_record(jobs);
  std::vector<std::string> texts(sites.size());
  std::transform(sites.begin(), sites.end(), texts.begin(), [](const auto& s) { return s.text(); });
  // Four variants need three recordings, sorted by address and then by screen. The indexes 0 to 2
  // used below rely on this order.
  EXPECT_EQ(texts, (std::vector<std::string>{"https://a.com/ 393 852 3 59",
                                             "https://a.com/ 412 915 2.625 0",
                                             "https://b.com/ 412 915 2.625 0"}));
  // The options are filled by position: recorder, virtual display, parallel count and time limit.
  // The virtual display adds nothing to the command line.
  const auto command =
      pravelin::batch::recorder_command({"/p/pagereel", true, 1, {}}, sites[0], "/t/0.mp4");
  EXPECT_EQ(command, (std::vector<std::string>{"/p/pagereel", "https://a.com/", "393", "852", "3",
                                               "59", "/t/0.mp4"}));
  // Before a recording is attached, the derived project carries only the type and the address.
  const auto placeholder = Json::parse(*derived_text(jobs[0]))["project"]["devices"][0];
  EXPECT_EQ(placeholder["media"], (Json{{"type", "site"}, {"url", "https://a.com/"}}));
  EXPECT_EQ(placeholder["siteTime"], 0);
  EXPECT_FALSE(jobs[0].complete);

  // The address is part of the stamp; a recording made again is not.
  EXPECT_EQ(jobs_for("https://a.com/")[2].stamp, jobs[2].stamp);
  EXPECT_NE(jobs_for("https://a.com/outra")[2].stamp, jobs[2].stamp);

  // Filled by hand, so no recorder has to run.
  Recordings recordings;
  // The sizes are what read_recording would compute: 393 x 3 = 1179 and 852 x 3 = 2556 here; 412 x
  // 2.625 = 1081.5 and 915 x 2.625 = 2401.875 give 1082 and 2402 below.
  recordings.emplace(sites[0], Recording{"data:video/mp4;base64,AAAA", 1179, 2556, 4.5});
  recordings.emplace(sites[1], Recording{"data:video/mp4;base64,BBBB", 1082, 2402, 2});
  recordings.emplace(sites[2], pravelin::fail("não foi possível abrir https://b.com/"));
  attach_recordings(jobs, recordings);
  // Looks at the second job, which shares its recording with the first, to show that both receive
  // it.
  const auto media = Json::parse(*derived_text(jobs[1]))["project"]["devices"][0]["media"];
  EXPECT_EQ(media, (Json{{"type", "site"},
                         {"url", "https://a.com/"},
                         {"video", "data:video/mp4;base64,AAAA"},
                         {"width", 1179},
                         {"height", 2556},
                         {"duration", 4.5}}));
  EXPECT_TRUE(jobs[0].complete && jobs[1].complete && jobs[2].complete);
  // The recorder's message keeps its text and gains the address in front.
  EXPECT_EQ(jobs[3].failed, "site https://b.com/: não foi possível abrir https://b.com/");
  EXPECT_FALSE(jobs[3].complete);

  // The failed variant gets no project file and no Slurm task; the join step reports it.
  ASSERT_TRUE(check_writable(f.dir.path()));
  ASSERT_TRUE(write_projects(jobs));
  EXPECT_TRUE(fs::exists(jobs[2].project));
  EXPECT_FALSE(fs::exists(jobs[3].project));
  SlurmOptions options;
  options.pravelin = "/opt/pravelin";
  options.batch = "/opt/pravelin-batch";
  // A separate plan will do, because slurm_files takes only the output folder from it; the
  // variants come from `jobs`.
  auto plan = f.parse(R"({"project":"base.pravelin","output":{"name":"x.mov"},"variants":[{}]})");
  const auto files = slurm_files(jobs, *plan, options);
  ASSERT_TRUE(files) << files.error();
  // One task for each of the three complete jobs, since the default is a single range per variant.
  EXPECT_EQ(files->task_count, 3U);
  // The failed job still has its entry, in its own position, with the reason copied.
  EXPECT_EQ(Json::parse(files->work)["variants"][3]["failed"], jobs[3].failed);

  // A finished variant needs no recording on the next run.
  std::ofstream(jobs[0].output) << "movie";
  ASSERT_TRUE(mark_done(jobs[0]));
  // Still three: the second variant shows the same address on the same screen and is not finished.
  // The jobs are made anew because those above are complete and would be skipped anyway.
  EXPECT_EQ(sites_to_record(jobs_for("https://a.com/")).size(), 3U);
  std::ofstream(jobs[1].output) << "movie";
  ASSERT_TRUE(mark_done(jobs[1]));
  // With both variants that show a.com on phone-a finished, that recording is no longer asked for.
  EXPECT_EQ(sites_to_record(jobs_for("https://a.com/")).size(), 2U);
}
