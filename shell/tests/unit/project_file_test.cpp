#include "projects/project_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using pravelin::kMaxProjectBytes;
using pravelin::kNotAProject;
using pravelin::kProjectTooLarge;

TEST(ProjectFile, TheFirstBytesMustStartAJsonObject) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view head;
    std::uint64_t size;
    std::optional<std::string> expected;
  } cases[] = {
      {R"({"format":"pravelin"})", 21, std::nullopt},
      {"\xEF\xBB\xBF \n\t{", 100, std::nullopt},
      {"  ", 10'000, std::nullopt},  // only white space so far: the parser judges the rest
      {"", 0, kNotAProject},
      {"\n\n", 2, kNotAProject},
      {"\0\0\0\0"sv, 100'000'000, kNotAProject},
      {"{\"a\":\0"sv, 6, kNotAProject},
      {"[1,2]", 5, kNotAProject},
      {"\x89PNG\r\n", 5000, kNotAProject},
      {"{", kMaxProjectBytes + 1, kProjectTooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pravelin::refuse_project_head(c.head, c.size), c.expected) << c.head;
  }
}

TEST(ProjectFile, RefusesWhatIsNoRegularFileAndReadsTheRest) {
  const auto dir = std::filesystem::temp_directory_path() / "project-file-test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string text = "{\"project\":\"" + std::string(10'000, 'x') + "\"}";
  { std::ofstream(dir / "ok.pravelin") << text; }
  EXPECT_EQ(pravelin::read_project_file(dir / "ok.pravelin").value(), text);
  EXPECT_EQ(pravelin::read_project_file(dir / "ok.pravelin", true).value().size(),
            pravelin::kProjectHeadBytes);
  // A FIFO is refused at once instead of blocking the reader.
  ASSERT_EQ(::mkfifo((dir / "fifo.pravelin").c_str(), 0600), 0);
  EXPECT_EQ(pravelin::read_project_file(dir / "fifo.pravelin").error(), kNotAProject);
  EXPECT_EQ(pravelin::read_project_file(dir).error(), kNotAProject);
  std::filesystem::remove_all(dir);
}
