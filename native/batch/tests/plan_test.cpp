// Batch plans: what is refused with which message (every problem with its JSON
// path), how a matrix expands, file-name templates, resume stamps, and the
// Slurm task table.
#include "plan.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "common/testing/temp_dir.hpp"
#include "jobs.hpp"
#include "slurm.hpp"

namespace fs = std::filesystem;
using namespace pravelin::batch;

namespace {

Catalog test_catalog() {
  Catalog catalog;
  catalog.models["phone-a"] = {{"Preto", "#111111"}, {"Prata", "#CCCCCC"}};
  catalog.models["phone-b"] = {{"Azul", "#2244AA"}, {"Preto", "#101010"}};
  catalog.formats["16:9"] = {1920, 1080};
  catalog.formats["9:16"] = {1080, 1920};
  return catalog;
}

struct Fixture {
  pravelin::testing::TempDir dir;
  Fixture() {
    std::ofstream(dir.path() / "base.pravelin")
        << R"({"format":"pravelin","version":4,"project":{"duration":2,"devices":[)"
        << R"({"modelId":"phone-a","color":"#cccccc","media":{"type":"none"}},)"
        << R"({"modelId":"phone-b","color":"#2244AA","media":{"type":"none"}}]}})";
    std::ofstream(dir.path() / "tela.png") << "not really a picture";
  }
  pravelin::Result<Plan> parse(const std::string& text) const {
    return parse_plan(Json::parse(text), dir.path() / "plano.json", test_catalog());
  }
};

}  // namespace

TEST(Plan, RefusesBadPlansNamingEveryProblem) {
  Fixture f;
  const std::string head =
      R"("project":"base.pravelin","output":{"name":"{model}-{color}.mp4","format":"mp4"},)";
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
  };
  for (const auto& c : cases) {
    const auto plan = f.parse(c.plan);
    ASSERT_FALSE(plan) << c.plan;
    EXPECT_EQ(plan.error(), c.message) << c.plan;
  }
}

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
  ASSERT_EQ(plan->variants.size(), 8U);
  std::vector<std::string> names;
  for (const auto& v : plan->variants) names.push_back(v.output);
  EXPECT_EQ(names, (std::vector<std::string>{"phone-a-Preto-pt.mov", "phone-a-Preto-en.mov",
                                             "phone-a-Prata-pt.mov", "phone-a-Prata-en.mov",
                                             "5-pt.mp4", "6-en.mp4", "7-pt.mp4", "8-en.mp4"}));
  EXPECT_EQ(plan->folder, f.dir.path() / "saida");
  const auto& v = plan->variants[5];  // phone-b, Preto, en (device 1 in Preto too)
  EXPECT_EQ(v.where, "$.matrix.model[1] + $.matrix.color[0] + $.matrix.lang[1]");
  EXPECT_EQ(v.format, "mp4");
  EXPECT_EQ(v.height, 240U);
  EXPECT_EQ(v.fps, 12U);
  EXPECT_EQ(v.duration, 1.0);
  ASSERT_EQ(v.devices.size(), 2U);
  EXPECT_EQ(v.devices[0].model_id, "phone-b");
  EXPECT_EQ(v.devices[0].color_hex, "#101010");  // "Preto" of phone-b, not of phone-a
  EXPECT_EQ(v.devices[1].color_hex, "#101010");
  // A model without the device's colour starts in its first one; one with it keeps it.
  EXPECT_EQ(plan->variants[6].devices[0].color_hex, "#2244AA");
  EXPECT_EQ(plan->variants[2].devices[0].color_hex, "#CCCCCC");
}

TEST(Plan, TemplatesFillKnownNamesOnly) {
  const std::map<std::string, std::string> vars = {{"model", "m"}, {"lang", "pt-BR"}};
  EXPECT_EQ(*fill_template("{model}_{lang}.mov", vars), "m_pt-BR.mov");
  EXPECT_EQ(*fill_template("fixo.mov", vars), "fixo.mov");
  EXPECT_FALSE(fill_template("{model.mov", vars));
  EXPECT_FALSE(fill_template("{cor}.mov", vars));
}

TEST(Jobs, AFinishedOutputIsSkippedUntilItsInputsChange) {
  Fixture f;
  const std::string text = R"({"project":"base.pravelin","output":{"name":"{color}.mov"},)"
                           R"("duration":DUR,"variants":[{"color":"Preto"},{"color":"Prata"}]})";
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
  EXPECT_NE(jobs[0].derived.find("\"duration\": 1"), std::string::npos);
  EXPECT_NE(jobs[1].derived.find("\"color\": \"#CCCCCC\""), std::string::npos);
  EXPECT_FALSE(up_to_date(jobs[0]));  // never rendered
  std::ofstream(jobs[0].output) << "movie";
  EXPECT_FALSE(up_to_date(jobs[0]));  // a file of unknown origin is not taken as done
  ASSERT_TRUE(mark_done(jobs[0]));
  EXPECT_TRUE(up_to_date(jobs[0]));
  EXPECT_FALSE(up_to_date(jobs[1]));
  EXPECT_TRUE(up_to_date(jobs_for("1")[0]));   // the same plan again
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
  options.pravelin = "/opt/p r/pravelin";
  options.batch = "/opt/pravelin-batch";
  options.shards = 2;
  options.partition = "render";
  const auto files = slurm_files(*jobs, *plan, options);
  ASSERT_TRUE(files) << files.error();
  // 0.25 s at 12 fps is 3 frames: ranges 0-1 and 2-2 for each variant.
  EXPECT_EQ(files->task_count, 4U);
  const std::string part = (plan->folder / "slurm" / "partes" / "Preto" / "parte-001").string();
  EXPECT_NE(
      files->tasks.find("\t" + part + ".mov\tprores\t1080\t12\t2-2\t" + part + ".resultado\n"),
      std::string::npos)
      << files->tasks;
  EXPECT_NE(files->render.find("#SBATCH --array=0-3\n"), std::string::npos);
  EXPECT_NE(files->render.find("#SBATCH --partition=render\n"), std::string::npos);
  EXPECT_NE(files->render.find("xvfb-run -a '/opt/p r/pravelin' \"$project\""), std::string::npos);
  EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
}
