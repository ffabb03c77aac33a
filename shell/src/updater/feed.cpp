#include "updater/feed.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "common/version.hpp"
#include "lib/paths.hpp"

namespace pravelin::updater {

using Json = nlohmann::json;

namespace {

std::optional<std::string> text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

std::string feed_url(std::string_view api_base, std::string_view target, std::string_view arch,
                     std::string_view current_version) {
  std::string base(api_base);
  while (!base.empty() && base.back() == '/') {
    base.pop_back();
  }
  return base + "/atualizacao/estavel/" + std::string(target) + "/" + std::string(arch) + "/" +
         std::string(current_version);
}

std::string platform_key() { return std::string("linux-") + PRAVELIN_UPDATE_ARCH; }

Result<std::optional<Update>> parse_feed(std::string_view body, std::string_view running,
                                         std::string_view platform) {
  const Json root = Json::parse(body, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    return fail("resposta de atualização inválida: não é um objeto JSON");
  }
  const auto version = text_field(root, "version");
  if (!version) {
    return fail("resposta de atualização inválida: falta \"version\"");
  }
  if (!parse_version(*version)) {
    return fail("resposta de atualização inválida: versão \"" + *version + "\"");
  }
  if (!is_newer(*version, running)) {
    return std::optional<Update>();
  }
  // The download itself: per platform when "platforms" is there, else at the top.
  const Json* source = &root;
  if (auto platforms = root.find("platforms"); platforms != root.end()) {
    auto mine = platforms->is_object() ? platforms->find(std::string(platform)) : platforms->end();
    if (!platforms->is_object() || mine == platforms->end() || !mine->is_object()) {
      return fail("resposta de atualização sem a plataforma " + std::string(platform));
    }
    source = &*mine;
  }
  Update update;
  update.version = *version;
  update.notes = text_field(root, "notes").value_or("");
  update.pub_date = text_field(root, "pub_date").value_or("");
  const auto url = text_field(*source, "url");
  const auto signature = text_field(*source, "signature");
  if (!url || !signature || signature->empty()) {
    return fail(std::string("resposta de atualização inválida: falta \"") +
                (url ? "signature" : "url") + "\"");
  }
  const std::string scheme = paths::ascii_lower(url->substr(0, url->find(':')));
  if (url->find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    return fail("endereço de download não permitido: " + *url);
  }
  update.url = *url;
  update.signature = *signature;
  if (auto size = source->find("size"); size != source->end()) {
    if (!size->is_number_unsigned()) {
      return fail("resposta de atualização inválida: \"size\" não é um número de bytes");
    }
    update.size = size->get<std::uint64_t>();
  }
  return std::optional<Update>(std::move(update));
}

Result<std::string> signed_version(std::string_view trusted_comment, std::string_view offered,
                                   std::string_view running, std::string_view platform) {
  std::vector<std::string_view> words;
  for (std::string_view rest = trusted_comment; !rest.empty();) {
    const auto space = rest.find(' ');
    if (space != 0) {
      words.push_back(rest.substr(0, space));
    }
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  // Appended piecewise: GCC 12 warns wrongly on "\"" + string.
  std::string quoted(1, '"');
  quoted.append(trusted_comment).push_back('"');
  if (words.size() < 2 || words.size() > 3 || words[0] != "pravelin" || !parse_version(words[1])) {
    return fail("a assinatura da atualização não diz a versão: " + quoted);
  }
  const std::string version(words[1]);
  if (words.size() == 3 && words[2] != platform) {
    return fail("a atualização assinada é para " + std::string(words[2]) + ", não para " +
                std::string(platform));
  }
  if (version != offered) {
    return fail("a atualização assinada é a versão " + version + ", não a " + std::string(offered) +
                " oferecida");
  }
  if (!is_newer(version, running)) {
    return fail("a atualização assinada é a versão " + version + ", que não é mais nova que a " +
                std::string(running));
  }
  return version;
}

}  // namespace pravelin::updater
