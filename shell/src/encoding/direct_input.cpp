#include "encoding/direct_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pravelin::encoding {

namespace {

constexpr std::uint8_t kMagic[4] = {'Q', 'D', 'R', 'O'};
// A larger pipe lets the page hand over most of the next frame while this one encodes.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

std::vector<std::uint8_t> frame_header(std::uint32_t index, bool key) {
  std::vector<std::uint8_t> header(kFrameHeaderBytes, 0);
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<std::uint8_t>(index >> (8 * i));
  header[8] = key ? 1 : 0;
  return header;
}

Result<std::pair<std::unique_ptr<DirectInput>, SharedInput>> DirectInput::open(
    std::size_t frame_bytes, Encode encode) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return fail(std::string("não foi possível abrir o canal de quadros: ") + std::strerror(errno));
  }
  const int cancel = ::eventfd(0, EFD_CLOEXEC);
  if (cancel < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail(std::string("não foi possível abrir o canal de quadros: ") + std::strerror(e));
  }
  ::fcntl(fds[1], F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe only costs speed
  std::unique_ptr<DirectInput> input(
      new DirectInput(fds[0], cancel, frame_bytes, std::move(encode)));
  return std::make_pair(std::move(input), SharedInput{fds[1], frame_bytes});
}

DirectInput::DirectInput(int read_fd, int cancel_fd, std::size_t frame_bytes, Encode encode)
    : read_fd_(read_fd),
      cancel_fd_(cancel_fd),
      frame_bytes_(frame_bytes),
      encode_(std::move(encode)),
      thread_([this] { run(); }) {}

DirectInput::~DirectInput() {
  stop();
  ::close(cancel_fd_);
}

void DirectInput::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
  const std::uint64_t one = 1;
  (void)!::write(cancel_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

long DirectInput::read_full(std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    pollfd watched[2] = {{read_fd_, POLLIN, 0}, {cancel_fd_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return static_cast<long>(done);
    }
    if (watched[1].revents != 0) return -1;
    const ssize_t n = ::read(read_fd_, data + done, size - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;  // end of input (or a broken pipe, which ends it too)
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

void DirectInput::failed(std::string reason) {
  {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = std::move(reason);
  }
  changed_.notify_all();
}

void DirectInput::run() {
  std::vector<std::uint8_t> header(kFrameHeaderBytes);
  std::vector<std::uint8_t> frame(frame_bytes_);
  for (std::uint32_t index = 0;; ++index) {
    long got = read_full(header.data(), header.size());
    if (got < 0) break;
    if (got == 0) {
      {
        std::lock_guard lock(mutex_);
        ended_ = true;
      }
      changed_.notify_all();
      break;
    }
    const auto expected = frame_header(index, false);
    if (static_cast<std::size_t>(got) < header.size() ||
        std::memcmp(header.data(), expected.data(), 8) != 0 || header[8] > 1) {
      // A frame of another size before this one shifts everything after it.
      failed("quadro " + std::to_string(index) + " fora do formato no canal de quadros");
      break;
    }
    got = read_full(frame.data(), frame.size());
    if (got < 0) break;
    if (static_cast<std::size_t>(got) < frame.size()) {
      failed("quadro " + std::to_string(index) + " truncado: " + std::to_string(got) + " de " +
             std::to_string(frame.size()) + " bytes");
      break;
    }
    auto packets = encode_(frame.data(), header[8] == 1);
    if (!packets) {
      failed(packets.error());
      break;
    }
    {
      std::lock_guard lock(mutex_);
      for (auto& p : *packets) ready_.push_back(std::move(p));
      ++frames_;
    }
    changed_.notify_all();
  }
  // The page's next write fails at once instead of waiting on a pipe nobody reads.
  ::close(read_fd_);
}

Result<std::vector<Packet>> DirectInput::take(bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) {
    changed_.wait(lock,
                  [this] { return !ready_.empty() || ended_ || stopped_ || !error_.empty(); });
  }
  if (!error_.empty()) return fail(error_);
  std::vector<Packet> out;
  out.swap(ready_);
  return out;
}

Result<std::vector<Packet>> DirectInput::finish(std::uint64_t frames) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ended_ || stopped_ || !error_.empty(); });
  if (!error_.empty()) return fail(error_);
  if (!ended_) return fail("codificação cancelada");
  if (frames_ != frames) {
    return fail("o canal de quadros trouxe " + std::to_string(frames_) + " quadros; esperados " +
                std::to_string(frames));
  }
  std::vector<Packet> out;
  out.swap(ready_);
  return out;
}

}  // namespace pravelin::encoding
