#include "modelos/manifest.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace pravelin::modelos {
namespace {

using nlohmann::json;

std::string where(std::size_t index) { return " no registro " + std::to_string(index); }

bool read_text(const json& record, const char* key, std::string& out) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// A signed 64-bit whole number: floats and values beyond the range are refused.
bool read_i64(const json& record, const char* key, std::int64_t& out) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

}  // namespace

Result<std::vector<Entrada>> parse_manifest(std::string_view text) {
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return fail("o manifesto não é JSON válido");
  if (!doc.is_array()) return fail("o manifesto não é uma lista");

  std::vector<Entrada> out;
  out.reserve(doc.size());
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const json& record = doc[i];
    if (!record.is_object()) return fail("registro que não é objeto" + where(i));
    Entrada e;
    if (!read_text(record, "modelo", e.modelo))
      return fail("campo modelo ausente ou inválido" + where(i));
    if (!read_i64(record, "versao", e.versao))
      return fail("campo versao ausente ou inválido" + where(i));
    if (!read_text(record, "sha256", e.sha256))
      return fail("campo sha256 ausente ou inválido" + where(i));
    if (!read_i64(record, "tamanho", e.tamanho))
      return fail("campo tamanho ausente ou inválido" + where(i));
    if (!read_text(record, "url", e.url)) return fail("campo url ausente ou inválido" + where(i));
    out.push_back(std::move(e));
  }
  return out;
}

std::string serialize_manifest(const std::vector<Entrada>& manifest) {
  auto doc = nlohmann::ordered_json::array();
  for (const auto& e : manifest) {
    nlohmann::ordered_json record;
    record["modelo"] = e.modelo;
    record["versao"] = e.versao;
    record["sha256"] = e.sha256;
    record["tamanho"] = e.tamanho;
    record["url"] = e.url;
    doc.push_back(std::move(record));
  }
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pravelin::modelos
