// The command table's name matching and the dispatcher's threading and
// exactly-once answers.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "lib/dispatcher.hpp"

namespace pravelin {
namespace {

CommandTable twelve_character_table() {
  CommandTable table;
  for (const char* name :
       {"pending_open", "prores_begin", "prores_frame", "prores_abort", "modelo_bytes"}) {
    table.add(name, Runs::OnMain, [name](const Invocation&) { return Reply::ok(name); });
  }
  table.add("app_ready", Runs::OnMain, [](const Invocation&) { return Reply::ok(); });
  return table;
}

TEST(CommandTable, MatchesExactBytesOnly) {
  const CommandTable table = twelve_character_table();
  for (const char* name : {"pending_open", "prores_begin", "prores_frame", "prores_abort",
                           "modelo_bytes", "app_ready"}) {
    const CommandEntry* entry = table.find(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->name, name);
  }
  for (const char* name : {"Prores_frame", "PRORES_FRAME", "prores_frame ", "prores_fram",
                           "app_ready\n", "", "prores_framf"}) {
    EXPECT_EQ(table.find(name), nullptr) << name;
  }
  // A name with an embedded NUL is not its prefix.
  EXPECT_EQ(table.find(std::string_view("app_ready\0x", 11)), nullptr);
}

TEST(CommandTable, RefusesDuplicates) {
  CommandTable table = twelve_character_table();
  EXPECT_THROW(table.add("prores_frame", Runs::OnMain, nullptr), std::logic_error);
}

// Runs the default main context until `done` or a time limit.
void spin_until(const std::atomic<bool>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < limit) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Dispatcher, SyncCommandsAnswerAtOnceOnTheCallingThread) {
  CommandTable table;
  std::thread::id ran_on;
  table.add("sync", Runs::OnMain, [&](const Invocation& inv) {
    ran_on = std::this_thread::get_id();
    return Reply::ok(inv.args.at("n"));
  });
  Dispatcher dispatcher(table);
  int answers = 0;
  Invocation inv{"sync", {{"n", 7}}, {}, false};
  ASSERT_TRUE(dispatcher.dispatch(std::move(inv), [&](const Reply& r) {
    ++answers;
    EXPECT_EQ(r.json, 7);
  }));
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(Dispatcher, UnknownNameIsLeftToTheCallerUntouched) {
  CommandTable table = twelve_character_table();
  Dispatcher dispatcher(table);
  Invocation inv{"Prores_frame", Json::object(), {1, 2, 3}, true};
  bool answered = false;
  EXPECT_FALSE(dispatcher.dispatch(std::move(inv), [&](const Reply&) { answered = true; }));
  EXPECT_FALSE(answered);
  EXPECT_EQ(inv.command, "Prores_frame");  // NOLINT(bugprone-use-after-move): documented
  EXPECT_EQ(inv.body.size(), 3u);
}

TEST(Dispatcher, WorkerCommandsRunOffThreadAndAnswerOnTheMainContext) {
  CommandTable table;
  std::atomic<int> concurrent{0};
  std::atomic<int> peak{0};
  table.add("slow", Runs::OnWorker, [&](const Invocation& inv) {
    const int now = ++concurrent;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    --concurrent;
    return Reply::ok(inv.args.at("i"));
  });
  Dispatcher dispatcher(table);
  const auto main_thread = std::this_thread::get_id();
  std::vector<int> answered(4, 0);
  std::atomic<int> total{0};
  std::atomic<bool> done{false};
  for (int i = 0; i < 4; ++i) {
    Invocation inv{"slow", {{"i", i}}, {}, false};
    dispatcher.dispatch(std::move(inv), [&, i](const Reply& r) {
      EXPECT_EQ(std::this_thread::get_id(), main_thread);
      EXPECT_EQ(r.json, i);
      ++answered[i];
      if (++total == 4) done = true;
    });
  }
  EXPECT_EQ(total, 0);  // nothing answered before the main context runs
  spin_until(done);
  EXPECT_EQ(answered, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_GT(peak.load(), 1);  // they ran side by side
}

TEST(Dispatcher, ThrowingHandlersStillAnswerOnce) {
  CommandTable table;
  table.add("boom", Runs::OnMain,
            [](const Invocation&) -> Reply { throw std::runtime_error("falhou"); });
  table.add("boom_worker", Runs::OnWorker, [](const Invocation&) -> Reply { throw 42; });
  Dispatcher dispatcher(table);
  int answers = 0;
  std::atomic<bool> done{false};
  dispatcher.dispatch(Invocation{"boom", Json::object(), {}, false}, [&](const Reply& r) {
    ++answers;
    EXPECT_TRUE(r.is_error());
    EXPECT_NE(r.error.find("falhou"), std::string::npos);
  });
  dispatcher.dispatch(Invocation{"boom_worker", Json::object(), {}, false}, [&](const Reply& r) {
    ++answers;
    EXPECT_TRUE(r.is_error());
    EXPECT_NE(r.error.find("boom_worker"), std::string::npos);
    done = true;
  });
  spin_until(done);
  EXPECT_EQ(answers, 2);
}

}  // namespace
}  // namespace pravelin
