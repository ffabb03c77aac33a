#include "lib/windows.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace pravelin {

void reveal(WindowOps& windows) {
  windows.close("splash");
  windows.show("main");
  windows.focus("main");
}

void arm_fallback(std::shared_ptr<WindowOps> windows, std::chrono::milliseconds delay) {
  try {
    std::thread([windows = std::move(windows), delay] {
      std::this_thread::sleep_for(delay);
      reveal(*windows);
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "pravelin: não foi possível iniciar o temporizador da abertura: %s\n",
                 e.what());
    std::abort();
  }
}

}  // namespace pravelin
