/*
 * Tests the shared helpers for hashing, hex, number parsing, whole-file writes and reads,
 * temporary folders and the environment of child processes. The file tests work inside a TempDir,
 * so each starts with an empty folder and can count what is left in it. The environment tests
 * change this process's own variables and unset them afterwards, so they must not share the
 * process with threads that read the environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "common/parse.hpp"
#include "common/process.hpp"
#include "common/sha256.hpp"
#include "common/testing/temp_dir.hpp"

namespace pravelin {
namespace {

namespace fs = std::filesystem;

TEST(Sha256, MatchesKnownVectorsWholeAndInPieces) {
  struct Case {
    std::string input;
    const char* digest;
  };
  // The 56-byte text has no room left for padding and length in its 64-byte block, so it needs a
  // second one; the million bytes run through many blocks.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.input), c.digest) << c.input.substr(0, 20);
    Sha256 pieces;
    // Splits at a third of the length: "abc" goes in as "a" and "bc", and the empty input as two
    // empty updates. The digest must not depend on the split.
    pieces.update(std::string_view(c.input).substr(0, c.input.size() / 3));
    pieces.update(std::string_view(c.input).substr(c.input.size() / 3));
    EXPECT_EQ(pieces.hex(), c.digest) << c.input.substr(0, 20);
  }
}

TEST(Hex, IsLowerCaseTwoDigitsPerByte) {
  EXPECT_EQ(to_hex({}), "");
  // 0x00 and 0x0a show that leading zeros are kept, and 0xab and 0xff that high bytes are taken as
  // unsigned.
  const std::array<unsigned char, 5> bytes = {0x00, 0x0a, 0x7f, 0xab, 0xff};
  EXPECT_EQ(to_hex(bytes), "000a7fabff");
}

TEST(ParseUnsigned, AcceptsOnlyPlainDecimalDigitsThatFit) {
  // The fourth and fifth cases sit on either side of the 64-bit limit. The last one holds digits
  // in Unicode's sense that are not the bytes '0' to '9'.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"0", 0},
      {"007", 7},
      {"1920", 1920},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"١٢", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_unsigned(text), expected) << '"' << text << '"';
  }
}

TEST(Files, WriteReplacesWholeAndReadGivesTheBytesBack) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "projeto.json";
  // The explicit length keeps the zero byte; without it the string would stop after "a". The 0xff
  // is not valid UTF-8 and must survive too.
  const std::string binary("a\0b\xff", 4);
  // The first text is longer than the second, so leftovers of an overwrite in place would show in
  // the comparison.
  ASSERT_TRUE(write_file_atomic(file, "antigo conteúdo mais longo"));
  ASSERT_TRUE(write_file_atomic(file, binary));
  const auto back = read_file(file);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, binary);
  // Nothing but the target is left beside it, and it has the usual mode.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and put straight back. A mask of 022
  // makes the expected mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Files, ANameAtTheLengthLimitIsStillWritten) {
  testing::TempDir dir;
  // The name is exactly NAME_MAX long, 255 on Linux. The temporary name adds a dot and a
  // 7-character suffix, so it fits only because the base is cut to 247: 1 + 247 + 7 = 255.
  const fs::path file = dir.path() / (std::string(NAME_MAX - 4, 'n') + ".txt");
  const Status written = write_file_atomic(file, "x");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*read_file(file), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Files, FailuresNameThePathAndTheReason) {
  testing::TempDir dir;
  const auto missing = read_file(dir.path() / "nada.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (dir.path() / "nada.bin").string() + ": No such file or directory");

  // Opening a folder for reading works and the read then fails, so this covers the second error
  // path of read_file.
  const auto folder = read_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().find("Is a directory"), std::string::npos) << folder.error();

  const Status nowhere = write_file_atomic(dir.path() / "sem" / "pasta.txt", "x");
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().find("No such file or directory"), std::string::npos);

  // A folder in the target's place stays, and no temporary file is left.
  fs::create_directory(dir.path() / "ocupado");
  // The temporary file is written in full and only the rename fails, because a file cannot replace
  // a folder. The count below shows that it was then deleted.
  EXPECT_FALSE(write_file_atomic(dir.path() / "ocupado", "x"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "ocupado"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(TempDir, IsFreshAndRemovedWithItsContents) {
  fs::path kept;
  {
    testing::TempDir a;
    testing::TempDir b;
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_empty(a.path()));
    // Nested folders and a file make sure that the removal is recursive.
    fs::create_directories(a.path() / "x" / "y");
    std::ofstream(a.path() / "x" / "y" / "z.txt") << "z";
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(ChildEnvironment, SetsItsOwnDataFoldersAndKeepsTheRest) {
  ::setenv("XDG_DATA_HOME", "/old/data", 1);
  ::setenv("PRAVELIN_CHILD_ENV_TEST", "kept", 1);
  // XDG_DATA_HOME already has a value here, so a count of one shows that the old entry was dropped
  // and not merely followed by the new one.
  auto env = environment_with_folders("/new/data", "/new/cache");
  const auto count = [&](std::string_view prefix) {
    return std::count_if(env.begin(), env.end(),
                         [&](const std::string& e) { return e.starts_with(prefix); });
  };
  EXPECT_EQ(count("XDG_DATA_HOME="), 1);
  EXPECT_EQ(count("XDG_CACHE_HOME="), 1);
  EXPECT_NE(std::find(env.begin(), env.end(), "XDG_DATA_HOME=/new/data"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "XDG_CACHE_HOME=/new/cache"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "PRAVELIN_CHILD_ENV_TEST=kept"), env.end());
  const auto array = exec_array(env);
  ASSERT_EQ(array.size(), env.size() + 1);
  EXPECT_EQ(array.back(), nullptr);
  // Compares addresses: the array must point into `env`, not at copies.
  EXPECT_EQ(array.front(), env.front().data());
  ::unsetenv("PRAVELIN_CHILD_ENV_TEST");
  ::unsetenv("XDG_DATA_HOME");
}

TEST(ChildEnvironment, SharesTheUsersShaderCacheAndPluginRegistry) {
  ::setenv("XDG_CACHE_HOME", "/user/cache", 1);
  ::unsetenv("MESA_SHADER_CACHE_DIR");
  ::unsetenv("GST_REGISTRY_1_0");
  ::unsetenv("GST_REGISTRY");
  auto env = environment_with_folders("/child/data", "/child/cache");
  // Holds `env` by reference, so it also sees the vector assigned again further down.
  const auto value = [&](std::string_view name) -> std::string {
    for (const auto& e : env) {
      if (e.starts_with(std::string(name) + "=")) return e.substr(name.size() + 1);
    }
    return "(unset)";
  };
  EXPECT_EQ(value("XDG_CACHE_HOME"), "/child/cache");
  EXPECT_EQ(value("MESA_SHADER_CACHE_DIR"), "/user/cache");
  // The rest of the name depends on the machine, so only the start is compared.
  EXPECT_TRUE(value("GST_REGISTRY_1_0").starts_with("/user/cache/gstreamer-1.0/registry."));
  // A choice this process made already is passed on as it is.
  ::setenv("MESA_SHADER_CACHE_DIR", "/chosen", 1);
  env = environment_with_folders("/child/data", "/child/cache");
  EXPECT_EQ(value("MESA_SHADER_CACHE_DIR"), "/chosen");
  EXPECT_EQ(
      std::count_if(env.begin(), env.end(),
                    [](const std::string& e) { return e.starts_with("MESA_SHADER_CACHE_DIR="); }),
      1);
  ::unsetenv("MESA_SHADER_CACHE_DIR");
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace pravelin
