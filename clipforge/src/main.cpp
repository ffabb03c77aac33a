// clipforge: raw RGBA frames on standard input -> ProRes 4444 QuickTime movie.
// Standard output gets the frame count on success and nothing else; standard
// error gets the usage or one failure message. Exit 0 ok, 1 failure, 2 usage.
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "args.hpp"
#include "encoder.hpp"
#include "ffmpeg_log.hpp"
#include "output.hpp"

namespace {

int failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int run(const clipforge::Options& options) {
  // The destination is replaced only by a finished movie.
  clipforge::TemporaryOutput output;
  if (auto status = output.create(options.output); !status) {
    return failed(status.error());
  }
  clipforge::Encoder encoder(options.width, options.height, options.fps);
  if (auto status = encoder.open(output.path()); !status) {
    return failed(status.error());
  }

  std::vector<std::uint8_t> frame;
  try {
    frame.resize(clipforge::frame_bytes(options));
  } catch (const std::exception&) {
    return failed("pool de buffers indisponível");
  }

  // One frame is read only after the previous one was taken by the encoder,
  // so a slow encoder holds the writer back through the pipe.
  std::int64_t index = 0;
  while (clipforge::read_frame(STDIN_FILENO, frame)) {
    if (auto status = encoder.write(frame, index); !status) {
      return failed(status.error());
    }
    ++index;
  }
  if (index == 0) {
    return failed("nenhum quadro recebido");
  }
  if (auto status = encoder.finish(); !status) {
    return failed(status.error());
  }
  if (auto status = output.commit(); !status) {
    return failed(status.error());
  }
  std::printf("%lld\n", static_cast<long long>(index));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  clipforge::keep_ffmpeg_errors();
  auto options = clipforge::parse_args(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%s\n", clipforge::kUsage.data());
    return 2;
  }
  return run(*options);
}
