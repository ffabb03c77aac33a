// The model and wallpaper store against the real model service, started on a
// free loopback port with a library folder each test fills as it needs.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "common/sha256.hpp"
#include "common/testing/temp_dir.hpp"
#include "lib/command.hpp"
#include "modelos/commands.hpp"
#include "modelos/manifest.hpp"
#include "modelos/store.hpp"

namespace fs = std::filesystem;
using namespace pravelin;
using namespace pravelin::modelos;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates missing parent folders and replaces existing content. The stream is a temporary, closed
// at the end of the statement, so the bytes are written out before a store or the service reads
// them.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The same seed gives the same bytes on every run, so failures repeat. Tests pass different seeds
// to get different contents.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(gen());
  return out;
}

// Copies by range, so zero bytes inside a model survive the conversion.
std::string as_string(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// One service for the whole suite; tests use distinct model ids and rewrite
// the faults file they need.
class Service {
 public:
  // Starts the service on port 0 and learns the chosen address from the first line it prints. If
  // the spawn fails, pid_ stays 0 and base_ stays empty, which SetUp turns into a test failure.
  Service() : library_(folder_.path()) {
    fs::create_directories(library_ / "models");
    fs::create_directories(library_ / "wallpapers");
    // Must outlive the spawn call, since argv only points into it.
    std::string lib = library_.string();
    const char* argv[] = {ACERVO_BINARY, "--port", "0", "--library", lib.c_str(), nullptr};
    int out_fd = -1;
    int err_fd = -1;
    GError* error = nullptr;
    // Without DO_NOT_REAP_CHILD GLib would reap the process itself, and the waitpid in the
    // destructor would have no child to wait for.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, nullptr,
                                  &out_fd, &err_fd, &error)) {
      ADD_FAILURE() << "could not start acervo: " << error->message;
      g_error_free(error);
      return;
    }
    // Keep the service's log out of the test output, but drain it.
    drain_ = std::thread([err_fd] {
      char buf[4096];
      // If nobody read this pipe it would fill up and block the service on a log write. read
      // returns 0 once the service has exited and its end is closed, which ends the thread.
      while (::read(err_fd, buf, sizeof buf) > 0) {
      }
      ::close(err_fd);
    });
    // Reading up to the newline also serves as the wait for startup, since it blocks until the
    // service prints its address. If the service dies first, the read ends and the line stays
    // empty.
    std::string line;
    char c;
    while (::read(out_fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out_fd);
    base_ = line;
  }
  // The order matters: the drain thread ends only when the service closes its stderr, so joining
  // before the kill would hang.
  ~Service() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    // The thread was never started if the spawn failed, and joining it then would throw.
    if (drain_.joinable()) drain_.join();
  }
  const std::string& base() const { return base_; }
  const fs::path& library() const { return library_; }

  // Writes straight into the running service's library. Publishing an id again replaces its bytes,
  // which is how a new version of a model is simulated.
  void publish(const std::string& id, const std::string& bytes) {
    put(library_ / "models" / (id + ".glb"), bytes);
  }
  // Replaces the whole set of faults, so "{}" switches them all off. It takes effect without
  // restarting the service.
  void faults(const std::string& json) { put(library_ / "faults.json", json); }

 private:
  pravelin::testing::TempDir folder_;  // before library_, which names it
  fs::path library_;
  GPid pid_ = 0;
  std::string base_;
  std::thread drain_;
};

// One progress report: bytes received so far out of total, where total is 0 if the manifest gives
// no usable size.
struct Event {
  std::string modelo;
  std::uint64_t recebidos;
  std::uint64_t total;
};

// The service is shared by the whole suite, but gtest builds a new fixture for each test, so the
// data folder and the recorded events start empty every time.
class ModelStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new Service(); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  // Clears the faults an earlier test may have left behind. A failed assertion here makes gtest
  // skip the test body.
  void SetUp() override {
    ASSERT_FALSE(service_->base().empty()) << "acervo did not start";
    service_->faults("{}");
    data_ = folder_.path();
  }

  // Returns a new Store on each call, so a cache hit in a later call has to come from the disk and
  // not from memory. An empty base means the running service. The callback captures this, so a
  // store must not outlive the fixture.
  Store store(const std::string& base = "") {
    return Store(data_, base.empty() ? service_->base() : base,
                 [this](const std::string& event, const nlohmann::json& payload) {
                   // The simultaneous download test reports progress from several threads into the
                   // same vector.
                   std::lock_guard lock(events_mutex_);
                   ASSERT_EQ(event, "modelo:progresso");
                   events_.push_back({payload.at("modelo").get<std::string>(),
                                      payload.at("recebidos").get<std::uint64_t>(),
                                      payload.at("total").get<std::uint64_t>()});
                 });
  }
  // An address where nothing listens.
  static std::string offline() { return "http://127.0.0.1:9"; }

  fs::path models() const { return data_ / "modelos"; }

  static Service* service_;
  pravelin::testing::TempDir folder_;
  fs::path data_;
  std::mutex events_mutex_;
  std::vector<Event> events_;
};

Service* ModelStoreTest::service_ = nullptr;

TEST_F(ModelStoreTest, BuiltinModelNeedsNeitherNetworkNorDataFolder) {
  // With no data folder, a dead address and no event callback, only a copy built into the program
  // can answer.
  Store nowhere({}, offline(), nullptr);
  auto bytes = nowhere.model_bytes("simple-universal");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(bytes->size(), 2736u);
  EXPECT_EQ(as_string(*bytes), slurp(PRAVELIN_BUILTIN_GLB));
  // A binary glTF file starts with these four bytes.
  EXPECT_EQ(as_string(*bytes).substr(0, 4), "glTF");
  EXPECT_TRUE(nowhere.is_cached("simple-universal"));
  EXPECT_EQ(nowhere.cached_models(), std::vector<std::string>{"simple-universal"});
  // A wallpaper folder has no built-in substitute, so this call reports the missing data folder.
  EXPECT_EQ(nowhere.wallpapers_dir().error(),
            "sem diretório de dados: pasta de dados desconhecida");
}

TEST_F(ModelStoreTest, InvalidIdsFailBeforeTouchingFilesOrNetwork) {
  // Ids become file names, so separators, dots, spaces and non-ASCII letters are all refused, and
  // the empty id as well.
  for (std::string id : {"", "a/b", "a.b", "../x", "..", "a b", "ação", "x\\y"}) {
    auto result = store().model_bytes(id);
    ASSERT_FALSE(result.ok()) << id;
    EXPECT_EQ(result.error(), "id de modelo inválido: " + id);
    EXPECT_FALSE(store().is_cached(id)) << id;
  }
  EXPECT_FALSE(fs::exists(models())) << "no folder is created for a bad id";
  EXPECT_TRUE(events_.empty());
}

TEST_F(ModelStoreTest, DownloadsVerifiesCachesAndReportsProgress) {
  // 3,145,851 bytes, so one percentage point is about 31,459 bytes and many small pieces fall
  // within the same point.
  const auto bytes = random_bytes(3 * 1024 * 1024 + 123, 1);
  service_->publish("phone-a", bytes);
  // Arriving in many small pieces, as over a real network.
  service_->faults(R"({"models": {"phone-a": "slow"}, "slow_ms": 1})");

  auto result = store().model_bytes("phone-a");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(as_string(*result), bytes);
  EXPECT_EQ(slurp(models() / "phone-a.pvn"), bytes);

  // First 0, then at most one event per whole percentage point, then the end.
  ASSERT_GE(events_.size(), 3u);
  // The opening 0, at most one event for each point from 1 to 100, and the final event make 102.
  EXPECT_LE(events_.size(), 102u);
  EXPECT_EQ(events_.front().recebidos, 0u);
  EXPECT_EQ(events_.back().recebidos, bytes.size());
  std::uint64_t last_percent = 0;
  // Leaves out the first and last events: the last may repeat a percentage already reported. The
  // division rounds down, so 62,917 bytes count as 1 percent and 62,918 as 2, and each event in
  // between must reach a new whole number.
  for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
    EXPECT_EQ(events_[i].modelo, "phone-a");
    EXPECT_EQ(events_[i].total, bytes.size());
    auto percent = events_[i].recebidos * 100 / bytes.size();
    EXPECT_GT(percent, last_percent) << "event " << i;
    last_percent = percent;
  }
  EXPECT_GE(last_percent, 99u);

  // The local manifest copy: compact, fields in record order.
  auto copy = slurp(models() / "manifesto.pvn");
  // rfind with position 0 tests for a prefix. The missing space after the colon shows that the
  // copy is compact.
  EXPECT_EQ(copy.rfind("[{\"modelo\":", 0), 0u) << copy;
  EXPECT_NE(copy.find("\"versao\":"), std::string::npos);
  EXPECT_LT(copy.find("\"versao\""), copy.find("\"sha256\""));
  EXPECT_LT(copy.find("\"tamanho\""), copy.find("\"url\""));

  auto listed = store().cached_models();
  // The built-in model is listed along with the downloaded one, in sorted order.
  EXPECT_EQ(listed, (std::vector<std::string>{"phone-a", "simple-universal"}));
  EXPECT_TRUE(store().is_cached("phone-a"));

  // A second call is answered from the cache: no download, no events.
  events_.clear();
  auto again = store().model_bytes("phone-a");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(as_string(*again), bytes);
  EXPECT_TRUE(events_.empty());
}

TEST_F(ModelStoreTest, OfflineUsesTheLocalManifestCopyOrFails) {
  const auto bytes = random_bytes(50'000, 2);
  service_->publish("phone-b", bytes);
  // This online call leaves both the model file and the manifest copy on disk; the offline calls
  // below need the two together.
  ASSERT_TRUE(store().model_bytes("phone-b").ok());
  events_.clear();

  // Server gone, cache and local copy present: served from the cache.
  auto offline_result = store(offline()).model_bytes("phone-b");
  ASSERT_TRUE(offline_result.ok()) << offline_result.error();
  EXPECT_EQ(as_string(*offline_result), bytes);
  EXPECT_TRUE(events_.empty());

  // The same with a manifest the server garbles or refuses.
  for (const char* fault : {"error-page", "garbage", "missing-field"}) {
    service_->faults(std::string(R"({"manifest": ")") + fault + "\"}");
    auto result = store().model_bytes("phone-b");
    ASSERT_TRUE(result.ok()) << fault << ": " << result.error();
    EXPECT_EQ(as_string(*result), bytes) << fault;
  }
  service_->faults("{}");

  // An unreadable local copy is reported as such.
  put(models() / "manifesto.pvn", "[{\"modelo\": \"phone-b\"}]");
  // The copy is valid JSON but lacks the other required fields. The cached model is intact, yet
  // without its hash there is nothing to check it against, so the call fails.
  auto unreadable = store(offline()).model_bytes("phone-b");
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error().rfind("manifesto guardado ilegível: ", 0), 0u) << unreadable.error();

  // No local copy: even a cached model cannot be verified.
  fs::remove(models() / "manifesto.pvn");
  auto missing = store(offline()).model_bytes("phone-b");
  ASSERT_FALSE(missing.ok());
  // Both causes are named: the service's and the missing copy.
  EXPECT_EQ(missing.error().rfind("sem acesso ao acervo (", 0), 0u) << missing.error();
  EXPECT_TRUE(missing.error().ends_with(") e nenhum manifesto guardado")) << missing.error();
  EXPECT_EQ(slurp(models() / "phone-b.pvn"), bytes) << "the cached file stays";
}

TEST_F(ModelStoreTest, RepublishedModelIsDownloadedAgain) {
  service_->publish("phone-c", random_bytes(40'000, 3));
  ASSERT_TRUE(store().model_bytes("phone-c").ok());
  const auto v2 = random_bytes(41'000, 4);
  service_->publish("phone-c", v2);
  // Drops the events of the first download, so the check below proves that the second call really
  // downloaded.
  events_.clear();
  // The old file is still cached, but it no longer matches the hash in the new manifest.
  auto result = store().model_bytes("phone-c");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(as_string(*result), v2);
  EXPECT_EQ(slurp(models() / "phone-c.pvn"), v2);
  EXPECT_FALSE(events_.empty());
}

// Every broken transfer fails with its message and leaves the earlier cached
// file exactly as it was.
TEST_F(ModelStoreTest, BrokenTransfersWriteNothing) {
  struct Case {
    const char* fault;
    std::string expected_prefix;
  };
  // The first two faults are reported as corrupt content, the last as a transfer that broke off.
  const std::vector<Case> cases = {
      {"corrupt", "phone-d chegou corrompido"},
      {"error-page", "phone-d chegou corrompido"},
      {"truncate", "download interrompido: "},
  };
  service_->publish("phone-d", random_bytes(300'000, 5));
  const std::string stale = "an older version of the file";
  for (const auto& c : cases) {
    // The stale content does not match the manifest, so it forces a download and also shows
    // whether a failed one touched the file.
    put(models() / "phone-d.pvn", stale);
    service_->faults(std::string(R"({"models": {"phone-d": ")") + c.fault + "\"}}");
    auto result = store().model_bytes("phone-d");
    ASSERT_FALSE(result.ok()) << c.fault;
    EXPECT_EQ(result.error().rfind(c.expected_prefix, 0), 0u) << c.fault << ": " << result.error();
    EXPECT_EQ(slurp(models() / "phone-d.pvn"), stale) << c.fault;
    // No temporary files are left behind either.
    for (const auto& entry : fs::directory_iterator(models())) {
      auto name = entry.path().filename().string();
      EXPECT_TRUE(name == "phone-d.pvn" || name == "manifesto.pvn") << name;
    }
  }
}

TEST_F(ModelStoreTest, UnknownIdsAndUnsendableRequests) {
  // The service is reachable here, so the error names the missing id and not a connection problem.
  auto unknown = store().model_bytes("not-published");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "o acervo não tem not-published");

  // A local copy whose address leads nowhere: the request cannot be sent.
  const std::string manifest =
      R"([{"modelo":"phone-e","versao":1,"sha256":"00","tamanho":10,"url":"http://127.0.0.1:9/x.glb"}])";
  // The manifest loads from disk and phone-e is not cached, so the failure can only come from the
  // download itself. The invalid hash "00" is never reached.
  put(models() / "manifesto.pvn", manifest);
  auto refused = store(offline()).model_bytes("phone-e");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("não baixei phone-e: ", 0), 0u) << refused.error();
}

TEST_F(ModelStoreTest, UnknownSizeGivesExactlyTwoProgressEvents) {
  const auto bytes = random_bytes(200'000, 6);
  service_->publish("phone-f", bytes);
  for (const char* fault : {"zero-size", "negative-size"}) {
    // Otherwise the second round would be answered from the cache and send no events.
    fs::remove(models() / "phone-f.pvn");
    events_.clear();
    service_->faults(std::string(R"({"manifest": ")") + fault + "\"}");
    auto result = store().model_bytes("phone-f");
    ASSERT_TRUE(result.ok()) << fault << ": " << result.error();
    // Without a size there is no percentage to compute, so only the start and the end are
    // reported. A negative size is sent as 0, since total is unsigned.
    ASSERT_EQ(events_.size(), 2u) << fault;
    EXPECT_EQ(events_[0].recebidos, 0u);
    EXPECT_EQ(events_[1].recebidos, bytes.size());
    EXPECT_EQ(events_[0].total, 0u);
    EXPECT_EQ(events_[1].total, 0u);
  }
}

// The buffer is sized and hashed for the announced length; a longer body must
// still arrive whole and verify.
TEST_F(ModelStoreTest, BodyLongerThanAnnouncedStillVerifies) {
  const auto bytes = random_bytes(8 * 1024 * 1024 + 17, 10);
  service_->publish("phone-j", bytes);
  service_->faults(R"({"manifest": "quarter-size"})");
  // The manifest's hash still belongs to the full body, so a wrong size alone must not cause a
  // refusal.
  auto result = store().model_bytes("phone-j");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(as_string(*result), bytes);
  EXPECT_EQ(slurp(models() / "phone-j.pvn"), bytes);
}

TEST_F(ModelStoreTest, UnwritableFolders) {
  service_->publish("phone-g", random_bytes(10'000, 7));
  // The model folder's name is taken by a file: it cannot be created.
  put(models(), "not a folder");
  auto blocked = store().model_bytes("phone-g");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().rfind("não criei \"" + models().string() + "\": ", 0), 0u)
      << blocked.error();
  // Listing does not fail when the folder is unusable; it falls back to the built-in model alone.
  EXPECT_EQ(store().cached_models(), std::vector<std::string>{"simple-universal"});
  // The file has to go before a folder of the same name can be created.
  fs::remove(models());

  // The model's own file name is taken by a folder: the download succeeds but
  // cannot be stored.
  fs::create_directories(models() / "phone-g.pvn");
  auto unwritable = store().model_bytes("phone-g");
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error().rfind("não gravei o cache: ", 0), 0u) << unwritable.error();
  EXPECT_TRUE(fs::is_directory(models() / "phone-g.pvn"));

  put(data_ / "wallpapers", "not a folder");
  // A folder that cannot be created fails the whole sync, unlike a single bad name, which is only
  // skipped.
  auto sync = store().sync_wallpapers({"a.webp"});
  ASSERT_FALSE(sync.ok());
  EXPECT_EQ(sync.error().rfind("não criei \"", 0), 0u) << sync.error();
}

TEST_F(ModelStoreTest, ListingSkipsTheManifestCopyAndOtherFiles) {
  fs::create_directories(models());
  // The last name has the form of a leftover temporary file: it contains ".pvn" but does not end
  // with it.
  for (auto name : {"b.pvn", "a.pvn", "manifesto.pvn", "notes.txt", ".a.pvn.XYZ123"}) {
    put(models() / name, "x");
  }
  EXPECT_EQ(store().cached_models(), (std::vector<std::string>{"a", "b", "simple-universal"}));
  // The content "x" is no real model and no manifest is involved, so is_cached looks at presence
  // and not at validity.
  EXPECT_TRUE(store().is_cached("a"));
  EXPECT_FALSE(store().is_cached("c"));
  // As a path this would lead back to the existing a.pvn, so only the id check can make it false.
  EXPECT_FALSE(store().is_cached("../modelos/a"));
}

TEST_F(ModelStoreTest, WallpaperSyncFetchesOnlySafeMissingNames) {
  put(service_->library() / "wallpapers" / "phone--azul.webp", "RIFF-azul");
  put(service_->library() / "wallpapers" / "phone--verde.webp", "RIFF-verde");
  put(service_->library() / "wallpapers" / "phone--rosa.webp", "RIFF-rosa");
  // Sits exactly where "../secret.webp" points from the wallpaper folder, so a name that escaped
  // would find a real file.
  put(service_->library() / "secret.webp", "outside the wallpaper folder");

  const std::vector<std::string> names = {"phone--azul.webp", "../secret.webp",
                                          "sub/phone--verde.webp"};
  auto first = store().sync_wallpapers(names);
  ASSERT_TRUE(first.ok()) << first.error();
  // Counts the files fetched: one of the three names is acceptable, and the other two contain a
  // slash.
  EXPECT_EQ(*first, 1u);
  EXPECT_EQ(slurp(data_ / "wallpapers" / "phone--azul.webp"), "RIFF-azul");
  // Counts every entry in the folder, so a leftover temporary file would fail this too.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "wallpapers"), fs::directory_iterator()),
            1);
  auto second = store().sync_wallpapers(names);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, 0u);

  // Missing on the server, an error page, a broken body, or a name that
  // would change the request: skipped, nothing written.
  service_->faults(R"({"wallpapers": {"phone--verde.webp": "error-page",
                                      "phone--rosa.webp": "truncate"}})");
  auto skipped = store().sync_wallpapers(
      {"absent.webp", "phone--verde.webp", "phone--rosa.webp", "phone--azul.webp?x=1", ""});
  ASSERT_TRUE(skipped.ok());
  // Skipped names are not errors: the sync succeeds with a count of 0 even when nothing could be
  // fetched.
  EXPECT_EQ(*skipped, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "wallpapers"), fs::directory_iterator()),
            1);

  // An existing entry is never refreshed.
  service_->faults("{}");
  put(data_ / "wallpapers" / "phone--verde.webp", "mine");
  // phone--verde.webp already exists, so only phone--rosa.webp is fetched and counted, now that
  // its fault is gone.
  EXPECT_EQ(*store().sync_wallpapers({"phone--verde.webp", "phone--rosa.webp"}), 1u);
  EXPECT_EQ(slurp(data_ / "wallpapers" / "phone--verde.webp"), "mine");
  EXPECT_EQ(slurp(data_ / "wallpapers" / "phone--rosa.webp"), "RIFF-rosa");
}

TEST_F(ModelStoreTest, SimultaneousDownloadsOfOneModelBothSucceed) {
  const auto bytes = random_bytes(2 * 1024 * 1024, 8);
  service_->publish("phone-h", bytes);
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  threads.reserve(3);
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      // Each thread has its own Store, so the folder on disk is what they share and may collide
      // on.
      auto result = store().model_bytes("phone-h");
      if (result.ok() && as_string(*result) == bytes) ++ok;
    });
  }
  // Joins before ok and bytes, which the threads use by reference, are read for the final checks
  // or go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 3);
  EXPECT_EQ(slurp(models() / "phone-h.pvn"), bytes);
}

TEST_F(ModelStoreTest, CommandsOnTheBridge) {
  CommandTable table;
  ShellContext ctx;
  ctx.data_dir = data_;
  // The trailing slash is deliberate: the commands must still form working addresses from such a
  // base.
  ctx.api_base = service_->base() + "/";
  std::vector<std::string> seen;
  std::mutex seen_mutex;
  // Locked because the callback may be called from a thread other than the test's.
  ctx.emit = [&](const std::string& event, const Json&) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(event);
  };
  register_modelos_commands(table, ctx);

  const auto bytes = random_bytes(70'000, 9);
  service_->publish("phone-i", bytes);
  // Runs the handler at once on the test's own thread; runs is only data here and is checked
  // separately below.
  auto call = [&](const std::string& name, Json args) {
    const CommandEntry* entry = table.find(name);
    EXPECT_NE(entry, nullptr) << name;
    Invocation inv{name, std::move(args), {}, false};
    return entry->handler(inv);
  };

  // The two commands that may download belong on a worker, while listing the cache stays on the
  // main thread.
  EXPECT_EQ(table.find("modelo_bytes")->runs, Runs::OnWorker);
  EXPECT_EQ(table.find("wallpapers_sync")->runs, Runs::OnWorker);
  EXPECT_EQ(table.find("modelos_em_cache")->runs, Runs::OnMain);

  auto model = call("modelo_bytes", {{"id", "phone-i"}});
  // A model travels as raw bytes and not inside JSON, so kind is checked before bytes is read.
  ASSERT_EQ(model.kind, Reply::Kind::Binary) << model.error;
  EXPECT_EQ(as_string(model.bytes), bytes);
  EXPECT_FALSE(seen.empty());

  EXPECT_EQ(call("modelo_em_cache", {{"id", "phone-i"}}).json, true);
  EXPECT_EQ(call("modelos_em_cache", Json::object()).json,
            Json::array({"phone-i", "simple-universal"}));
  EXPECT_EQ(call("wallpapers_dir", Json::object()).json, (data_ / "wallpapers").string());
  EXPECT_EQ(call("wallpapers_sync", {{"nomes", Json::array()}}).json, 0);

  auto bad = call("modelo_bytes", {{"id", "a.b"}});
  ASSERT_TRUE(bad.is_error());
  EXPECT_EQ(bad.error, "id de modelo inválido: a.b");
  // A wrong argument type fails before the command runs.
  EXPECT_TRUE(call("modelo_bytes", {{"id", 3}}).is_error());
  // A single string is not accepted in place of a list of names.
  EXPECT_TRUE(call("wallpapers_sync", {{"nomes", "a.webp"}}).is_error());
}

// The manifest reader on its own: every field required and typed.
TEST(ManifestTest, ReadsRecordsAndRefusesIncompleteOnes) {
  // Unknown fields are ignored and a negative size is allowed, since the store treats it as
  // unknown.
  const std::string good =
      R"([{"modelo":"a","versao":3,"sha256":"ab","tamanho":-1,"url":"http://x/a.glb","extra":true}])";
  auto ok = parse_manifest(good);
  ASSERT_TRUE(ok.ok()) << ok.error();
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_EQ((*ok)[0], (Entrada{"a", 3, "ab", -1, "http://x/a.glb"}));
  // Writing the record back drops "extra" and keeps the field order.
  EXPECT_EQ(serialize_manifest(*ok),
            R"([{"modelo":"a","versao":3,"sha256":"ab","tamanho":-1,"url":"http://x/a.glb"}])");
  EXPECT_TRUE(parse_manifest("[]").ok());

  // Covers empty text, a wrong outer shape, each of the five fields missing in turn, and wrong
  // types. A version of 3.5 is refused instead of being cut to 3, and 9223372036854775808 is 2^63,
  // one more than a signed 64-bit integer can hold.
  for (const char* bad : {
           "",
           "{}",
           "[1]",
           R"([{"versao":3,"sha256":"ab","tamanho":1,"url":"u"}])",
           R"([{"modelo":"a","sha256":"ab","tamanho":1,"url":"u"}])",
           R"([{"modelo":"a","versao":3,"tamanho":1,"url":"u"}])",
           R"([{"modelo":"a","versao":3,"sha256":"ab","url":"u"}])",
           R"([{"modelo":"a","versao":3,"sha256":"ab","tamanho":1}])",
           R"([{"modelo":"a","versao":3.5,"sha256":"ab","tamanho":1,"url":"u"}])",
           R"([{"modelo":"a","versao":3,"sha256":"ab","tamanho":"1","url":"u"}])",
           R"([{"modelo":"a","versao":9223372036854775808,"sha256":"ab","tamanho":1,"url":"u"}])",
           R"([{"modelo":1,"versao":3,"sha256":"ab","tamanho":1,"url":"u"}])",
       }) {
    EXPECT_FALSE(parse_manifest(bad).ok()) << bad;
  }
}

}  // namespace
