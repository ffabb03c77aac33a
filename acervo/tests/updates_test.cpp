// The update feed from a folder of published updates.
#include "updates.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

class UpdatesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "acervo-updates-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    for (const char* name :
         {"pravelin-0.1.9-linux-x86_64.tar.gz", "pravelin-0.1.9-linux-x86_64.tar.gz.minisig",
          "pravelin-0.1.10-linux-x86_64.tar.gz", "pravelin-0.1.10-linux-x86_64.tar.gz.minisig",
          // unsigned, another architecture: never offered
          "pravelin-0.3.0-linux-x86_64.tar.gz", "pravelin-0.2.0-linux-aarch64.tar.gz",
          "pravelin-0.2.0-linux-aarch64.tar.gz.minisig", "other.txt",
          // a pre-release (its version holds a dash), and names that only look like archives
          "pravelin-0.1.9-rc.1-linux-x86_64.tar.gz", "pravelin-linux-x86_64.tar.gz",
          "pravelin-0.1.9-Linux-x86_64.tar.gz", "pravelin-0.1.9-linux-x86_64.tar.gz.bak"}) {
      std::ofstream(dir_ / name) << name;
    }
    std::ofstream(dir_ / "pravelin-0.1.10.notes") << "Mais rápido.\nMenos memória.";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

}  // namespace

TEST_F(UpdatesFolder, OffersTheNewestSignedArchiveForTheCaller) {
  const auto answer = acervo::feed_answer(dir_, "linux", "x86_64", "0.1.8", "http://127.0.0.1:9");
  ASSERT_TRUE(answer);
  const auto json = nlohmann::json::parse(*answer);
  EXPECT_EQ(json["version"], "0.1.10");
  EXPECT_EQ(json["notes"], "Mais rápido.\nMenos memória.");
  EXPECT_EQ(json["url"],
            "http://127.0.0.1:9/atualizacao/arquivos/pravelin-0.1.10-linux-x86_64.tar.gz");
  // The signature file's bytes, in base64.
  EXPECT_EQ(json["signature"], "cHJhdmVsaW4tMC4xLjEwLWxpbnV4LXg4Nl82NC50YXIuZ3oubWluaXNpZw==");
  EXPECT_TRUE(json["pub_date"].get<std::string>().ends_with("Z"));
  // The archive's length, the most the shell will download.
  EXPECT_EQ(json.value("size", 0U), std::string("pravelin-0.1.10-linux-x86_64.tar.gz").size())
      << *answer;

  // Nothing newer, an unknown architecture or a caller's version that is not one: 204.
  for (const auto& [arch, current] : std::vector<std::pair<std::string, std::string>>{
           {"x86_64", "0.1.10"}, {"x86_64", "1.0.0"}, {"riscv64", "0.1.8"}, {"x86_64", "abc"}}) {
    EXPECT_FALSE(acervo::feed_answer(dir_, "linux", arch, current, "http://h")) << arch << current;
  }
  EXPECT_FALSE(acervo::feed_answer(dir_ / "missing", "linux", "x86_64", "0.1.8", "http://h"));
}

TEST_F(UpdatesFolder, ServesOnlyPublishedFiles) {
  EXPECT_TRUE(acervo::published_file(dir_, "pravelin-0.1.9-linux-x86_64.tar.gz"));
  EXPECT_TRUE(acervo::published_file(dir_, "pravelin-0.1.9-linux-x86_64.tar.gz.minisig"));
  EXPECT_TRUE(acervo::published_file(dir_, "pravelin-0.1.9-rc.1-linux-x86_64.tar.gz"));
  for (const char* name : {"other.txt", "pravelin-0.1.10.notes", "..", "../etc/passwd", "",
                           "pravelin-linux-x86_64.tar.gz", "pravelin-0.1.9-Linux-x86_64.tar.gz",
                           "pravelin-0.1.9-linux-x86_64.tar.gz.bak"}) {
    EXPECT_FALSE(acervo::published_file(dir_, name)) << name;
  }
}
