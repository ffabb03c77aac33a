// The page's file commands on a real file system: saves that cannot be
// redirected, reads that cannot hang, and paths that cannot be cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/files.hpp"
#include "common/testing/temp_dir.hpp"
#include "fs/commands.hpp"

namespace fs = std::filesystem;
using namespace pravelin;

namespace {

class FsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { register_fs_commands(table_, ctx_); }

  Reply call(const std::string& command, Json args) {
    const CommandEntry* entry = table_.find(command);
    EXPECT_NE(entry, nullptr) << command;
    Invocation inv;
    inv.command = command;
    inv.args = std::move(args);
    return entry->handler(inv);
  }
  Reply write_binary(const std::string& path, const std::string& bytes) {
    Invocation inv;
    inv.command = "plugin:fs|write_file";
    inv.args = Json{{"path", path}};
    inv.binary = true;
    inv.body.assign(bytes.begin(), bytes.end());
    return table_.find(inv.command)->handler(inv);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  pravelin::testing::TempDir dir_;
  CommandTable table_;
  ShellContext ctx_;
};

std::string slurp(const fs::path& path) { return *read_file(path); }

TEST_F(FsCommandsTest, SavesNeverFollowALinkPlantedBesideTheTarget) {
  const fs::path target = dir_.path() / "projeto.pravelin";
  const fs::path victim = dir_.path() / "alheio.txt";
  std::ofstream(victim) << "não mexa";
  // Every name a save could once be predicted to use.
  for (const char* name : {"projeto.pravelin.gravando", ".projeto.pravelin.gravando"}) {
    fs::create_symlink(victim, dir_.path() / name);
  }
  ASSERT_FALSE(
      call("plugin:fs|write_text_file", {{"path", target.string()}, {"contents", "{\"versao\":1}"}})
          .is_error());
  ASSERT_FALSE(write_binary(target.string(), "{\"versao\":2}").is_error());
  EXPECT_EQ(slurp(victim), "não mexa");
  EXPECT_EQ(slurp(target), "{\"versao\":2}");
  EXPECT_FALSE(fs::is_symlink(target));
  // Only the planted links, the victim and the saved file: no temporary left.
  EXPECT_EQ(names(), (std::vector<std::string>{".projeto.pravelin.gravando", "alheio.txt",
                                               "projeto.pravelin", "projeto.pravelin.gravando"}));
}

TEST_F(FsCommandsTest, ReadsRefuseWhatIsNotARegularFileAtOnce) {
  const fs::path fifo = dir_.path() / "cano.pravelin";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> special = {fifo.string()};
  if (fs::exists("/dev/zero")) {
    special.emplace_back("/dev/zero");  // would never end
  }
  for (const std::string& path : special) {
    for (const char* command : {"plugin:fs|read_text_file", "plugin:fs|read_file"}) {
      std::atomic<bool> done = false;
      Reply reply;
      std::thread reader([&] {
        reply = call(command, {{"path", path}});
        done = true;
      });
      for (int i = 0; i < 500 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const bool answered = done;
      if (!answered && path == fifo.string()) {
        // A reader stuck on the pipe: a writer that leaves at once lets it go.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      }
      reader.join();
      EXPECT_TRUE(answered) << command << " on " << path << " blocked";
      EXPECT_EQ(reply.error, "não foi possível ler " + path + ": não é um arquivo comum")
          << command;
    }
  }
  EXPECT_EQ(call("plugin:fs|read_file", {{"path", dir_.path().string()}}).error,
            "não foi possível ler " + dir_.path().string() + ": é uma pasta");
}

TEST_F(FsCommandsTest, PathsWithANulByteAreRefusedAndTouchNothing) {
  const std::string base = dir_.path().string();
  std::ofstream(dir_.path() / "f.bin") << "conteúdo";
  fs::create_directory(dir_.path() / "pasta");
  const std::string nul("\0", 1);
  const struct {
    const char* command;
    Json args;
  } cases[] = {
      {"plugin:fs|write_text_file",
       {{"path", base + "/nul" + nul + ".pravelin"}, {"contents", "x"}}},
      {"plugin:fs|read_text_file", {{"path", base + "/f.bin" + nul + ".png"}}},
      {"plugin:fs|read_file", {{"path", base + "/f.bin" + nul + ".png"}}},
      {"plugin:fs|exists", {{"path", base + "/f.bin" + nul + ".png"}}},
      {"plugin:fs|remove", {{"path", base + "/f.bin" + nul + ".bak"}}},
      {"plugin:fs|remove", {{"path", base + "/pasta" + nul + "/x"}, {"recursive", true}}},
      {"plugin:fs|mkdir", {{"path", base + "/nova" + nul + "/x"}, {"recursive", true}}},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.command, c.args);
    ASSERT_TRUE(reply.is_error()) << c.command << " " << c.args.dump();
    EXPECT_NE(reply.error.find("NUL"), std::string::npos) << reply.error;
  }
  Invocation binary;
  binary.command = "plugin:fs|write_file";
  binary.args = Json{{"path", base + "/nul" + nul + ".pravelin"}};
  binary.binary = true;
  EXPECT_TRUE(table_.find(binary.command)->handler(binary).is_error());
  EXPECT_EQ(names(), (std::vector<std::string>{"f.bin", "pasta"}));
  EXPECT_EQ(slurp(dir_.path() / "f.bin"), "conteúdo");
}

}  // namespace
