// The encoder's input shared with the page's direct frame path, against the
// real encoder: the same frames written through the shared descriptor and
// through "prores_frame" give the same movie, and a failed direct write
// reports the encoder's own reason, as the command does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/files.hpp"
#include "common/testing/temp_dir.hpp"
#include "prores/prores.hpp"

namespace fs = std::filesystem;
using pravelin::EncoderState;

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;  // larger than the encoder's 1 MiB pipe

std::vector<std::uint8_t> frame(int index) {
  std::vector<std::uint8_t> f(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < f.size(); ++i) {
    f[i] = static_cast<std::uint8_t>(i * 7 + index * 31);
  }
  return f;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TEST(ProresDirect, SharedInputGivesTheSameMovieAsTheCommand) {
  pravelin::testing::TempDir dir;
  EncoderState state({fs::path(PRAVELIN_SOURCE_BINARIES_DIR)});
  ASSERT_TRUE(state.available());
  EXPECT_EQ(state.share_input().error(), "nenhuma exportação em andamento");

  const fs::path by_command = dir.path() / "command.mov";
  ASSERT_FALSE(state.begin(kWidth, kHeight, 30, by_command.string()).is_error());
  for (int i = 0; i < 12; ++i) {
    const auto f = frame(i);
    ASSERT_FALSE(state.frame(true, f.data(), f.size()).is_error()) << i;
  }
  ASSERT_EQ(state.finish().json, 12);

  const fs::path direct = dir.path() / "direct.mov";
  ASSERT_FALSE(state.begin(kWidth, kHeight, 30, direct.string()).is_error());
  auto shared = state.share_input();
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_EQ(shared->frame_size, std::uint64_t{kWidth} * kHeight * 4);
  EXPECT_EQ(::fcntl(shared->fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(write_all(shared->fd, frame(i))) << i;
  }
  ::close(shared->fd);
  const auto done = state.finish(12);
  ASSERT_FALSE(done.is_error()) << done.error;
  EXPECT_EQ(done.json, 12);

  const auto a = pravelin::read_file(by_command);
  const auto b = pravelin::read_file(direct);
  ASSERT_TRUE(a && b);
  EXPECT_GT(a->size(), 1000u);
  EXPECT_TRUE(*a == *b) << "the two movies differ";
}

TEST(ProresDirect, FailedDirectWriteReportsTheEncodersReason) {
  pravelin::testing::TempDir dir;
  EncoderState state({fs::path(PRAVELIN_SOURCE_BINARIES_DIR)});
  const fs::path unwritable = dir.path() / "sem" / "pasta" / "x.mov";
  ASSERT_FALSE(state.begin(kWidth, kHeight, 30, unwritable.string()).is_error());
  auto shared = state.share_input();
  ASSERT_TRUE(shared);
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(write_all(shared->fd, frame(0)));  // the encoder is gone: EPIPE
  ::close(shared->fd);
  EXPECT_EQ(state.direct_frame_failed("Broken pipe").error,
            "não foi possível criar o arquivo: No such file or directory");
  EXPECT_EQ(state.finish().error, "não foi possível criar o arquivo: No such file or directory");
  EXPECT_FALSE(fs::exists(unwritable));
}
