// clipforge: raw RGBA frames on standard input -> ProRes 4444 QuickTime movie.
// Standard output gets the frame count on success and nothing else; standard
// error gets the usage or one failure message. Exit 0 ok, 1 failure, 2 usage.
#include <unistd.h>

#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "args.hpp"
#include "encoder.hpp"
#include "output.hpp"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int run(const clipforge::Options& options) {
  // The destination is replaced only by a finished movie.
  clipforge::TemporaryOutput output;
  if (auto failure = output.create(options.output)) {
    return fail(*failure);
  }
  clipforge::Encoder encoder(options.width, options.height, options.fps);
  if (auto failure = encoder.open(output.path())) {
    return fail(*failure);
  }

  std::vector<std::uint8_t> frame;
  try {
    frame.resize(clipforge::frame_bytes(options));
  } catch (const std::exception&) {
    return fail("pool de buffers indisponível");
  }

  // One frame is read only after the previous one was taken by the encoder,
  // so a slow encoder holds the writer back through the pipe.
  std::int64_t index = 0;
  while (clipforge::read_frame(STDIN_FILENO, frame)) {
    if (auto failure = encoder.write(frame, index)) {
      return fail(*failure);
    }
    ++index;
  }
  if (index == 0) {
    return fail("nenhum quadro recebido");
  }
  if (auto failure = encoder.finish()) {
    return fail(*failure);
  }
  if (auto failure = output.commit()) {
    return fail(*failure);
  }
  std::printf("%lld\n", static_cast<long long>(index));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  auto options = clipforge::parse_args(argc, argv);
  if (!options) {
    std::fprintf(stderr, "%s\n", clipforge::kUsage.data());
    return 2;
  }
  return run(*options);
}
