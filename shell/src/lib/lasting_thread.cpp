#include "lib/lasting_thread.hpp"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pravelin {

namespace {

struct Call {
  const std::function<void()>* fn;
  bool done = false;
};

// Never freed: the thread it serves never ends.
struct Lasting {
  pid_t owner = ::getpid();
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Call*> calls;

  Lasting() {
    std::thread([this] {
      for (;;) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !calls.empty(); });
        Call* call = calls.front();
        calls.pop_front();
        lock.unlock();
        (*call->fn)();
        lock.lock();
        call->done = true;
        changed.notify_all();
      }
    }).detach();
  }
};

std::mutex g_start;
Lasting* g_lasting = nullptr;

Lasting& lasting() {
  std::lock_guard lock(g_start);
  // Threads do not survive fork: a forked child starts its own.
  if (g_lasting == nullptr || g_lasting->owner != ::getpid()) {
    g_lasting = new Lasting();
  }
  return *g_lasting;
}

}  // namespace

void run_on_lasting_thread(const std::function<void()>& fn) {
  Lasting& thread = lasting();
  Call call{&fn};
  std::unique_lock lock(thread.mutex);
  thread.calls.push_back(&call);
  thread.changed.notify_all();
  thread.changed.wait(lock, [&call] { return call.done; });
}

}  // namespace pravelin
