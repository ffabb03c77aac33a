// Argument extraction and the command table.
#include "lib/command.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "lib/paths.hpp"

namespace pravelin {

namespace {

const char* json_type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::string:
      return "texto";
    case Json::value_t::array:
      return "lista";
    case Json::value_t::object:
      return "objeto";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "número";
    default:
      return "valor";
  }
}

}  // namespace

void ArgReader::fail(std::string_view key, std::string_view problem) {
  if (error_) {
    return;
  }
  std::string text = "argumento inválido no comando ";
  text += inv_.command;
  text += ": \"";
  text += key;
  text += "\" ";
  text += problem;
  error_ = std::move(text);
}

const Json* ArgReader::find(std::string_view key, std::string_view type) {
  if (error_) {
    return nullptr;
  }
  if (!inv_.args.is_object()) {
    fail(key, std::string("ausente (esperado ") + std::string(type) +
                  "; a chamada não trouxe um objeto JSON)");
    return nullptr;
  }
  auto it = inv_.args.find(key);
  if (it == inv_.args.end()) {
    fail(key, std::string("ausente (esperado ") + std::string(type) + ")");
    return nullptr;
  }
  return &*it;
}

std::uint32_t ArgReader::u32(std::string_view key) {
  const Json* value = find(key, "u32");
  if (value == nullptr) {
    return 0;
  }
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n <= max) {
      return static_cast<std::uint32_t>(n);
    }
  } else if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) {
      return static_cast<std::uint32_t>(n);
    }
  } else if (value->is_number_float()) {
    // 3.0 is still a whole number; 2.5, -1.0 and 1e10 are not u32.
    const double d = value->get<double>();
    if (std::isfinite(d) && d >= 0 && d <= static_cast<double>(max) && std::floor(d) == d) {
      return static_cast<std::uint32_t>(d);
    }
  }
  if (value->is_number()) {
    fail(key, "precisa ser um número inteiro de 0 a 4294967295, veio " + value->dump());
  } else {
    fail(key, std::string("precisa ser u32, veio ") + json_type_name(*value));
  }
  return 0;
}

float ArgReader::f32(std::string_view key) {
  const Json* value = find(key, "f32");
  if (value == nullptr) {
    return 0;
  }
  if (!value->is_number()) {
    fail(key, std::string("precisa ser f32, veio ") + json_type_name(*value));
    return 0;
  }
  const auto f = static_cast<float>(value->get<double>());
  if (!std::isfinite(f)) {
    fail(key, "fora do alcance de f32");
    return 0;
  }
  return f;
}

std::string ArgReader::text(std::string_view key) {
  const Json* value = find(key, "texto");
  if (value == nullptr) {
    return {};
  }
  if (!value->is_string()) {
    fail(key, std::string("precisa ser texto, veio ") + json_type_name(*value));
    return {};
  }
  return value->get<std::string>();
}

std::string ArgReader::path(std::string_view key) {
  std::string value = text(key);
  if (paths::holds_nul(value)) {
    fail(key, "é um caminho com o caractere NUL");
    return {};
  }
  return value;
}

bool ArgReader::boolean(std::string_view key) {
  const Json* value = find(key, "bool");
  if (value == nullptr) {
    return false;
  }
  if (!value->is_boolean()) {
    fail(key, std::string("precisa ser bool, veio ") + json_type_name(*value));
    return false;
  }
  return value->get<bool>();
}

std::vector<std::string> ArgReader::text_list(std::string_view key) {
  const Json* value = find(key, "lista de texto");
  if (value == nullptr) {
    return {};
  }
  if (!value->is_array()) {
    fail(key, std::string("precisa ser lista de texto, veio ") + json_type_name(*value));
    return {};
  }
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const auto& item : *value) {
    if (!item.is_string()) {
      fail(key, std::string("precisa ser lista de texto, veio um item ") + json_type_name(item));
      return {};
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

void CommandTable::add(std::string name, Runs runs, Handler handler) {
  // A duplicate is a wiring mistake in the shell itself; fail loudly at start-up.
  if (name.empty() || find(name) != nullptr) {
    throw std::logic_error("comando registrado duas vezes ou sem nome: " + name);
  }
  entries_.push_back({std::move(name), runs, std::move(handler)});
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (entry.name.size() != name.size()) {
      continue;
    }
    if (std::memcmp(entry.name.data(), name.data(), name.size()) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace pravelin
