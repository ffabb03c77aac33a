/*
 * Turns a batch plan into a list of fully settled variants, checked against the device catalogue.
 * load_plan reads the JSON and hands it to parse_plan, which takes the devices from the base
 * project, stacks the default settings and reads each variation into an Entry. Entries are then
 * grouped into combinations, and each combination is merged into one Variant with its devices,
 * colours, sites and output name. Messages gather in one Problems list that is tested twice: after
 * the entries are read, and after the variants are built. The second half relies on values the
 * first has accepted, so it must not run when the first found a problem. Files are only read here,
 * not written.
 */
#include "plan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "common/files.hpp"

namespace pravelin::batch {

namespace fs = std::filesystem;

Result<Catalog> Catalog::parse(const std::string& text) {
  // With exceptions turned off, broken JSON comes back as a discarded value. That is not an
  // object, so the test below refuses it too.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("models") || !json.contains("formats")) {
    return fail("catálogo de aparelhos inválido");
  }
  Catalog catalog;
  for (const auto& [id, model] : json["models"].items()) {
    // Taking the reference creates the model's entry even when it lists no colours, so the model
    // still counts as known when a plan names it.
    auto& colors = catalog.models[id];
    for (const auto& color : model.value("colors", nlohmann::json::array())) {
      colors.push_back({color.value("name", ""), color.value("hex", "")});
    }
    // A model without a "site" object gets no entry in screens. parse_plan relies on that gap to
    // refuse a site on such a model.
    if (const auto site = model.find("site"); site != model.end() && site->is_object()) {
      catalog.screens[id] = {site->value("width", 0), site->value("height", 0),
                             site->value("scale", 1.0), site->value("safeTop", 0)};
    }
  }
  for (const auto& [key, size] : json["formats"].items()) {
    catalog.formats[key] = {size.value("width", 0), size.value("height", 0)};
  }
  return catalog;
}

std::vector<std::string> SiteKey::geometry_args() const {
  // The shortest text that reads back as the same density: "3", "2.625".
  char scale[32];
  const auto [end, error] = std::to_chars(scale, scale + sizeof scale, geometry.scale);
  // The order is width, height, density, top band. to_chars writes no terminating zero, so the
  // density text is cut at the end pointer it returned.
  return {std::to_string(geometry.width), std::to_string(geometry.height),
          error == std::errc() ? std::string(scale, end) : std::string("1"),
          std::to_string(geometry.safe_top)};
}

// operator< compares this text, so a value left out here would make two different recordings count
// as one. Addresses that went through check_site_address hold no spaces, so the first space marks
// where the address ends.
std::string SiteKey::text() const {
  std::string line = url;
  for (const auto& arg : geometry_args()) line.append(" ").append(arg);
  return line;
}

Result<std::string> check_site_address(const std::string& text) {
  // The bytes are read as unsigned so that UTF-8 bytes above 0x7f do not turn negative and get
  // caught by the test for control characters.
  for (const unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) {
      return fail("o endereço não pode ter espaços nem caracteres de controle");
    }
  }
  // Without "://" the length is 0, which leaves an empty scheme that fails the next test. Past
  // that test the text is known to hold the scheme and three more characters, so the substr below
  // stays in range.
  std::string scheme = text.substr(0, text.find("://") == std::string::npos ? 0 : text.find("://"));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
  if (scheme != "http" && scheme != "https") {
    return fail("o endereço precisa começar com http:// ou https://");
  }
  const std::string rest = text.substr(scheme.size() + 3);
  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  // Anything up to the last "@" is dropped only from the copy being checked. The returned address
  // keeps it.
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    authority.erase(0, at + 1);
  }
  // The host, then an optional ":<port>"; an IPv6 host is written in brackets.
  std::size_t host_end = authority.find(':');
  // The first colon of an IPv6 address lies inside the brackets, so the host ends after "]"
  // instead: "[::1]:8080" gives host "[::1]" and port ":8080". Without a closing bracket the whole
  // authority becomes the host and is refused below.
  if (authority.starts_with('[')) {
    host_end = authority.find(']');
    if (host_end != std::string::npos) ++host_end;
  }
  const std::string host = authority.substr(0, host_end);
  const std::string port = host_end == std::string::npos ? "" : authority.substr(host_end);
  // The port still carries its colon, so a size of 2 to 6 means one to five digits. A bare ":" is
  // refused, and so is other text straight after an IPv6 bracket.
  const bool port_ok =
      port.empty() || (port.size() >= 2 && port.size() <= 6 && port.front() == ':' &&
                       port.find_first_not_of("0123456789", 1) == std::string::npos);
  if (host.empty() || host == "[]" || (host.starts_with('[') && !host.ends_with(']')) || !port_ok) {
    return fail("o endereço precisa de um servidor, como https://exemplo.com.br/pagina");
  }
  return scheme + "://" + rest;
}

// This table is also the list of formats a plan may use: read_settings refuses a format with no
// extension here, so a new format has to be added to it.
std::optional<std::string> extension_of(const std::string& format) {
  static const std::map<std::string, std::string> extensions = {
      {"prores", "mov"}, {"mp4", "mp4"}, {"webm-alpha", "webm"}, {"png-sequence", "zip"}};
  const auto it = extensions.find(format);
  return it == extensions.end() ? std::nullopt : std::optional(it->second);
}

// Copies the text in a single pass. Inserted values are not scanned again, so a brace inside a
// value stays as it is. With model "a" and lang "pt", "{model}-{lang}.mov" gives "a-pt.mov". A "}"
// with no opening brace is copied as ordinary text.
Result<std::string> fill_template(const std::string& text,
                                  const std::map<std::string, std::string>& vars) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      out += text[i];
      continue;
    }
    const auto close = text.find('}', i);
    if (close == std::string::npos) {
      return fail("chave sem fechamento no modelo de nome: " + text);
    }
    const std::string name = text.substr(i + 1, close - i - 1);
    const auto it = vars.find(name);
    if (it == vars.end()) {
      return fail("variável desconhecida no modelo de nome: {" + name + "}");
    }
    out += it->second;
    // Lands on the closing brace; the loop's own increment then steps past it.
    i = close;
  }
  return out;
}

namespace {

// Collects "<path>: <message>" lines.
struct Problems {
  // An empty list means success so far. Checks add a line and carry on, so one run can report
  // several mistakes.
  std::vector<std::string> lines;
  void add(const std::string& path, const std::string& message) {
    lines.push_back(path + ": " + message);
  }
};

bool is_file(const fs::path& path) {
  // stat follows symbolic links, so a link to a regular file counts. A folder, a missing file or a
  // failed lookup does not.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

fs::path resolve(const fs::path& base, const std::string& path) {
  // An absolute path replaces the base altogether. A relative one is joined and its ".." parts are
  // folded without touching the disk: "/p/planos" with "../tela.png" gives "/p/tela.png".
  return (base / path).lexically_normal();
}

// Both bounds are included. 1080.0 is refused because JSON reads it as a floating-point number,
// and an integer too large for int64 turns negative and falls below the lower bound.
std::optional<std::uint32_t> whole_in(const Json& value, std::uint32_t low, std::uint32_t high) {
  if (!value.is_number_integer()) {
    return std::nullopt;
  }
  const auto n = value.get<std::int64_t>();
  if (n < low || n > high) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

// The settings a variation (or the plan's top level) may give.
struct Settings {
  // An empty field means "not given", which merge needs to tell a setting left out from one that
  // was chosen.
  std::optional<std::string> aspect_ratio;
  std::optional<double> duration;
  std::optional<std::string> format;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> fps;
  std::optional<std::string> name;
};

// Overwrites only the fields that are present and valid, so calling it again on the same Settings
// layers one object over another. A bad value adds a problem and leaves the earlier value in
// place. It accepts every setting at any level; each caller checks which fields may appear there.
void read_settings(const Json& object, const std::string& path, const Catalog& catalog,
                   Settings& settings, Problems& problems) {
  if (object.contains("aspectRatio")) {
    const auto& v = object["aspectRatio"];
    // The type is tested first because get<std::string>() throws on a value that is not a string.
    if (!v.is_string() || !catalog.formats.contains(v.get<std::string>())) {
      std::string known;
      for (const auto& [key, size] : catalog.formats) {
        known += (known.empty() ? "" : ", ") + key;
      }
      problems.add(path + ".aspectRatio",
                   "proporção desconhecida " + v.dump() + " (use " + known + ")");
    } else {
      settings.aspect_ratio = v.get<std::string>();
    }
  }
  if (object.contains("duration")) {
    const auto& v = object["duration"];
    // The comparisons are negated so that a value that is not a number would fail them as well.
    if (!v.is_number() || !(v.get<double>() >= 0.1) || !(v.get<double>() <= 3600)) {
      problems.add(path + ".duration", "duração precisa ser um número de segundos de 0.1 a 3600");
    } else {
      settings.duration = v.get<double>();
    }
  }
  if (object.contains("format")) {
    const auto& v = object["format"];
    if (!v.is_string() || !extension_of(v.get<std::string>())) {
      problems.add(path + ".format",
                   "formato desconhecido " + v.dump() + " (prores, mp4, webm-alpha, png-sequence)");
    } else {
      settings.format = v.get<std::string>();
    }
  }
  if (object.contains("height")) {
    if (auto h = whole_in(object["height"], 16, 4320)) {
      settings.height = h;
    } else {
      problems.add(path + ".height", "altura precisa ser um número inteiro de 16 a 4320");
    }
  }
  if (object.contains("fps")) {
    if (auto f = whole_in(object["fps"], 1, 120)) {
      settings.fps = f;
    } else {
      problems.add(path + ".fps", "fps precisa ser um número inteiro de 1 a 120");
    }
  }
  if (object.contains("name")) {
    if (!object["name"].is_string() || object["name"].get<std::string>().empty()) {
      problems.add(path + ".name", "o modelo de nome precisa ser um texto");
    } else {
      settings.name = object["name"].get<std::string>();
    }
  }
}

// Fields set in `from` win and empty ones leave `into` alone: over fps 60, an entry with fps 24
// gives 24 and an entry without fps keeps 60.
void merge(Settings& into, const Settings& from) {
  if (from.aspect_ratio) into.aspect_ratio = from.aspect_ratio;
  if (from.duration) into.duration = from.duration;
  if (from.format) into.format = from.format;
  if (from.height) into.height = from.height;
  if (from.fps) into.fps = from.fps;
  if (from.name) into.name = from.name;
}

// One entry of the variants list or of a matrix axis, checked on its own.
struct Entry {
  std::string path;
  Settings settings;
  // The device stays 0 when the entry names none, so the change goes to the first device.
  // color_hex and site are left empty at this stage, because both depend on the model the device
  // has once all entries are merged.
  DeviceChange change;
  std::optional<std::string> color;  // as written: a colour name or "#rrggbb"
  std::optional<std::string> lang;
};

// A field that read_entry or read_settings learns to read must be listed here too, or plans that
// use it are refused as having an unknown field.
const std::set<std::string> kEntryFields = {"device", "modelId", "color",       "screen",
                                            "site",   "lang",    "aspectRatio", "duration",
                                            "format", "height",  "fps",         "name"};

// Used both for a single entry that gives the two and for entries of different axes that only
// clash once merged.
constexpr const char* kScreenAndSite =
    "a tela de um aparelho mostra uma imagem (\"screen\") ou um site (\"site\"), não os dois";

// Returns an entry even when parts of it are wrong, leaving the bad fields unset. That is harmless
// only because parse_plan stops on a non-empty problem list before it uses the entries.
Entry read_entry(const Json& json, const std::string& path, const fs::path& base,
                 std::size_t device_count, const Catalog& catalog, Problems& problems) {
  Entry entry{path, {}, {}, {}, {}};
  if (!json.is_object()) {
    problems.add(path, "cada variação precisa ser um objeto");
    return entry;
  }
  for (const auto& [key, value] : json.items()) {
    if (!kEntryFields.contains(key)) {
      std::string where = path;
      where.append(".").append(key);
      problems.add(where, "campo desconhecido");
    }
  }
  read_settings(json, path, catalog, entry.settings, problems);
  if (json.contains("device")) {
    // Devices count from 0, so with two devices 0 and 1 pass and 2 is refused. If the base project
    // yielded no devices, every index given is reported.
    if (auto d = whole_in(json["device"], 0, 1000); d && *d < device_count) {
      entry.change.device = *d;
    } else {
      problems.add(path + ".device", "o projeto não tem o aparelho " + json["device"].dump() +
                                         " (tem " + std::to_string(device_count) +
                                         ", contados de 0)");
    }
  }
  if (json.contains("modelId")) {
    const auto& v = json["modelId"];
    if (!v.is_string() || !catalog.models.contains(v.get<std::string>())) {
      problems.add(path + ".modelId", "modelo de aparelho desconhecido: " + v.dump());
    } else {
      entry.change.model_id = v.get<std::string>();
    }
  }
  if (json.contains("color")) {
    if (!json["color"].is_string()) {
      problems.add(path + ".color", "a cor precisa ser um nome do catálogo ou #rrggbb");
    } else {
      entry.color = json["color"].get<std::string>();
    }
  }
  if (json.contains("screen")) {
    const auto& v = json["screen"];
    if (!v.is_string()) {
      problems.add(path + ".screen", "a imagem da tela precisa ser um caminho");
    } else if (const auto file = resolve(base, v.get<std::string>()); !is_file(file)) {
      problems.add(path + ".screen", "imagem não encontrada: " + file.string());
    } else {
      // Keeps the resolved path, which is absolute because the base folder is, so it no longer
      // depends on the working directory.
      entry.change.screen = file;
    }
  }
  if (json.contains("site")) {
    const auto& v = json["site"];
    const auto url = v.is_string() ? check_site_address(v.get<std::string>())
                                   : Result<std::string>(fail("precisa ser um endereço http(s)"));
    if (!url) {
      problems.add(path + ".site", "endereço de site inválido " + v.dump() + ": " + url.error());
    } else if (json.contains("screen")) {
      problems.add(path + ".site", kScreenAndSite);
    } else {
      entry.change.site_url = *url;
    }
  }
  if (json.contains("lang")) {
    if (!json["lang"].is_string()) {
      problems.add(path + ".lang", "o idioma precisa ser um texto");
    } else {
      entry.lang = json["lang"].get<std::string>();
    }
  }
  return entry;
}

// Case-sensitive catalogue name, or the hex itself in any case.
std::optional<Catalog::Color> find_color(const std::vector<Catalog::Color>& colors,
                                         const std::string& wanted) {
  // Each colour is tried by name and then by hex before the next one, and the first match in
  // catalogue order wins. "#FFAA00" finds a colour stored as "#ffaa00".
  for (const auto& color : colors) {
    if (color.name == wanted) {
      return color;
    }
    std::string a = color.hex;
    std::string b = wanted;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    if (a == b) {
      return color;
    }
  }
  return std::nullopt;
}

// A file name of the outputs' folder, nothing that leaves it or hides.
bool plain_file_name(const std::string& name) {
  // The empty test comes first because front() needs a character. The leading dot rules out ".."
  // as well as hidden files, and the zero byte is tested because a JSON string can carry one,
  // which would cut the path short in C calls.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.front() != '.';
}

}  // namespace

// `file` is not opened here; it only supplies the folder that relative paths start from.
Result<Plan> parse_plan(const Json& json, const fs::path& file, const Catalog& catalog) {
  Problems problems;
  Plan plan;
  // The path is made absolute before its parent is taken, since a bare "plano.json" has an empty
  // parent path.
  plan.file = fs::absolute(file).lexically_normal();
  const fs::path base = plan.file.parent_path();
  if (!json.is_object()) {
    return fail("$: o plano precisa ser um objeto JSON");
  }
  for (const auto& [key, value] : json.items()) {
    if (key != "$schema" && key != "project" && key != "output" && key != "variants" &&
        key != "matrix" && key != "aspectRatio" && key != "duration") {
      problems.add("$." + key, "campo desconhecido");
    }
  }

  // The base project and its devices' models.
  std::vector<std::string> base_models;
  // Runs in step with base_models: position n in both lists belongs to device n of the base
  // project.
  std::vector<std::string> base_colors;
  if (!json.contains("project") || !json["project"].is_string()) {
    problems.add("$.project", "falta o caminho do projeto base");
  } else {
    plan.project = resolve(base, json["project"].get<std::string>());
    auto text = read_file(plan.project);
    if (!text) {
      problems.add("$.project", "projeto não encontrado: " + plan.project.string());
    } else {
      const auto project = Json::parse(*text, nullptr, false);
      // Points into `project`, so it is valid only inside this block. Each level is tested with
      // contains first, because [] on a constant object must not be given a missing key.
      const Json* devices = nullptr;
      if (project.is_object() && project.contains("project") && project["project"].is_object() &&
          project["project"].contains("devices") && project["project"]["devices"].is_array()) {
        devices = &project["project"]["devices"];
      }
      if (devices == nullptr) {
        problems.add("$.project", "não é um projeto do Pravelin: " + plan.project.string());
      } else {
        // A device that is not an object still adds two empty strings, otherwise the devices after
        // it would shift to the wrong number.
        for (const auto& device : *devices) {
          base_models.push_back(device.is_object() ? device.value("modelId", "") : "");
          base_colors.push_back(device.is_object() ? device.value("color", "") : "");
        }
      }
    }
  }

  Settings defaults;
  // Settings stack from here: built-in values, then the top level, then "output", then the entries
  // of a variant. These three fields therefore always hold a value when variants are built, which
  // lets them be dereferenced there without a test.
  defaults.format = "prores";
  defaults.height = 1080;
  defaults.fps = 60;
  read_settings(json, "$", catalog, defaults, problems);
  if (!json.contains("output") || !json["output"].is_object()) {
    problems.add("$.output", "falta a saída (folder, name, format, height, fps)");
  } else {
    const auto& output = json["output"];
    for (const auto& [key, value] : output.items()) {
      if (key != "folder" && key != "name" && key != "format" && key != "height" && key != "fps") {
        problems.add("$.output." + key, "campo desconhecido");
      }
    }
    read_settings(output, "$.output", catalog, defaults, problems);
    // Required even if every variation brings its own name. A name that is present but not usable
    // has already been reported by read_settings.
    if (!output.contains("name")) {
      problems.add("$.output.name",
                   "falta o modelo de nome, por exemplo {model}-{color}-{lang}.mov");
    }
    if (output.contains("folder") && !output["folder"].is_string()) {
      problems.add("$.output.folder", "a pasta precisa ser um caminho");
    }
    plan.folder = resolve(base, output.value("folder", std::string(".")));
  }

  // The combinations: the explicit list, or one entry of every axis.
  std::vector<std::vector<Entry>> combinations;
  const std::size_t device_count = base_models.size();
  // The two sides are equal when both keys are present or both are missing, and either case is an
  // error.
  if (json.contains("variants") == json.contains("matrix")) {
    problems.add("$",
                 "o plano precisa de \"variants\" (uma lista) ou \"matrix\" (eixos combinados), e "
                 "só um deles");
  } else if (json.contains("variants")) {
    const auto& list = json["variants"];
    if (!list.is_array() || list.empty()) {
      problems.add("$.variants", "precisa ser uma lista não vazia de variações");
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        // Each listed variation becomes a combination of one entry, so the loop that builds
        // variants treats a list and a matrix alike.
        combinations.push_back({read_entry(list[i], "$.variants[" + std::to_string(i) + "]", base,
                                           device_count, catalog, problems)});
      }
    }
  } else {
    const auto& matrix = json["matrix"];
    if (!matrix.is_object() || matrix.empty()) {
      problems.add("$.matrix", "precisa ser um objeto de eixos, cada um uma lista de variações");
    } else {
      // The product has to start from one empty combination; starting from none would leave
      // nothing to extend.
      combinations.push_back({});
      for (const auto& [axis, values] : matrix.items()) {
        const std::string path = "$.matrix." + axis;
        if (!values.is_array() || values.empty()) {
          problems.add(path, "cada eixo precisa ser uma lista não vazia");
          // A bad axis is skipped so that the remaining axes are still checked. The plan fails
          // afterwards in any case.
          continue;
        }
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < values.size(); ++i) {
          entries.push_back(read_entry(values[i], path + "[" + std::to_string(i) + "]", base,
                                       device_count, catalog, problems));
        }
        std::vector<std::vector<Entry>> next;
        // Extends every combination so far with every entry of this axis. Axes of 2 and 3 entries
        // grow the list from 1 to 2 to 6, and the last axis changes fastest: a0 b0, a0 b1, a0 b2,
        // a1 b0 and so on. Variant numbers follow this order.
        for (const auto& combination : combinations) {
          for (const auto& entry : entries) {
            next.push_back(combination);
            next.back().push_back(entry);
          }
        }
        combinations = std::move(next);
      }
    }
  }
  if (!problems.lines.empty()) {
    std::string text;
    for (const auto& line : problems.lines) {
      text += (text.empty() ? "" : "\n") + line;
    }
    return fail(text);
  }

  std::map<std::string, std::string> outputs;  // name → where
  // The derived project, stamp and log of a variant are named by its output's
  // stem (projetos/<stem>.pravelin): two outputs may not share one.
  std::map<std::string, std::pair<std::string, std::string>> stems;  // stem → (name, where)
  for (std::size_t index = 0; index < combinations.size(); ++index) {
    Variant variant;
    variant.index = index;
    Settings settings = defaults;
    // Keyed by device so that entries about the same device join into one change: a model from one
    // axis and a colour from another both reach device 0. When two entries set the same field, the
    // later one wins.
    std::map<std::size_t, DeviceChange> changes;
    std::map<std::size_t, std::pair<std::string, std::string>> colors;  // device → (wanted, path)
    std::string lang;
    for (const auto& entry : combinations[index]) {
      variant.where += (variant.where.empty() ? "" : " + ") + entry.path;
      merge(settings, entry.settings);
      auto& change = changes[entry.change.device];
      change.device = entry.change.device;
      if (entry.change.model_id) change.model_id = entry.change.model_id;
      if (entry.change.screen) change.screen = entry.change.screen;
      if (entry.change.site_url) change.site_url = entry.change.site_url;
      // The colour is kept as written, along with the path of its entry, because it can only be
      // looked up once the final model is known and the message should still point at its source.
      if (entry.color) colors[entry.change.device] = {*entry.color, entry.path + ".color"};
      if (entry.lang) lang = *entry.lang;
    }
    // Colours are checked against the model each device ends up with.
    std::string color_name;
    if (device_count > 0) {
      changes[0].device = 0;  // device 0 names the output even when unchanged
    }
    for (auto& [device, change] : changes) {
      const std::string model = change.model_id.value_or(base_models.at(device));
      const auto known = catalog.models.find(model);
      if (known == catalog.models.end()) {
        problems.add(variant.where, "modelo de aparelho desconhecido no projeto base: " + model);
        continue;
      }
      // read_entry sees one entry at a time, so a picture from one axis and a site from another
      // can only be caught here.
      if (change.screen && change.site_url) {
        problems.add(variant.where, "aparelho " + std::to_string(device) + ": " + kScreenAndSite);
        continue;
      }
      if (change.site_url) {
        const auto geometry = catalog.screens.find(model);
        if (geometry == catalog.screens.end()) {
          problems.add(variant.where, "o modelo " + model + " não tem tela para mostrar sites");
          continue;
        }
        // The geometry comes from the final model, so one address shown on models with different
        // screens needs a recording for each.
        change.site = SiteKey{*change.site_url, geometry->second};
      }
      // A requested colour must exist for the final model. With none requested, the base project's
      // colour stays if this model has it, and otherwise a newly chosen model takes its first
      // colour. If none of these applies, color_hex stays empty, and for device 0 {color} becomes
      // empty text.
      if (const auto wanted = colors.find(device); wanted != colors.end()) {
        const auto color = find_color(known->second, wanted->second.first);
        if (!color) {
          std::string names;
          for (const auto& c : known->second) {
            names += (names.empty() ? "" : ", ") + c.name;
          }
          std::string message = "cor desconhecida para ";
          message.append(model).append(": \"").append(wanted->second.first).append("\" (use ");
          message.append(names).append(")");
          problems.add(wanted->second.second, message);
          continue;
        }
        // Takes the catalogue's own hex and name, so a plan may write either one and {color} still
        // gives the name.
        change.color_hex = color->hex;
        if (device == 0) color_name = color->name;
      } else if (const auto kept = find_color(known->second, base_colors.at(device))) {
        // The device keeps its colour when its model has it.
        if (change.model_id) change.color_hex = kept->hex;
        if (device == 0) color_name = kept->name;
      } else if (change.model_id && !known->second.empty()) {
        change.color_hex = known->second.front().hex;  // a new model starts in its first colour
        if (device == 0) color_name = known->second.front().name;
      }
      // Device 0 is listed even when nothing about it changes, so a change may hold nothing but
      // its device number.
      variant.devices.push_back(change);
    }
    variant.aspect_ratio = settings.aspect_ratio;
    variant.duration = settings.duration;
    variant.format = *settings.format;
    variant.height = *settings.height;
    variant.fps = *settings.fps;
    const std::string ext = *extension_of(variant.format);
    // {model} and {color} describe device 0 alone, whatever happens to the others. {index} counts
    // from 1, while variant.index counts from 0.
    variant.vars = {{"model", device_count > 0 ? (changes.contains(0) && changes[0].model_id
                                                      ? *changes[0].model_id
                                                      : base_models[0])
                                               : std::string()},
                    {"color", color_name},
                    {"lang", lang},
                    {"index", std::to_string(index + 1)},
                    {"format", variant.format},
                    {"ext", ext}};
    auto name = fill_template(settings.name.value_or(""), variant.vars);
    if (!name) {
      problems.add("$.output.name", name.error());
      // Leaves the loop at the first template error, so a mistake in the shared template is
      // reported once and not again for each variant.
      break;
    }
    // The order of these tests matters: a name is entered in the two maps only after it has passed
    // as a plain file name with the right extension.
    if (!plain_file_name(*name)) {
      problems.add(variant.where,
                   "o nome da saída precisa ser um arquivo dentro da pasta, sem \"/\" nem ponto no "
                   "início: \"" +
                       *name + "\"");
    } else if (!name->ends_with("." + ext)) {
      // A fixed ".mov" fails as soon as a variation picks mp4, whereas "{model}.{ext}" follows the
      // format.
      problems.add(variant.where, "o nome \"" + *name + "\" precisa terminar em ." + ext +
                                      " para o formato " + variant.format);
    } else if (const auto [it, fresh] = outputs.emplace(*name, variant.where); !fresh) {
      // emplace leaves an existing entry untouched, so `it` points at the earlier variant and the
      // message can name both.
      problems.add("$.output.name", "duas variações gravariam o mesmo arquivo \"" + *name +
                                        "\": " + it->second + " e " + variant.where);
    } else if (const auto [same, free] =
                   stems.try_emplace(fs::path(*name).stem().string(), *name, variant.where);
               !free) {
      // "a.mov" and "a.mp4" are different outputs and pass the test above, but both have the stem
      // "a".
      problems.add("$.output.name", "\"" + same->second.first + "\" e \"" + *name +
                                        "\" dividiriam o projeto derivado projetos/" + same->first +
                                        ".pravelin: " + same->second.second + " e " +
                                        variant.where + " (ponha {format} no nome)");
    }
    variant.output = *name;
    plan.variants.push_back(std::move(variant));
  }
  if (!problems.lines.empty()) {
    std::string text;
    for (const auto& line : problems.lines) {
      text += (text.empty() ? "" : "\n") + line;
    }
    return fail(text);
  }
  return plan;
}

Result<Plan> load_plan(const fs::path& file, const Catalog& catalog) {
  auto text = read_file(file);
  if (!text) {
    return fail("$: o plano não abriu: " + text.error());
  }
  // Json is the ordered type, so matrix axes expand in the order they are written. Valid JSON that
  // is not an object passes here and is refused by parse_plan.
  const auto json = Json::parse(*text, nullptr, false);
  if (json.is_discarded()) {
    return fail("$: o plano não é JSON: " + file.string());
  }
  return parse_plan(json, file, catalog);
}

}  // namespace pravelin::batch
