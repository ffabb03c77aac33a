// Incremental SHA-256 (OpenSSL's libcrypto, which uses the processor's SHA
// instructions; GLib's portable digest is slower than a loopback download).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace pravelin::modelos {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t size);
  std::string hex();  // lower-case; ends the digest

 private:
  evp_md_ctx_st* ctx_;
};

std::string sha256_hex(const void* data, std::size_t size);

}  // namespace pravelin::modelos
