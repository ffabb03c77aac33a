/*
 * Checks how a file path reaches the page, whether it arrives as a command-line argument or as a
 * URL. The two conversions are tested by tables. The last test covers the hand-over: paths go in
 * through from_args and from_urls, wait in a shared Pending, and come out through the pending_open
 * handler, while ctx.emit records the events. The commands must be registered in the table before
 * the handler can be looked up.
 */
#include "opened/opened.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using pravelin::Json;

namespace {

class OpenedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    for (const char* name :
         {"a.pravelin", "b.pravelin", "old.vesk3d", "CAPS.PRAVELIN", ".pravelin", "notes.txt"}) {
      // The stream is a temporary, so it is closed at the end of the statement and the file is
      // complete before a test body runs.
      std::ofstream(dir_ / name) << "{}";
    }
    fs::create_directories(dir_ / "folder.pravelin");
    fs::create_symlink(dir_ / "a.pravelin", dir_ / "link.pravelin");
    // The target is never created: the link exists but following it fails, so the table expects it
    // to be passed over for link.pravelin.
    fs::create_symlink(dir_ / "missing.pravelin", dir_ / "dangling.pravelin");
  }
  pravelin::testing::TempDir temp_;
  std::string at(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

}  // namespace

TEST_F(OpenedTest, ProjectInArgsTable) {
  // The first argument after the program path that names an existing project file wins, so a
  // missing a-path gives way to b.pravelin. An upper-case extension, a folder, a bare ".pravelin"
  // and a trailing slash do not qualify.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  } cases[] = {
      {{"pravelin", at("a.pravelin"), at("b.pravelin")}, at("a.pravelin")},
      {{"pravelin", at("missing.pravelin"), at("b.pravelin")}, at("b.pravelin")},
      {{"pravelin", at("CAPS.PRAVELIN")}, std::nullopt},
      {{"pravelin", at("folder.pravelin"), at("notes.txt"), at(".pravelin")}, std::nullopt},
      {{"pravelin", at("dangling.pravelin"), at("link.pravelin")}, at("link.pravelin")},
      {{"pravelin", "--export", "x.mov", at("old.vesk3d")}, at("old.vesk3d")},
      {{at("a.pravelin")}, std::nullopt},  // the program path itself is skipped
      {{"pravelin", at("a.pravelin") + "/"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) {
      joined += a + " ";
    }
    EXPECT_EQ(pravelin::project_in_args(c.args), c.expected) << joined;
  }
  // Relative paths are passed on as written.
  const fs::path before = fs::current_path();
  // The working directory belongs to the whole process. The check below is an EXPECT, so a
  // mismatch still reaches the line that restores it.
  fs::current_path(dir_);
  EXPECT_EQ(pravelin::project_in_args({"pravelin", "./b.pravelin"}), "./b.pravelin");
  fs::current_path(before);
}

TEST(UrlToPath, Table) {
  // An empty host and localhost in either case are accepted, other hosts are not. "%FF" decodes to
  // a byte that is not UTF-8 and becomes U+FFFD, while a "%" without two hex digits stays as it
  // is.
  const struct {
    const char* url;
    std::optional<std::string> expected;
  } cases[] = {
      {"file:///home/ana/Meus%20Projetos/a%C3%A7%C3%A3o.pravelin",
       "/home/ana/Meus Projetos/ação.pravelin"},
      {"file://localhost/tmp/x.pravelin", "/tmp/x.pravelin"},
      {"file://LOCALHOST/tmp/x.pravelin", "/tmp/x.pravelin"},
      {"file:/tmp/x.pravelin", "/tmp/x.pravelin"},
      {"http://localhost/app/index.html", "/app/index.html"},  // the scheme is not examined
      {"file://otherhost/tmp/x.pravelin", std::nullopt},
      {"https://example.com/x.pravelin", std::nullopt},
      {"mailto:ana@example.com", std::nullopt},
      {"/not/a/url", std::nullopt},
      {"file:///tmp/%FF.pravelin", "/tmp/\xEF\xBF\xBD.pravelin"},
      {"file:///tmp/100%.pravelin", "/tmp/100%.pravelin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pravelin::url_to_path(c.url), c.expected) << c.url;
  }
}

TEST_F(OpenedTest, PendingFileIsAnnouncedAndCollectedOnce) {
  pravelin::Pending pending;
  pravelin::CommandTable table;
  pravelin::ShellContext ctx;
  std::vector<std::pair<std::string, Json>> events;
  ctx.emit = [&](const std::string& name, const Json& payload) {
    events.emplace_back(name, payload);
  };
  pravelin::register_opened_commands(table, ctx, pending);
  const auto* pending_open = table.find("pending_open");
  ASSERT_NE(pending_open, nullptr);
  pravelin::Invocation call;
  call.command = "pending_open";
  EXPECT_TRUE(pending_open->handler(call).json.is_null());

  pravelin::from_args({"pravelin", at("notes.txt"), at("a.pravelin")}, pending, ctx);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "file-opened");
  // The event carries no path, only null; the listener has to ask pending_open for it.
  EXPECT_TRUE(events[0].second.is_null());
  EXPECT_EQ(pending_open->handler(call).json, at("a.pravelin"));
  // Collecting the path clears it, so a second call gives null again.
  EXPECT_TRUE(pending_open->handler(call).json.is_null());

  // Three documents at once: three events, only the last one waits. URLs that
  // cannot be converted are skipped without an event.
  events.clear();
  pravelin::from_urls({"file:///tmp/um.pravelin", "https://example.com/x",
                       "file:///tmp/dois.pravelin", "file:///tmp/tr%C3%AAs%20.pravelin"},
                      pending, ctx);
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(pending_open->handler(call).json, "/tmp/três .pravelin");
  EXPECT_TRUE(pending_open->handler(call).json.is_null());

  // A relative command-line path is handed over absolute, as the page needs it.
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  // Run from inside dir_, the folder and ".." cancel out, leaving the plain absolute path of
  // a.pravelin.
  pravelin::from_args({"pravelin", "folder.pravelin/../a.pravelin"}, pending, ctx);
  fs::current_path(before);
  EXPECT_EQ(pending_open->handler(call).json, at("a.pravelin"));

  // A failing emitter does not lose the path.
  ctx.emit = [](const std::string&, const Json&) { throw std::runtime_error("no windows"); };
  // The emitter's exception must not leave from_urls, and the path must still be there to collect
  // afterwards.
  EXPECT_NO_THROW(pravelin::from_urls({"file:///tmp/x.pravelin"}, pending, ctx));
  EXPECT_EQ(pending_open->handler(call).json, "/tmp/x.pravelin");
}
