#include "recovery/recovery.hpp"

#include <utility>

namespace pravelin {

std::string page_loss_reason(int reason) {
  // WebKitWebProcessTerminationReason, kept free of WebKit's headers here.
  switch (reason) {
    case 0:
      return "falhou";
    case 1:
      return "excedeu o limite de memória";
    case 2:
      return "foi encerrado";
    default:
      return "terminou (" + std::to_string(reason) + ")";
  }
}

std::string headless_page_loss(const std::string& reason) {
  return "o processo da página " + reason;
}

void Recovery::remember_session(Json session) {
  std::lock_guard lock(mutex_);
  session_ = std::move(session);
}

void Recovery::page_lost(const std::string& reason, bool export_stopped, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // A page that dies again soon after being handed the document may be taken
  // down by the document itself: the next one starts at home.
  const bool repeated = reopening_since_ && now - *reopening_since_ < kRepeatedLossWindow;
  Json record{{"reason", reason},
              {"exportStopped", export_stopped},
              {"reopen", !repeated},
              {"session", session_}};
  // A loss before the reloaded page asked keeps the earlier export news.
  if (pending_ && (*pending_)["exportStopped"].get<bool>()) {
    record["exportStopped"] = true;
  }
  pending_ = std::move(record);
}

Json Recovery::take(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!pending_) {
    return nullptr;
  }
  Json out = std::move(*pending_);
  pending_.reset();
  if (out["reopen"].get<bool>() && out["session"].is_object()) {
    reopening_since_ = now;
  } else {
    reopening_since_.reset();
  }
  return out;
}

void register_recovery_commands(CommandTable& table, Recovery& recovery) {
  table.add("page_session", Runs::OnMain, [&recovery](const Invocation& inv) {
    if (!inv.args.is_object()) {
      return Reply::fail("sessão inválida");
    }
    recovery.remember_session(inv.args);
    return Reply::ok();
  });
  table.add("page_recovery", Runs::OnMain,
            [&recovery](const Invocation&) { return Reply::ok(recovery.take()); });
}

}  // namespace pravelin
