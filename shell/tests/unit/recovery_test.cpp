#include "recovery/recovery.hpp"

#include <gtest/gtest.h>

using pravelin::Json;
using pravelin::Recovery;
using namespace std::chrono_literals;

TEST(Recovery, TellsTheReloadedPageOnceWhatWasOpenAndWhetherAnExportStopped) {
  Recovery recovery;
  EXPECT_TRUE(recovery.take().is_null());
  const Json session{{"path", "/home/u/a.pravelin"}, {"unsaved", {"mover device"}}};
  recovery.remember_session(session);
  const auto t0 = Recovery::Clock::time_point{} + 1h;
  recovery.page_lost("falhou", true, t0);
  EXPECT_EQ(recovery.take(), (Json{{"reason", "falhou"},
                                   {"exportStopped", true},
                                   {"reopen", true},
                                   {"session", session}}));
  EXPECT_TRUE(recovery.take().is_null());
}

TEST(Recovery, APageThatDiesAgainSoonIsNotHandedTheDocumentAgain) {
  Recovery recovery;
  recovery.remember_session(Json{{"path", "/p.pravelin"}});
  const auto t0 = Recovery::Clock::time_point{} + 1h;
  recovery.page_lost("falhou", true, t0);
  // Dies again before asking: the export news stays, the document is not reopened.
  recovery.page_lost("falhou", false, t0 + 5s);
  const Json second = recovery.take();
  EXPECT_FALSE(second["reopen"].get<bool>());
  EXPECT_TRUE(second["exportStopped"].get<bool>());
  EXPECT_TRUE(second["session"].is_object());
  // Long after, a loss reopens what the page last reported.
  recovery.remember_session(Json{{"path", "/q.pravelin"}});
  recovery.page_lost("falhou", false, t0 + 5s + pravelin::kRepeatedLossWindow);
  const Json third = recovery.take();
  EXPECT_TRUE(third["reopen"].get<bool>());
  EXPECT_EQ(third["session"]["path"], "/q.pravelin");
}
