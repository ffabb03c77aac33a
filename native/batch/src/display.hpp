// A virtual X display of this program's own, for exports and recordings run
// without one. The server is a direct child, so it goes with this program
// however that ends (a wrapper script's server would outlive a SIGKILL).
#pragma once

#include <string>
#include <vector>

#include "common/process.hpp"

namespace pravelin::batch {

class VirtualDisplay {
 public:
  // Starts an X server on the first free display number and waits until it
  // accepts clients.
  [[nodiscard]] static Result<VirtualDisplay> start();

  const std::string& name() const { return name_; }  // ":N"

 private:
  VirtualDisplay(Child server, const std::string& number)
      : server_(std::move(server)), name_(":" + number) {}

  Child server_;
  std::string name_;
};

// `environment` with DISPLAY set to `display`.
std::vector<std::string> with_display(std::vector<std::string> environment,
                                      const std::string& display);

// This process's environment.
std::vector<std::string> current_environment();

}  // namespace pravelin::batch
