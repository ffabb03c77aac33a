#include "recovery/recovery.hpp"

#include <gtest/gtest.h>

using pravelin::Json;
using pravelin::Recovery;
using namespace std::chrono_literals;

namespace {
const auto t0 = Recovery::Clock::time_point{} + 1h;
}

TEST(Recovery, TellsTheReloadedPageOnceWhatWasOpenAndWhetherAnExportStopped) {
  Recovery recovery;
  EXPECT_TRUE(recovery.take(t0).is_null());
  const Json session{{"path", "/home/u/a.pravelin"}, {"unsaved", {"mover device"}}};
  recovery.remember_session(session);
  recovery.page_lost("falhou", true, t0);
  EXPECT_EQ(
      recovery.take(t0),
      (Json{
          {"reason", "falhou"}, {"exportStopped", true}, {"reopen", true}, {"session", session}}));
  EXPECT_TRUE(recovery.take(t0).is_null());
}

TEST(Recovery, APageThatDiesSoonAfterBeingHandedTheDocumentIsNotHandedItAgain) {
  Recovery recovery;
  recovery.remember_session(Json{{"path", "/p.pravelin"}});
  recovery.page_lost("falhou", true, t0);
  // Two losses before the reloaded page asked: the export news stays.
  recovery.page_lost("falhou", false, t0 + 1s);
  EXPECT_TRUE(recovery.take(t0 + 2s)["exportStopped"].get<bool>());
  // The reloaded page reopened the document and died with it soon after.
  recovery.page_lost("falhou", false, t0 + 10s);
  const Json again = recovery.take(t0 + 12s);
  EXPECT_FALSE(again["reopen"].get<bool>());
  EXPECT_EQ(again["session"]["path"], "/p.pravelin");
  // Not handed the document, the next page may die at any time without that meaning anything.
  recovery.remember_session(Json{{"path", "/q.pravelin"}});
  recovery.page_lost("falhou", false, t0 + 13s);
  const Json later = recovery.take(t0 + 14s);
  EXPECT_TRUE(later["reopen"].get<bool>());
  // A page that kept the document longer than the window was not taken down by it.
  recovery.page_lost("falhou", false, t0 + 14s + pravelin::kRepeatedLossWindow);
  EXPECT_TRUE(recovery.take(t0 + 50s)["reopen"].get<bool>());
}
