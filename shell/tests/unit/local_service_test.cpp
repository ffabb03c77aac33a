#include "app/local_service.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The build tree keeps this test program in build/shell and the service in build/acervo.
fs::path test_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

int port_of(const std::string& address) {
  return std::stoi(address.substr(address.rfind(':') + 1));
}

}  // namespace

TEST(LocalService, StartsTheServiceBesideTheShellAndStopsIt) {
  const auto program = pravelin::find_acervo(test_dir());
  ASSERT_TRUE(program) << "no acervo beside " << test_dir();
  const fs::path log = fs::temp_directory_path() / "local-service-test.log";
  // Port 0: the service picks a free one and reports it on its first line.
  auto started = pravelin::LocalService::start(*program, "127.0.0.1", 0, log, 10s);
  ASSERT_TRUE(started) << started.error();
  auto service = std::move(*started);
  EXPECT_TRUE(service->address().starts_with("http://127.0.0.1:")) << service->address();
  const int port = port_of(service->address());
  EXPECT_TRUE(pravelin::answers("127.0.0.1", port, 1s));
  const pid_t pid = service->pid();
  service.reset();
  // Stopped and reaped: the process id is gone.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(pravelin::answers("127.0.0.1", port, 200ms));
  fs::remove(log);
}

TEST(LocalService, AProgramThatNeverListensIsReported) {
  const fs::path log = fs::temp_directory_path() / "local-service-false.log";
  auto failed = pravelin::LocalService::start("/bin/false", "127.0.0.1", 0, log, 5s);
  ASSERT_FALSE(failed);
  const std::string& error = failed.error();
  EXPECT_NE(error.find("terminou antes de escutar"), std::string::npos) << error;
  // A program that stays silent is given up on when the wait ends, and killed.
  const fs::path silent = fs::temp_directory_path() / "local-service-silent.sh";
  { std::ofstream(silent) << "#!/bin/sh\nexec sleep 30\n"; }
  fs::permissions(silent, fs::perms::owner_all);
  const auto started = std::chrono::steady_clock::now();
  auto silent_run = pravelin::LocalService::start(silent, "127.0.0.1", 0, log, 300ms);
  ASSERT_FALSE(silent_run);
  EXPECT_EQ(silent_run.error(), "o programa não escutou a tempo");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  fs::remove(silent);
  fs::remove(log);
}

TEST(LocalService, FindsTheProgramInTheInstallOrBuildLayout) {
  const fs::path dir = fs::temp_directory_path() / "local-service-layout";
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "acervo");
  EXPECT_FALSE(pravelin::find_acervo(dir / "bin"));
  fs::copy_file("/bin/true", dir / "acervo" / "acervo");  // the build tree: ../acervo/acervo
  EXPECT_EQ(pravelin::find_acervo(dir / "bin"), dir / "acervo" / "acervo");
  fs::copy_file("/bin/true", dir / "bin" / "acervo");  // installed side by side wins
  EXPECT_EQ(pravelin::find_acervo(dir / "bin"), dir / "bin" / "acervo");
  fs::remove_all(dir);
}
