/*
 * Creates a fresh, uniquely named folder and removes it with its contents when the object goes;
 * removal errors are ignored, because a destructor must not throw.
 */
#include "common/testing/temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace pravelin::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pravelin-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace pravelin::testing
