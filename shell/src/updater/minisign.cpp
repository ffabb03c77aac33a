#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "common/files.hpp"

namespace pravelin::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::string_view kBadSignature = "a assinatura da atualização não confere";

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict base64 (standard alphabet, padding required); nothing on any other byte.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text itself when it already is a minisign file, otherwise its base64 decoding.
std::optional<std::string> file_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  if (text.starts_with(kUntrusted)) {
    return std::string(text);
  }
  auto decoded = decode_base64(text);
  if (!decoded) {
    return std::nullopt;
  }
  return std::string(decoded->begin(), decoded->end());
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
  const auto file = file_text(text);
  if (!file) {
    return fail("chave pública inválida: base64 malformado");
  }
  const auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) {
    return fail("chave pública inválida: formato desconhecido");
  }
  const auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return fail("chave pública inválida: linha da chave malformada");
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Signature> parse_signature(std::string_view text) {
  const auto file = file_text(text);
  if (!file) {
    return fail("assinatura inválida: base64 malformado");
  }
  const auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail("assinatura inválida: formato desconhecido");
  }
  const auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 74 || (*raw)[0] != 'E' || ((*raw)[1] != 'd' && (*raw)[1] != 'D')) {
    return fail("assinatura inválida: linha da assinatura malformada");
  }
  const auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) {
    return fail("assinatura inválida: assinatura do comentário malformada");
  }
  Signature sig;
  sig.prehashed = (*raw)[1] == 'D';
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

namespace {

// The signed bytes are checked; then the trusted comment with the signature.
Status verify_signed(const PublicKey& key, const Signature& sig, const unsigned char* data,
                     std::size_t size) {
  if (!sodium_ready()) {
    return fail("libsodium não iniciou");
  }
  if (key.key_id != sig.key_id) {
    return fail("a atualização foi assinada com outra chave");
  }
  if (crypto_sign_verify_detached(sig.signature.data(), data, size, key.key.data()) != 0) {
    return fail(std::string(kBadSignature));
  }
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return fail("o comentário confiável da assinatura não confere");
  }
  return ok();
}

}  // namespace

Status verify(const PublicKey& key, const Signature& sig, std::string_view message) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  if (!sig.prehashed) {
    return verify_signed(key, sig, bytes, message.size());
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), bytes, message.size(), nullptr, 0);
  return verify_signed(key, sig, digest.data(), digest.size());
}

Status verify_file(const PublicKey& key, const Signature& sig, const std::filesystem::path& file) {
  if (!sig.prehashed) {
    auto content = read_file(file);
    if (!content) {
      return fail(content.error());
    }
    return verify(key, sig, *content);
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return fail("não foi possível ler a atualização baixada");
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = in.gcount();
    if (got > 0) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<unsigned long long>(got));
    }
  }
  if (in.bad()) {
    return fail("não foi possível ler a atualização baixada");
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return verify_signed(key, sig, digest.data(), digest.size());
}

}  // namespace pravelin::updater
