// Streamed export files on a real file system: out-of-order writes, the rename
// at the end, and nothing left behind by a failure or an abort.
#include "filestream/filestream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "common/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using pravelin::StreamFiles;

namespace {

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(StreamFiles, WritesAtTheirOffsetsAndRenamesOverTheDestinationOnlyAtTheEnd) {
  pravelin::testing::TempDir dir;
  const fs::path out = dir.path() / "filme.mp4";
  ASSERT_TRUE(pravelin::write_file_atomic(out, "o filme anterior"));
  StreamFiles files;
  auto id = files.open(out);
  ASSERT_TRUE(id) << id.error();
  // The muxer writes the body first and fills the room it kept at the front last.
  ASSERT_TRUE(files.write(*id, 4, bytes("corpo")));
  ASSERT_TRUE(files.write(*id, 9, bytes("+fim")));
  ASSERT_TRUE(files.write(*id, 0, bytes("moov")));
  EXPECT_EQ(*pravelin::read_file(out), "o filme anterior");
  ASSERT_EQ(names_in(dir.path()).size(), 2u);  // the destination and the hidden file
  ASSERT_TRUE(files.close(*id));
  EXPECT_EQ(*pravelin::read_file(out), "moovcorpo+fim");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"filme.mp4"});
  EXPECT_EQ(files.open_count(), 0u);
  // Closed once: the id is gone.
  EXPECT_EQ(files.close(*id).error(), "arquivo de exportação desconhecido");
}

TEST(StreamFiles, AbortAndDestructionLeaveTheDestinationAsItWas) {
  pravelin::testing::TempDir dir;
  const fs::path kept = dir.path() / "kept.webm";
  ASSERT_TRUE(pravelin::write_file_atomic(kept, "antes"));
  {
    StreamFiles files;
    auto aborted = files.open(kept);
    ASSERT_TRUE(aborted);
    ASSERT_TRUE(files.write(*aborted, 0, bytes("metade")));
    EXPECT_TRUE(files.abort(*aborted));
    EXPECT_TRUE(files.abort(*aborted));  // a second abort changes nothing
    auto abandoned = files.open(dir.path() / "novo.webm");
    ASSERT_TRUE(abandoned);
    ASSERT_TRUE(files.write(*abandoned, 0, bytes("metade")));
  }  // the shell quits with an export still open
  EXPECT_EQ(*pravelin::read_file(kept), "antes");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kept.webm"});
}

TEST(StreamFiles, RefusesWhatCannotBeWritten) {
  pravelin::testing::TempDir dir;
  StreamFiles files;
  struct Case {
    fs::path destination;
    std::string error_start;
  };
  const std::vector<Case> cases = {
      {"relativo.mp4", "o destino precisa ser um caminho absoluto: relativo.mp4"},
      {dir.path() / "nao-existe" / "a.mp4", "não foi possível criar o arquivo: No such file"},
  };
  for (const auto& c : cases) {
    auto id = files.open(c.destination);
    ASSERT_FALSE(id) << c.destination;
    EXPECT_EQ(id.error().rfind(c.error_start, 0), 0u) << id.error();
  }
  EXPECT_EQ(files.write(7, 0, bytes("x")).error(), "arquivo de exportação desconhecido");
  auto id = files.open(dir.path() / "a.mp4");
  ASSERT_TRUE(id);
  EXPECT_EQ(files.write(*id, UINT64_MAX - 1, bytes("xyz")).error(), "posição de escrita inválida");
  EXPECT_TRUE(files.abort(*id));
  EXPECT_TRUE(names_in(dir.path()).empty());
}
