// The movie is written to a hidden temporary file beside the destination and
// renamed over it only once complete, so a run that fails (or is stopped)
// never destroys the file that was there before.
#pragma once

#include <string>

#include "encoder.hpp"

namespace clipforge {

class TemporaryOutput {
 public:
  TemporaryOutput() = default;
  ~TemporaryOutput();  // removes the temporary file unless committed
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  // Creates the temporary file in the destination's folder. A SIGTERM, SIGINT
  // or SIGHUP from then on removes it before the program ends.
  Status create(const std::string& destination);
  const std::string& path() const { return temporary_; }
  // Renames the finished movie over the destination.
  Status commit();

 private:
  std::string destination_;
  std::string temporary_;
};

}  // namespace clipforge
