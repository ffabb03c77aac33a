// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the owner goes.
#pragma once

#include <filesystem>

namespace pravelin::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pravelin::testing
