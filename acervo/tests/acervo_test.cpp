// The model service as a client sees it: started on a free port with a small
// library, asked over loopback.
#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/sha256.hpp"
#include "common/testing/temp_dir.hpp"
#include "library.hpp"
#include "service.hpp"

namespace fs = std::filesystem;

namespace {

void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What start() found out. status is 0 for a process left running, the exit code for one that
// ended, and -1 when it could not be started or died from a signal; out is the first output line
// without its newline.
struct Run {
  int status = -1;
  std::string out;
};

// Runs acervo with `args`; with `keep` it returns once the address line is
// printed and leaves the process running in `pid`.
Run start(std::vector<std::string> args, GPid* pid = nullptr) {
  // args is a copy, so it can be extended here. argv points into its strings, so args must not
  // change once those pointers are taken.
  args.insert(args.begin(), ACERVO_BINARY);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid child = 0;
  int out_fd = -1;
  int err_fd = -1;
  Run run;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to be waited for, which the waitpid() calls need to
  // get its exit status.
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                nullptr, &child, nullptr, &out_fd, &err_fd, nullptr)) {
    return run;
  }
  // Drains standard error for as long as the child lives; otherwise its request log could fill the
  // pipe and block it. The thread is detached because it ends by itself when the pipe closes.
  std::thread([err_fd] {
    char buf[4096];
    while (::read(err_fd, buf, sizeof buf) > 0) {
    }
    ::close(err_fd);
  }).detach();
  // Reads byte by byte up to the first newline. If the child exits without printing, the read ends
  // at end of file and out stays empty.
  char c;
  while (::read(out_fd, &c, 1) == 1 && c != '\n') run.out.push_back(c);
  ::close(out_fd);
  // An empty line means no address was printed, so *pid keeps the caller's 0 and the exit status
  // is collected below. Without pid the child is expected to end by itself, as with "--help".
  if (pid && !run.out.empty()) {
    *pid = child;
    run.status = 0;
    return run;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class AcervoTest : public ::testing::Test {
 protected:
  // Gives each test its own library folder and its own server process on a free port.
  void SetUp() override {
    library_ = temp_.path();
    model_ = std::string(100'000, 'm');
    // As 31 is odd, the byte pattern repeats only after 256 positions, so a body shifted by a few
    // bytes does not compare equal.
    for (std::size_t i = 0; i < model_.size(); ++i) model_[i] = static_cast<char>(i * 31);
    put(library_ / "models" / "phone.glb", model_);
    // Has the wrong extension and must stay out of the manifest, which the tests expect to hold
    // one entry.
    put(library_ / "models" / "not a model.txt", "x");
    put(library_ / "wallpapers" / "phone--azul.webp", "RIFFazul");
    // Lies outside the two published folders, as a target for the refused paths.
    put(library_ / "secret.txt", "private");
    auto run = start({"--port", "0", "--library", library_.string()}, &pid_);
    // rfind() with position 0 matches only at the start, so this is a prefix test. If it fails,
    // the test body is skipped but TearDown() still runs and stops a started process.
    ASSERT_EQ(run.out.rfind("http://127.0.0.1:", 0), 0u) << run.out;
    base_ = run.out;
    client_ = std::make_unique<httplib::Client>(base_);
  }
  void TearDown() override {
    // pid_ is still 0 when no server came up, and kill(0, ...) would signal the test's own process
    // group.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // Death by the signal itself would fail WIFEXITED, so this shows that the service caught
      // SIGTERM and left main() normally.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "clean stop on SIGTERM";
    }
  }

  pravelin::testing::TempDir temp_;
  fs::path library_;
  std::string model_;
  GPid pid_ = 0;
  std::string base_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(AcervoTest, ManifestDescribesEveryModelWithItsRealDigestAndAddress) {
  auto res = client_->Get("/modelos/manifesto");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  auto manifest = nlohmann::json::parse(res->body);
  ASSERT_EQ(manifest.size(), 1u);
  const auto& entry = manifest[0];
  EXPECT_EQ(entry["modelo"], "phone");
  EXPECT_EQ(entry["sha256"], pravelin::sha256_hex(model_));
  EXPECT_EQ(entry["tamanho"], model_.size());
  EXPECT_TRUE(entry["versao"].is_number_integer());
  const std::string url = entry["url"];
  ASSERT_EQ(url.rfind(base_ + "/", 0), 0u) << url;

  // Follows the announced address to show that it leads to the file. The client already holds the
  // base, so only the path is passed.
  auto file = client_->Get(url.substr(base_.size()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  EXPECT_EQ(file->body, model_);
}

// Sends `request` as raw bytes to the loopback address of `base` (IPv4, or
// IPv6 when it is bracketed) and returns the whole answer.
std::string raw_request(const std::string& base, const std::string& request) {
  const auto colon = base.rfind(':');
  const auto port = htons(static_cast<std::uint16_t>(std::stoi(base.substr(colon + 1))));
  // Large enough for either address family; ss_family then tells socket() which one was filled in.
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (base.find('[') != std::string::npos) {
    auto* addr = reinterpret_cast<sockaddr_in6*>(&storage);
    addr->sin6_family = AF_INET6;
    addr->sin6_port = port;
    addr->sin6_addr = in6addr_loopback;
    size = sizeof *addr;
  } else {
    auto* addr = reinterpret_cast<sockaddr_in*>(&storage);
    addr->sin_family = AF_INET;
    addr->sin_port = port;
    addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof *addr;
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string answer;
  if (fd < 0) return answer;
  // A failed connection or a partial write returns an empty answer, which the callers catch when
  // they find no end of headers.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), size) == 0 &&
      ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
    // Reads until the server closes the connection, so a request has to ask for that, through
    // HTTP/1.0 or "Connection: close".
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// Uses raw requests because the HTTP client would add a proper Host header by itself. In the
// second one the slash makes base_url() refuse the header.
TEST_F(AcervoTest, ManifestWithoutAUsableHostNamesTheBoundAddress) {
  const char* requests[] = {
      "GET /modelos/manifesto HTTP/1.0\r\n\r\n",  // no Host at all
      "GET /modelos/manifesto HTTP/1.1\r\nHost: a/b\r\nConnection: close\r\n\r\n",  // not plain
  };
  for (const char* request : requests) {
    const std::string answer = raw_request(base_, request);
    const auto body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << request << answer;
    // The 4 skips the blank line that ends the headers.
    auto manifest = nlohmann::json::parse(answer.substr(body + 4));
    ASSERT_EQ(manifest.size(), 1u) << request;
    EXPECT_EQ(manifest[0]["url"], base_ + "/modelos/arquivo/phone.glb") << request;
  }
}

// An IPv6 address is bracketed wherever it becomes part of an address.
TEST_F(AcervoTest, AnIpv6HostGivesBracketedAddresses) {
  // "[::1]" checks that brackets are not added twice, and the names without a colon that none are
  // added.
  const std::pair<std::string, const char*> cases[] = {
      {"127.0.0.1", "127.0.0.1:80"}, {"localhost", "localhost:80"}, {"::1", "[::1]:80"},
      {"[::1]", "[::1]:80"},         {"fe80::1", "[fe80::1]:80"},
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(acervo::host_port(host, 80), expected);

  // Starts a second server next to the fixture's; port 0 keeps the two from colliding.
  GPid pid = 0;
  const auto run = start({"--host", "::1", "--port", "0", "--library", library_.string()}, &pid);
  // Stops here if no address was printed, before the 0 in pid could reach kill().
  ASSERT_GT(pid, 0) << run.out;
  EXPECT_EQ(run.out.rfind("http://[::1]:", 0), 0u) << run.out;
  const std::string answer = raw_request(run.out, "GET /modelos/manifesto HTTP/1.0\r\n\r\n");
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  // Checked only after the server was stopped, since a failing ASSERT returns at once and would
  // leave it running.
  const auto body = answer.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos) << answer;
  const auto manifest = nlohmann::json::parse(answer.substr(body + 4));
  ASSERT_EQ(manifest.size(), 1u);
  EXPECT_EQ(manifest[0]["url"], run.out + "/modelos/arquivo/phone.glb");
}

TEST_F(AcervoTest, WallpapersUpdateFeedAndRefusedPaths) {
  auto wallpaper = client_->Get("/baixar/wallpapers/phone--azul.webp");
  ASSERT_TRUE(wallpaper);
  EXPECT_EQ(wallpaper->status, 200);
  EXPECT_EQ(wallpaper->body, "RIFFazul");
  EXPECT_EQ(wallpaper->get_header_value("Content-Type"), "image/webp");

  auto feed = client_->Get("/atualizacao/estavel/linux/x86_64/0.1.8");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 204);

  // Covers encoded slashes and dots, well-formed names with no file behind them, and paths without
  // a route. secret.txt does exist, so its 404 is a refusal and not just a missing file.
  for (const char* path : {"/baixar/wallpapers/..%2Fsecret.txt", "/baixar/wallpapers/%2E%2E",
                           "/baixar/wallpapers/missing.webp", "/modelos/arquivo/missing.glb",
                           "/modelos/arquivo/..%2Fsecret.glb", "/library/secret.txt", "/"}) {
    auto res = client_->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST_F(AcervoTest, FaultsFileMakesTheServiceMisbehave) {
  // The server is already running; it picks the file up because the handlers load it on each
  // request.
  put(library_ / "faults.json",
      R"({"manifest": "error-page", "models": {"phone": "truncate"}, "wallpapers":
          {"phone--azul.webp": "corrupt"}})");
  auto manifest = client_->Get("/modelos/manifesto");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->status, 500);
  EXPECT_NE(manifest->body.find("<html>"), std::string::npos);

  // A truncated body: the client sees the connection end early.
  std::string received;
  // The receiver collects what arrives before the break, as a failed result carries no response to
  // read the bytes from. At most 50000 of the 100000 bytes should come.
  auto truncated = client_->Get("/modelos/arquivo/phone.glb", [&](const char* data, std::size_t n) {
    received.append(data, n);
    return true;
  });
  EXPECT_FALSE(truncated && received.size() == model_.size());
  EXPECT_LT(received.size(), model_.size());

  auto corrupt = client_->Get("/baixar/wallpapers/phone--azul.webp");
  ASSERT_TRUE(corrupt);
  EXPECT_EQ(corrupt->body.size(), 8u);
  EXPECT_NE(corrupt->body, "RIFFazul");

  put(library_ / "faults.json", R"({"manifest": "missing-field", "models": {"phone": "slow"},
                                    "slow_ms": 1})");
  auto partial = client_->Get("/modelos/manifesto");
  ASSERT_TRUE(partial);
  EXPECT_FALSE(nlohmann::json::parse(partial->body)[0].contains("sha256"));
  // The 100000 bytes exceed one slow chunk of 65536, so the body is put together from more than
  // one piece and must still match.
  auto slow = client_->Get("/modelos/arquivo/phone.glb");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->body, model_);

  // A republished file gets a new digest.
  put(library_ / "faults.json", "{}");
  put(library_ / "models" / "phone.glb", "v2");
  // The "missing-field" request above made the library cache the old digest, so this passes only
  // if describe() sees that the file changed.
  auto republished = nlohmann::json::parse(client_->Get("/modelos/manifesto")->body);
  EXPECT_EQ(republished[0]["sha256"], pravelin::sha256_hex("v2"));
  EXPECT_EQ(republished[0]["tamanho"], 2);
}

TEST(AcervoOptions, BadOptionsAndBusyPortsFail) {
  EXPECT_EQ(start({"--port", "http"}).status, 2);
  // A number, but above the 65535 that parse_port() allows.
  EXPECT_EQ(start({"--port", "70000"}).status, 2);
  EXPECT_EQ(start({"--unknown"}).status, 2);
  EXPECT_EQ(start({"--help"}).status, 0);

  // A port already taken is reported, not silently ignored.
  httplib::Server holder;
  // holder keeps the port bound until the test ends.
  int port = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // Exit code 1 stands for a failed bind, unlike the 2 given for bad options.
  EXPECT_EQ(start({"--port", std::to_string(port)}).status, 1);
}

// The service is stopped by SIGTERM, often right after it printed its address,
// before its accept loop runs: that stop must not be lost.
TEST(AcervoListener, AStopBeforeTheLoopStartsIsKept) {
  httplib::Server server;
  ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
  acervo::Listener listener(server);
  std::thread stopper([&listener] { listener.stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the stop comes first
  auto ran = std::async(std::launch::async, [&listener] { return listener.run(); });
  // The time limit turns a lost stop into a failed check instead of a test that hangs.
  const bool ended = ran.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!ended) server.stop();  // the loop runs by now, so this one is heard
  // stop() returns only after the loop has ended, so this join must come after the fallback stop
  // above.
  stopper.join();
  EXPECT_TRUE(ended) << "the accept loop ignored the stop";
  // A requested stop counts as a normal end, so run() reports true.
  EXPECT_TRUE(ran.get());
}

TEST(AcervoOptions, StopsWhenTerminatedRightAfterStarting) {
  const pravelin::testing::TempDir temp;
  const auto& library = temp.path();
  fs::create_directories(library / "models");
  // The outcome depends on timing, so several rounds give the signal a chance to land at different
  // moments of the start.
  for (int round = 0; round < 10; ++round) {
    GPid pid = 0;
    // The service blocks SIGTERM before it prints its address, so a signal sent right after that
    // line stays pending until sigwait() takes it.
    auto run = start({"--port", "0", "--library", library.string()}, &pid);
    ASSERT_GT(pid, 0) << run.out;
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    // With WNOHANG waitpid() returns 0 while the child runs; 500 waits of 10 ms make the 5 s
    // limit.
    for (int waited = 0; waited < 500 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Kills and reaps a stuck child before the assertion can leave the test. done stays 0, so the
    // round is still reported as failed.
    if (done == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    ASSERT_EQ(done, pid) << "still running 5 s after SIGTERM, round " << round;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
  }
}

}  // namespace
