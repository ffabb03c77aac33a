#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/files.hpp"
#include "common/testing/temp_dir.hpp"
#include "common/version.hpp"
#include "updater/archive.hpp"
#include "updater/feed.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"

namespace fs = std::filesystem;
using namespace pravelin::updater;
using pravelin::testing::TempDir;

namespace {

std::string base64_of(const std::string& text) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(text[i]) << 16) |
                       (static_cast<unsigned char>(text[i + 1]) << 8) |
                       static_cast<unsigned char>(text[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(n >> shift) & 63]);
  }
  if (i < text.size()) {
    unsigned n = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    out.push_back(i + 1 < text.size() ? alphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string slurp(const fs::path& path) { return *pravelin::read_file(path); }

void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
}

}  // namespace

TEST(UpdaterVersion, OrderTable) {
  const struct {
    const char* a;
    const char* b;
    int expected;  // sign of a <=> b
  } cases[] = {
      {"0.1.9", "0.1.8", 1},
      {"0.1.10", "0.1.9", 1},
      {"0.2.0", "0.1.99", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.1.8", "0.1.8", 0},
      {"v0.1.8", "0.1.8", 0},
      {"0.1.8+build.7", "0.1.8", 0},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
  };
  for (const auto& c : cases) {
    const auto a = parse_version(c.a);
    const auto b = parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    const auto order = compare(*a, *b);
    const int sign = std::is_lt(order) ? -1 : std::is_gt(order) ? 1 : 0;
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
  }
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b",
                          "1.2.3+", " 1.2.3", "1.2.-3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(bad)) << bad;
  }
  EXPECT_TRUE(is_newer("0.1.9", "0.1.8"));
  EXPECT_FALSE(is_newer("0.1.8", "0.1.8"));
  EXPECT_FALSE(is_newer("0.1.7", "0.1.8"));
  EXPECT_FALSE(is_newer("garbage", "0.1.8"));
}

// A throwaway key from Debian's minisign; files signed both ways.
class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run(std::string(MINISIGN_PROGRAM) + " -G -W -q -p " + (dir_.path() / "k.pub").string() +
        " -s " + (dir_.path() / "k.sec").string());
    run(std::string(MINISIGN_PROGRAM) + " -G -W -q -p " + (dir_.path() / "other.pub").string() +
        " -s " + (dir_.path() / "other.sec").string());
    std::ofstream(dir_.path() / "payload") << "the update archive's bytes\n";
    sign("k.sec", "payload", "hashed.minisig", "");
    sign("k.sec", "payload", "legacy.minisig", " -l");
    sign("other.sec", "payload", "other.minisig", "");
  }
  void sign(const char* key, const char* file, const char* out, const char* flags) {
    run(std::string(MINISIGN_PROGRAM) + " -S -q" + flags + " -s " + (dir_.path() / key).string() +
        " -m " + (dir_.path() / file).string() + " -x " + (dir_.path() / out).string() +
        " -t 'file:payload'");
  }
  PublicKey key(const char* name = "k.pub") {
    auto parsed = parse_public_key(base64_of(slurp(dir_.path() / name)));
    EXPECT_TRUE(parsed) << parsed.error();
    return *parsed;
  }
  Signature signature(const char* name) {
    auto parsed = parse_signature(base64_of(slurp(dir_.path() / name)));
    EXPECT_TRUE(parsed) << parsed.error();
    return *parsed;
  }
  TempDir dir_;
};

TEST_F(MinisignTest, BuildSettingIsTheBase64OfTheKeyFile) {
  EXPECT_EQ(base64_of(slurp(dir_.path() / "k.pub")).size(), 152U);
  // The file's own text is accepted too.
  EXPECT_TRUE(parse_public_key(slurp(dir_.path() / "k.pub")));
}

TEST_F(MinisignTest, GoodSignaturesOfBothForms) {
  const std::string payload = slurp(dir_.path() / "payload");
  const Signature hashed = signature("hashed.minisig");
  const Signature legacy = signature("legacy.minisig");
  EXPECT_TRUE(hashed.prehashed);
  EXPECT_FALSE(legacy.prehashed);
  EXPECT_EQ(hashed.trusted_comment, "file:payload");
  for (const Signature* sig : {&hashed, &legacy}) {
    EXPECT_TRUE(verify(key(), *sig, payload));
    EXPECT_TRUE(verify_file(key(), *sig, dir_.path() / "payload"));
    EXPECT_FALSE(verify(key(), *sig, payload + "x"));
  }
}

TEST_F(MinisignTest, EveryFlippedSignatureByteIsRefused) {
  const std::string payload = slurp(dir_.path() / "payload");
  const Signature good = signature("hashed.minisig");
  for (std::size_t i = 0; i < good.signature.size(); ++i) {
    Signature bad = good;
    bad.signature[i] ^= 0x01;
    EXPECT_FALSE(verify(key(), bad, payload)) << "signature byte " << i;
  }
  for (std::size_t i = 0; i < good.global_signature.size(); ++i) {
    Signature bad = good;
    bad.global_signature[i] ^= 0x80;
    EXPECT_FALSE(verify(key(), bad, payload)) << "global signature byte " << i;
  }
  Signature edited = good;
  edited.trusted_comment = "file:another";
  const auto refused = verify(key(), edited, payload);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "o comentário confiável da assinatura não confere");
  // The legacy and pre-hashed forms are not interchangeable.
  Signature swapped = good;
  swapped.prehashed = false;
  EXPECT_FALSE(verify(key(), swapped, payload));
}

TEST_F(MinisignTest, AnotherKeyIsRefusedByItsId) {
  const auto refused = verify(key(), signature("other.minisig"), slurp(dir_.path() / "payload"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "a atualização foi assinada com outra chave");
  // Same key id, another key: the signature itself fails.
  PublicKey forged = key("other.pub");
  forged.key_id = key().key_id;
  EXPECT_FALSE(verify(forged, signature("hashed.minisig"), slurp(dir_.path() / "payload")));
}

TEST_F(MinisignTest, MalformedTextsAreRefused) {
  const std::string sig_file = slurp(dir_.path() / "hashed.minisig");
  const std::string pub_file = slurp(dir_.path() / "k.pub");
  for (const std::string& bad :
       {std::string(""), std::string("not base64 !!"), base64_of(sig_file).substr(1),
        base64_of("untrusted comment: x\nRUQ\ntrusted comment: y\nAAAA\n"),
        sig_file.substr(0, sig_file.size() / 2), base64_of(pub_file)}) {
    EXPECT_FALSE(parse_signature(bad)) << bad;
  }
  for (const std::string& bad : {std::string(""), std::string("%%%%"), base64_of(sig_file),
                                 base64_of(pub_file).substr(0, 100)}) {
    EXPECT_FALSE(parse_public_key(bad)) << bad;
  }
}

TEST(UpdaterArchive, EntryTable) {
  using K = ArchiveEntry::Kind;
  const struct {
    ArchiveEntry entry;
    bool allowed;
  } cases[] = {
      {{"bin/pravelin", K::File, ""}, true},
      {{"./bin/", K::Folder, ""}, true},
      {{"share/pravelin/library/models/a.glb", K::File, ""}, true},
      {{"bin/acervo-link", K::Symlink, "acervo"}, true},
      {{"share/x", K::Symlink, "../bin/pravelin"}, true},
      {{"bin/hard", K::Hardlink, "bin/pravelin"}, true},
      {{"", K::File, ""}, false},
      {{"/etc/passwd", K::File, ""}, false},
      {{"../outside", K::File, ""}, false},
      {{"bin/../../outside", K::File, ""}, false},
      {{"bin/..", K::Folder, ""}, false},
      {{"bin/escape", K::Symlink, "/etc"}, false},
      {{"bin/escape", K::Symlink, "../../etc"}, false},
      {{"escape", K::Symlink, ".."}, false},
      {{"bin/escape", K::Symlink, ""}, false},
      {{"bin/hard", K::Hardlink, "/etc/shadow"}, false},
      {{"bin/hard", K::Hardlink, "../x"}, false},
      {{"dev/sda", K::Other, ""}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<bool>(check_entry(c.entry)), c.allowed)
        << c.entry.path << " -> " << c.entry.link;
  }
}

namespace {

struct TarEntry {
  std::string path;
  mode_t type;
  std::string content_or_link;
  mode_t perm = 0755;
};

void write_tar(const fs::path& path, const std::vector<TarEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.perm);
    if (e.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, e.content_or_link.c_str());
    } else if (e.type == AE_IFREG) {
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content_or_link.size()));
    }
    archive_write_header(a, entry);
    if (e.type == AE_IFREG) {
      archive_write_data(a, e.content_or_link.data(), e.content_or_link.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

std::vector<TarEntry> version_tree(const std::string& marker) {
  return {{"bin", AE_IFDIR, ""},
          {"bin/pravelin", AE_IFREG, "#!/bin/sh\necho " + marker + "\n"},
          {"share", AE_IFDIR, ""},
          {"share/pravelin", AE_IFLNK, "../bin"}};
}

}  // namespace

TEST(UpdaterInstall, NewVersionBesideTheOldAndCurrentSwitched) {
  TempDir dir;
  const fs::path root = dir.path() / "lib" / "pravelin";
  fs::create_directories(root / "0.1.8" / "bin");
  std::ofstream(root / "0.1.8" / "bin" / "pravelin") << "old";
  fs::create_directory_symlink("0.1.8", root / "current");
  EXPECT_EQ(install_root(root / "0.1.8" / "bin" / "pravelin"), root);
  EXPECT_FALSE(install_root(dir.path() / "build" / "shell" / "pravelin"));

  write_tar(dir.path() / "good.tar.gz", version_tree("0.1.9"));
  ASSERT_TRUE(install_version(root, "0.1.9", dir.path() / "good.tar.gz"));
  EXPECT_EQ(fs::read_symlink(root / "current"), "0.1.9");
  EXPECT_EQ(slurp(root / "current" / "bin" / "pravelin"), "#!/bin/sh\necho 0.1.9\n");
  EXPECT_EQ(slurp(root / "0.1.8" / "bin" / "pravelin"), "old");
  EXPECT_FALSE(install_version(root, "0.1.9", dir.path() / "good.tar.gz"));  // already current

  // Hostile or broken archives leave everything as it was, with nothing left behind.
  const auto listing = [&root] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      names.push_back(e.path().lexically_relative(root).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  auto escaping = version_tree("x");
  escaping.push_back({"share/../../../escaped", AE_IFREG, "x"});
  auto linked = version_tree("x");
  linked.push_back({"out", AE_IFLNK, "../.."});
  linked.push_back({"out/escaped", AE_IFREG, "x"});
  auto device = version_tree("x");
  device.push_back({"null", AE_IFCHR, ""});
  auto through_link = version_tree("x");
  through_link.push_back({"up", AE_IFLNK, "."});
  through_link.push_back({"up/hop", AE_IFLNK, "../escaped"});
  // Each link looks inside on its own; resolved together, "velho" is the
  // running version's program beside the tree.
  auto chained = version_tree("x");
  chained.push_back({"x", AE_IFDIR, ""});
  chained.push_back({"share/velho", AE_IFLNK, "../x/b/../0.1.8/bin/pravelin"});
  chained.push_back({"x/b", AE_IFLNK, ".."});
  auto dangling = version_tree("x");
  dangling.push_back({"share/nada", AE_IFLNK, "../bin/nao-existe"});
  const std::vector<std::pair<const char*, std::vector<TarEntry>>> bad = {
      {"escaping", escaping},
      {"linked", linked},
      {"device", device},
      {"through-link", through_link},
      {"chained-links", chained},
      {"dangling-link", dangling},
      {"no-program", {{"bin", AE_IFDIR, ""}}}};
  for (const auto& [name, entries] : bad) {
    const fs::path tar = dir.path() / (std::string(name) + ".tar.gz");
    write_tar(tar, entries);
    EXPECT_FALSE(install_version(root, "0.2.0", tar)) << name;
    EXPECT_EQ(listing(), before) << name;
  }
  // A truncated archive.
  const std::string whole = slurp(dir.path() / "good.tar.gz");
  std::ofstream(dir.path() / "cut.tar.gz", std::ios::binary) << whole.substr(0, whole.size() / 2);
  EXPECT_FALSE(install_version(root, "0.2.0", dir.path() / "cut.tar.gz"));
  EXPECT_EQ(listing(), before);
  EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
  EXPECT_FALSE(fs::exists(dir.path() / "lib" / "escaped"));
}

TEST(UpdaterInstall, ModesKeepNoSpecialBitsAndNothingOthersMayWrite) {
  TempDir dir;
  const fs::path root = dir.path() / "lib" / "pravelin";
  fs::create_directories(root / "0.1.8" / "bin");
  fs::create_directory_symlink("0.1.8", root / "current");
  auto tree = version_tree("0.1.9");
  tree.push_back({"tmp", AE_IFDIR, "", 01777});
  tree.push_back({"share/aberto", AE_IFREG, "x", 0666});
  tree.push_back({"bin/suid", AE_IFREG, "x", 04755});
  write_tar(dir.path() / "modes.tar.gz", tree);
  const mode_t mask = ::umask(0);  // only the archive's modes count here
  const pravelin::Status installed = install_version(root, "0.1.9", dir.path() / "modes.tar.gz");
  ::umask(mask);
  ASSERT_TRUE(installed) << installed.error();
  const struct {
    const char* path;
    mode_t mode;
  } expected[] = {
      {"tmp", 0755}, {"share/aberto", 0644}, {"bin/suid", 0755}, {"bin/pravelin", 0755}};
  for (const auto& e : expected) {
    struct stat st {};
    ASSERT_EQ(::lstat((root / "0.1.9" / e.path).c_str(), &st), 0) << e.path;
    EXPECT_EQ(st.st_mode & 07777, e.mode) << e.path;
  }
}

TEST(UpdaterFeed, TheSignedVersionIsTheOneInstalled) {
  const struct {
    const char* comment;
    const char* offered;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"pravelin 0.1.9 linux-x86_64", "0.1.9", "0.1.9"},
      {"pravelin 0.1.9", "0.1.9", "0.1.9"},
      {"pravelin  1.0.0-rc.1  linux-x86_64", "1.0.0-rc.1", "1.0.0-rc.1"},
      {"pravelin 0.1.7", "99.0.0", nullptr},  // an old archive under a new name
      {"pravelin 0.1.7", "0.1.7", nullptr},   // a rollback, even when offered as such
      {"pravelin 0.1.8", "0.1.8", nullptr},   // the running version
      {"pravelin 0.1.9 windows-x86_64", "0.1.9", nullptr},
      {"file:payload", "0.1.9", nullptr},
      {"timestamp:1700000000\tfile:pravelin.tar.gz", "0.1.9", nullptr},
      {"pravelin", "0.1.9", nullptr},
      {"pravelin 0.1.9 linux-x86_64 extra", "0.1.9", nullptr},
      {"", "0.1.9", nullptr},
  };
  for (const auto& c : cases) {
    const auto version = signed_version(c.comment, c.offered, "0.1.8", "linux-x86_64");
    if (c.expected != nullptr) {
      ASSERT_TRUE(version) << c.comment << ": " << version.error();
      EXPECT_EQ(*version, c.expected);
    } else {
      EXPECT_FALSE(version) << c.comment << " offered as " << c.offered;
    }
  }
}

TEST(UpdaterFeed, AnswersTable) {
  const std::string top =
      R"({"version":"0.1.9","notes":"n","pub_date":"2026-12-17T00:00:00Z","url":"https://h/a.tar.gz","signature":"c2ln"})";
  const std::string platforms =
      R"({"version":"0.1.9","notes":"n","pub_date":"d","platforms":{"linux-x86_64":{"url":"http://127.0.0.1:1/a","signature":"c2ln"}}})";
  const struct {
    std::string body;
    const char* outcome;  // "update", "none" or "error"
  } cases[] = {
      {top, "update"},
      {platforms, "update"},
      {R"({"version":"0.1.8","url":"https://h/a","signature":"s"})", "none"},
      {R"({"version":"0.1.7","url":"https://h/a","signature":"s"})", "none"},
      {"not json", "error"},
      {"[1,2]", "error"},
      {R"({"notes":"n","url":"https://h/a","signature":"s"})", "error"},
      {R"({"version":"0.1.9","signature":"s"})", "error"},
      {R"({"version":"0.1.9","url":"https://h/a"})", "error"},
      {R"({"version":"zero","url":"https://h/a","signature":"s"})", "error"},
      {R"({"version":"0.1.9","url":"file:///etc/passwd","signature":"s"})", "error"},
      {R"({"version":"0.1.9","url":"ftp://h/a","signature":"s"})", "error"},
      {R"({"version":"0.1.9","platforms":{"windows-x86_64":{"url":"https://h/a","signature":"s"}}})",
       "error"},
      {R"({"version":"0.1.9","url":"https://h/a","signature":"s","size":-1})", "error"},
      {R"({"version":"0.1.9","url":"https://h/a","signature":"s","size":"10"})", "error"},
      {R"({"version":"0.1.9","url":"https://h/a","signature":"s","size":1.5})", "error"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_feed(c.body, "0.1.8", "linux-x86_64");
    const std::string outcome = !parsed ? "error" : *parsed ? "update" : "none";
    EXPECT_EQ(outcome, c.outcome) << c.body;
  }
  const auto update = parse_feed(platforms, "0.1.8", "linux-x86_64");
  ASSERT_TRUE(update && *update);
  EXPECT_EQ((*update)->url, "http://127.0.0.1:1/a");
  EXPECT_FALSE((*update)->size);
  const auto sized =
      parse_feed(R"({"version":"0.1.9","url":"https://h/a","signature":"s","size":123456})",
                 "0.1.8", "linux-x86_64");
  ASSERT_TRUE(sized && *sized);
  EXPECT_EQ((*sized)->size, 123456u);
  EXPECT_EQ(feed_url("http://127.0.0.1:47180/", "linux", "x86_64", "0.1.8"),
            "http://127.0.0.1:47180/atualizacao/estavel/linux/x86_64/0.1.8");
}
