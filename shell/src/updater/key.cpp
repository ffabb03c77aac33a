#include "updater/key.hpp"

#include <cstdlib>

#ifndef PRAVELIN_UPDATE_PUBKEY
#define PRAVELIN_UPDATE_PUBKEY ""
#endif

namespace pravelin::updater {

std::string built_in_public_key() {
  std::string built_in = PRAVELIN_UPDATE_PUBKEY;
  if (!built_in.empty()) {
    return built_in;
  }
  const char* test_key = std::getenv("PRAVELIN_TEST_UPDATE_PUBKEY");
  return test_key != nullptr ? test_key : "";
}

}  // namespace pravelin::updater
