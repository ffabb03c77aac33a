#include "record/record.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "common/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace pravelin;
using namespace std::chrono_literals;

namespace {

// Each test gets a private temporary folder (the recordings' folder) and can
// install fake recorders: small shell scripts that behave like the real one.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    temp_ = root_ / "tmp";
    fs::create_directories(temp_);
  }

  pravelin::testing::TempDir folder_;
  fs::path script(const std::string& name, const std::string& body) {
    fs::path p = root_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
  }

  Reply run(const fs::path& binary, RecordRequest request = {},
            std::chrono::milliseconds limit = 30s) {
    if (request.url.empty()) request.url = "https://example.test/";
    if (request.width == 0) request = {request.url, 393, 852, 3, 59};
    RecordSettings settings{binary, temp_, limit};
    return record_site(request, settings);
  }

  bool temp_is_empty() const { return fs::is_empty(temp_); }

  fs::path root_, temp_;
};

TEST(RecordArgs, ScaleIsTheShortestTextThatReadsBack) {
  const std::pair<float, const char*> cases[] = {{3.0f, "3"},   {2.5f, "2.5"},     {1.0f, "1"},
                                                 {0.1f, "0.1"}, {2.625f, "2.625"}, {1.75f, "1.75"}};
  for (auto [value, text] : cases) EXPECT_EQ(scale_text(value), text) << value;
}

TEST(RecordArgs, SixArgumentsInOrder) {
  const RecordRequest r{"http://127.0.0.1:8000/a b", 390, 844, 3, 47};
  const auto args = recorder_arguments(r, "/tmp/out.mp4");
  const std::vector<std::string> expected{
      "http://127.0.0.1:8000/a b", "390", "844", "3", "47", "/tmp/out.mp4"};
  EXPECT_EQ(args, expected);
}

TEST(RecordArgs, TemporaryNamesAreUniqueAndRecognisable) {
  std::set<std::string> names;
  const std::string prefix = "pravelin-site-" + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 200; ++i) {
    const fs::path p = recording_temp_path("/tmp");
    EXPECT_EQ(p.parent_path(), fs::path("/tmp"));
    EXPECT_TRUE(p.filename().string().starts_with(prefix)) << p;
    EXPECT_EQ(p.extension(), ".mp4");
    names.insert(p.filename().string());
  }
  EXPECT_EQ(names.size(), 200u);
}

TEST_F(RecordTest, FindsTheDevelopmentCopyBeforeTheResourceFolder) {
  ShellContext ctx;
  ctx.binaries_dir = root_ / "dev";
  ctx.resource_dir = root_ / "res";
  fs::create_directories(ctx.binaries_dir);
  fs::create_directories(ctx.resource_dir);
  EXPECT_EQ(record_binary(ctx), std::nullopt);
  std::ofstream(ctx.resource_dir / recorder_file_name()) << "x";
  EXPECT_EQ(record_binary(ctx), ctx.resource_dir / recorder_file_name());
  std::ofstream(ctx.binaries_dir / recorder_file_name()) << "x";
  EXPECT_EQ(record_binary(ctx), ctx.binaries_dir / recorder_file_name());
}

TEST_F(RecordTest, AddressAndRecorderAreCheckedFirst) {
  const fs::path never = script("never", "touch \"$6.ran\"; exit 0");
  for (const char* url : {"ftp://example.test/", "HTTPS://example.test/", "example.test", ""}) {
    RecordRequest r{url, 393, 852, 3, 0};
    RecordSettings settings{never, temp_, 30s};
    EXPECT_EQ(record_site(r, settings).error, "o endereço precisa começar com http:// ou https://")
        << url;
  }
  RecordSettings missing{std::nullopt, temp_, 30s};
  EXPECT_EQ(record_site({"https://a.test/", 393, 852, 3, 0}, missing).error,
            "gravador de sites não encontrado");
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(RecordTest, SuccessReturnsTheFileAndDeletesIt) {
  // The fake recorder writes its own arguments as the "video".
  const fs::path ok = script("ok", "printf '%s|' \"$1\" \"$2\" \"$3\" \"$4\" \"$5\" > \"$6\"");
  const Reply reply = run(ok, {"http://127.0.0.1:9/x", 393, 852, 2.5f, 47});
  ASSERT_FALSE(reply.is_error()) << reply.error;
  EXPECT_EQ(reply.kind, Reply::Kind::Binary);
  EXPECT_EQ(std::string(reply.bytes.begin(), reply.bytes.end()),
            "http://127.0.0.1:9/x|393|852|2.5|47|");
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(RecordTest, FailuresGiveTheTableTextsAndLeaveNoFile) {
  struct Case {
    const char* name;
    const char* body;
    std::string expected;
  };
  const Case cases[] = {
      {"reason", "echo x > \"$6\"; echo '  a página respondeu com o status HTTP 404  ' >&2; exit 1",
       "a página respondeu com o status HTTP 404"},
      {"blank", "echo x > \"$6\"; printf '  \\n\\t ' >&2; exit 1",
       "não foi possível gravar o site"},
      {"signal", "echo x > \"$6\"; kill -9 $$", "não foi possível gravar o site"},
      {"latin1", "printf 'erro \\351\\n' >&2; exit 3", "erro \xEF\xBF\xBD"},
      {"no-output", "exit 0", "falha ao ler o vídeo: "},
      {"empty-output", ": > \"$6\"; exit 0", "falha ao ler o vídeo: o arquivo está vazio"},
  };
  for (const Case& c : cases) {
    const Reply reply = run(script(c.name, c.body));
    ASSERT_TRUE(reply.is_error()) << c.name;
    EXPECT_TRUE(reply.error.starts_with(c.expected)) << c.name << ": " << reply.error;
    EXPECT_TRUE(temp_is_empty()) << c.name;
  }
}

TEST_F(RecordTest, ARecorderThatCannotStart) {
  const fs::path not_executable = root_ / "plain";
  std::ofstream(not_executable) << "not a program";
  const Reply reply = run(not_executable);
  EXPECT_TRUE(reply.error.starts_with("falha ao iniciar a gravação: ")) << reply.error;
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(RecordTest, AHangingRecorderIsKilledAtTheTimeLimit) {
  // It also leaves a child holding its output pipes, like a page renderer would.
  const fs::path hang = script("hang", "echo x > \"$6\"; sleep 30 & sleep 30");
  const auto start = std::chrono::steady_clock::now();
  const Reply reply = run(hang, {}, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(reply.is_error());
  EXPECT_NE(reply.error.find("interrompida"), std::string::npos) << reply.error;
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(RecordTest, RecordingsAtTheSameTimeUseTheirOwnFiles) {
  const fs::path slow = script("slow", "printf '%s' \"$1\" > \"$6\"; sleep 0.3");
  Reply a, b;
  std::thread ta([&] { a = run(slow, {"https://a.test/", 393, 852, 3, 0}); });
  std::thread tb([&] { b = run(slow, {"https://b.test/", 393, 852, 3, 0}); });
  ta.join();
  tb.join();
  EXPECT_EQ(std::string(a.bytes.begin(), a.bytes.end()), "https://a.test/");
  EXPECT_EQ(std::string(b.bytes.begin(), b.bytes.end()), "https://b.test/");
  EXPECT_TRUE(temp_is_empty());
}

}  // namespace
