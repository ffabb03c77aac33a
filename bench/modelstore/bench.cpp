// Downloads one model through the shell's store from a running model service
// and reports throughput, progress events and the process's peak memory.
// usage: modelstore_bench <service address> <empty data folder> <model id>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "modelos/store.hpp"

namespace {

// Resident set high-water mark in bytes (VmHWM).
long long peak_rss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: modelstore_bench <service address> <data folder> <model id>\n";
    return 2;
  }
  long events = 0;
  std::chrono::steady_clock::time_point first_event;
  std::chrono::steady_clock::time_point last_event;
  pravelin::modelos::Store store(argv[2], argv[1], [&](const std::string&, const nlohmann::json&) {
    last_event = std::chrono::steady_clock::now();
    if (events++ == 0) first_event = last_event;
  });
  const long long before = peak_rss();
  const auto start = std::chrono::steady_clock::now();
  auto bytes = store.model_bytes(argv[3]);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!bytes.ok()) {
    std::cerr << "modelstore_bench: " << bytes.error() << "\n";
    return 1;
  }
  const double mb = static_cast<double>(bytes->size()) / 1e6;
  const auto secs = [](auto d) { return std::chrono::duration<double>(d).count(); };
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
  const long long peak = peak_rss();
  std::printf(
      "size_mb=%.1f seconds=%.3f mb_per_s=%.0f events=%ld manifest_s=%.3f body_s=%.3f "
      "verify_write_s=%.3f peak_rss_mb=%.1f rss_before_mb=%.1f peak_over_size=%.2f\n",
      mb, seconds, mb / seconds, events, secs(first_event - start), secs(last_event - first_event),
      secs(end - last_event), peak / 1e6, before / 1e6,
      static_cast<double>(peak) / static_cast<double>(bytes->size()));
  return 0;
}
