// SHA-256 through OpenSSL's libcrypto (it uses the processor's SHA
// instructions) and lower-case hex.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace pravelin {

std::string to_hex(std::span<const unsigned char> bytes);

std::string sha256_hex(std::string_view bytes);

// Incremental form, for data that arrives in pieces (downloads).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  void update(const void* data, std::size_t size);
  std::string hex();  // lower-case; ends the digest

 private:
  evp_md_ctx_st* ctx_;
};

}  // namespace pravelin
