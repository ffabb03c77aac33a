/*
 * Joins the parts by one of two routes, chosen by the destination's extension. Both routes read
 * the parts twice: a first pass counts the frames, and for movies finds each part's earliest time,
 * and a second pass copies the data, using those counts to place or name each frame. Both write
 * into a TempBeside and call its commit() as the last step, once the muxer or archive writer has
 * been closed. A return before that leaves the removal of the temporary file to its destructor.
 * Failures travel up as Result or Status values.
 */
#include "join/join.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/ffmpeg.hpp"
#include "common/parse.hpp"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace pravelin::join {

namespace fs = std::filesystem;

std::int64_t joined_timestamp(std::int64_t ts, const PartClock& clock, AVRational out) {
  // The part's offset and its own spacing are rescaled apart, since one counts frames and the
  // other stream ticks. With ts 1536, origin 0, a 1/12288 time base, first_frame 10 and 24 fps,
  // the terms are 1536 and 5120, which makes 6656, or frame 13.
  return av_rescale_q(ts - clock.origin, clock.time_base, out) +
         av_rescale_q(clock.first_frame, AVRational{1, clock.fps}, out);
}

std::string sequence_entry_name(const std::string& base, std::uint64_t index, std::uint64_t count) {
  std::string digits = std::to_string(index);
  // The width follows the count and not the highest index: 1000 frames get four digits although
  // the last index, 999, needs three. The size check keeps the unsigned subtraction below from
  // wrapping when the index is already wide enough.
  const std::size_t width = std::to_string(count).size();
  if (digits.size() < width) {
    digits.insert(0, width - digits.size(), '0');
  }
  return base + "_" + digits + ".png";
}

namespace {

// A hidden file beside the destination that becomes it on commit() and is
// removed otherwise.
class TempBeside {
 public:
  static Result<TempBeside> create(const fs::path& out) {
    // The temporary file goes into the destination's own folder because rename works only within
    // one file system. A bare file name has no parent path, so the current folder stands in for
    // it.
    const fs::path dir = out.has_parent_path() ? out.parent_path() : fs::path(".");
    std::string name = ".";
    name.append(out.filename().string()).append(".join-XXXXXX");
    std::string pattern = (dir / name).string();
    // mkstemp replaces the X's inside pattern itself, so pattern holds the real name afterwards:
    // out.mov gives .out.mov.join- and six characters.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      return fail("não foi possível criar o arquivo: " + std::string(std::strerror(errno)));
    }
    // mkstemp makes the file private; the result gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    // Only the name is kept, as the descriptor is closed; the writers open the file again by its
    // path.
    return TempBeside(pattern, out);
  }
  TempBeside(TempBeside&& other) noexcept
      : path_(std::move(other.path_)), out_(std::move(other.out_)), done_(other.done_) {
    // The moved-from object must count as done, or its destructor would remove the file that the
    // new object now owns.
    other.done_ = true;
  }
  TempBeside(const TempBeside&) = delete;
  TempBeside& operator=(const TempBeside&) = delete;
  TempBeside& operator=(TempBeside&&) = delete;
  ~TempBeside() {
    if (!done_) {
      // The overload with an error code is used so that a failed removal cannot throw out of the
      // destructor.
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  const fs::path& path() const { return path_; }
  // The caller closes its writer first, so that the file is whole when it takes the destination's
  // name. done_ changes only after the rename has succeeded; after a failed one the destructor
  // still removes the temporary file.
  Status commit() {
    std::error_code error;
    fs::rename(path_, out_, error);
    if (error) {
      return fail("não foi possível gravar " + out_.string() + ": " + error.message());
    }
    done_ = true;
    return ok();
  }

 private:
  TempBeside(fs::path path, fs::path out) : path_(std::move(path)), out_(std::move(out)) {}
  fs::path path_;
  fs::path out_;
  bool done_ = false;
};

// ---- movies ---------------------------------------------------------------

struct OpenPart {
  // Owns the open file; `stream` is an index into its streams and means something only while
  // `input` lives.
  AvFormatInputPtr input;
  int stream = -1;
};

Result<OpenPart> open_part(const fs::path& path) {
  AVFormatContext* raw = nullptr;
  const std::string what = "não foi possível ler a parte " + path.string();
  if (auto status = check(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), what);
      !status) {
    return status.failure();
  }
  // From here on the pointer owns the context, so later returns release it. A failed
  // avformat_open_input leaves no context behind, which is why the return above has nothing to
  // free.
  OpenPart part{AvFormatInputPtr(raw), -1};
  // Reads ahead for codec parameters that the container's header may not give. The packets it
  // examines are buffered and still come out of av_read_frame, so no frame is lost from the count.
  if (auto status = check(avformat_find_stream_info(raw, nullptr), what); !status) {
    return status.failure();
  }
  part.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (part.stream < 0) {
    return fail("a parte não tem vídeo: " + path.string());
  }
  return part;
}

// `frames` moves the parts that follow, and `origin` is subtracted from this part's own
// timestamps.
struct PartScan {
  std::int64_t frames = 0;
  std::int64_t origin = 0;
};

// Counts the part's frames and finds its earliest presentation time.
Result<PartScan> scan_part(const fs::path& path) {
  auto part = open_part(path);
  if (!part) {
    return part.failure();
  }
  PartScan scan;
  std::optional<std::int64_t> origin;
  AvPacketPtr packet(av_packet_alloc());
  while (av_read_frame(part->input.get(), packet.get()) >= 0) {
    if (packet->stream_index == part->stream) {
      // One packet counts as one frame, so the scan needs no decoding.
      ++scan.frames;
      // Packets come in decode order, which B-frames make differ from presentation order, so the
      // minimum is taken over the whole part. Times of 1024, 2560 and 1536 give an origin of 1024.
      // A packet without a presentation time offers its decode time instead.
      const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (pts != AV_NOPTS_VALUE && (!origin || pts < *origin)) {
        origin = pts;
      }
    }
    av_packet_unref(packet.get());
  }
  if (scan.frames == 0 || !origin) {
    return fail("a parte não tem quadros: " + path.string());
  }
  scan.origin = *origin;
  return scan;
}

bool same_stream(const AVCodecParameters& a, const AVCodecParameters& b) {
  return a.codec_id == b.codec_id && a.width == b.width && a.height == b.height &&
         a.format == b.format && a.extradata_size == b.extradata_size &&
         (a.extradata_size == 0 ||
          std::memcmp(a.extradata, b.extradata, static_cast<std::size_t>(a.extradata_size)) == 0);
}

// The scans finish before any output is created, so an unreadable part fails without a temporary
// file being made. `scans` has the same order as `parts`, and the copy loop pairs them by index.
Status join_movies(const std::vector<fs::path>& parts, const fs::path& out, int fps) {
  std::vector<PartScan> scans;
  for (const auto& path : parts) {
    auto scan = scan_part(path);
    if (!scan) {
      return scan.failure();
    }
    scans.push_back(*scan);
  }

  auto first = open_part(parts.front());
  if (!first) {
    return first.failure();
  }
  // The first part's stream settings, kept past the first part's file.
  const std::unique_ptr<AVCodecParameters, void (*)(AVCodecParameters*)> model(
      avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
  // This points into `first`, and its time base and metadata are read further down, so `first` has
  // to stay open until then.
  const AVStream* first_stream = first->input->streams[first->stream];
  if (!model || avcodec_parameters_copy(model.get(), first_stream->codecpar) < 0) {
    return fail("sem memória");
  }

  auto temp = TempBeside::create(out);
  if (!temp) {
    return temp.failure();
  }
  // The muxer names the temporary file (faststart reopens it by name), the
  // format follows the destination's extension.
  AVFormatContext* raw = nullptr;
  avformat_alloc_output_context2(&raw, av_guess_format(nullptr, out.c_str(), nullptr), nullptr,
                                 temp->path().c_str());
  if (raw == nullptr || raw->oformat == nullptr) {
    return fail("formato de saída desconhecido: " + out.string());
  }
  // Declared after `temp` and therefore destroyed before it, so an early return lets go of the
  // output before the file is removed.
  AvFormatOutputPtr output(raw);
  AVStream* stream = avformat_new_stream(raw, nullptr);
  if (stream == nullptr) {
    return fail("sem memória");
  }
  if (auto status = check(avcodec_parameters_copy(stream->codecpar, model.get()), "parâmetros");
      !status) {
    return status;
  }
  if (avformat_query_codec(raw->oformat, stream->codecpar->codec_id,
                           static_cast<int>(stream->codecpar->codec_tag)) != 1) {
    stream->codecpar->codec_tag = 0;
  }
  // This is only a proposal: avformat_write_header may put another time base in its place. The
  // copy loop therefore reads stream->time_base after the header has been written.
  stream->time_base = first_stream->time_base;
  stream->avg_frame_rate = AVRational{fps, 1};
  stream->r_frame_rate = AVRational{fps, 1};
  // Carries the WebM alpha flag ("alpha_mode") and the handler names.
  av_dict_copy(&stream->metadata, first_stream->metadata, 0);

  if (auto status = check(avio_open(&raw->pb, temp->path().c_str(), AVIO_FLAG_WRITE),
                          "não foi possível criar o arquivo");
      !status) {
    return status;
  }
  AVDictionary* options = nullptr;
  const std::string muxer = raw->oformat->name;
  if (muxer == "mov" || muxer == "mp4") {
    av_dict_set(&options, "movflags", "+faststart", 0);  // the index first, as the parts have it
  }
  // The muxer takes the options it knows out of the dictionary; the rest is freed before the
  // result is checked, so that a failure does not leak it.
  const int header = avformat_write_header(raw, &options);
  av_dict_free(&options);
  if (auto status = check(header, "não foi possível escrever " + out.string()); !status) {
    return status;
  }

  // first_frame and last_dts run on across the parts. Parts of 20, 13 and 15 frames start at
  // frames 0, 20 and 33.
  std::int64_t first_frame = 0;
  std::optional<std::int64_t> last_dts;
  AvPacketPtr packet(av_packet_alloc());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // Opened anew because the scan used a handle of its own and read it to the end.
    auto part = open_part(parts[k]);
    if (!part) {
      return part.failure();
    }
    const AVStream* in = part->input->streams[part->stream];
    if (!same_stream(*in->codecpar, *model)) {
      return fail("as partes não combinam (codificação ou tamanho): " + parts[k].string());
    }
    const PartClock clock{scans[k].origin, in->time_base, first_frame, fps};
    while (av_read_frame(part->input.get(), packet.get()) >= 0) {
      if (packet->stream_index != part->stream) {
        // av_read_frame gives the packet a new reference on each call, so the old one is released
        // even for streams that are skipped.
        av_packet_unref(packet.get());
        continue;
      }
      if (packet->pts != AV_NOPTS_VALUE) {
        packet->pts = joined_timestamp(packet->pts, clock, stream->time_base);
      }
      if (packet->dts != AV_NOPTS_VALUE) {
        packet->dts = joined_timestamp(packet->dts, clock, stream->time_base);
        // The muxer needs rising decode times, also across the seam between parts. At 24 fps and
        // 1/12288, a part placed at frame 10 whose first decode time is -1024 starts at 4096. The
        // part before it, with the same two-frame delay, ends at 3584, so the two fit; an equal or
        // lower value is refused.
        if (last_dts && packet->dts <= *last_dts) {
          av_packet_unref(packet.get());
          return fail("as partes se sobrepõem no tempo: " + parts[k].string());
        }
        last_dts = packet->dts;
      }
      packet->duration = av_rescale_q(packet->duration, in->time_base, stream->time_base);
      // The output has one stream, so the index is 0 whatever it was in the part. A position of -1
      // means unknown, since byte offsets in the part say nothing about the new file.
      packet->stream_index = 0;
      packet->pos = -1;
      // av_write_frame leaves the packet's reference with the caller, so it is released below
      // whether the write worked or not. With a single stream there is nothing to interleave.
      const int written = av_write_frame(raw, packet.get());
      av_packet_unref(packet.get());
      if (auto status = check(written, "não foi possível escrever " + out.string()); !status) {
        return status;
      }
    }
    first_frame += scans[k].frames;
  }
  // The trailer completes the index, and faststart reopens the file by its temporary name to move
  // that index forward, so it has to run before commit() renames the file.
  if (auto status = check(av_write_trailer(raw), "não foi possível escrever " + out.string());
      !status) {
    return status;
  }
  // Closing flushes the buffered bytes, so a full disk may show up only here. It also sets pb to
  // null.
  if (auto status = check(avio_closep(&raw->pb), "não foi possível escrever " + out.string());
      !status) {
    return status;
  }
  return temp->commit();
}

// ---- PNG-sequence archives ------------------------------------------------

struct ArchiveReadFree {
  // archive_read_free closes the file as well, so the readers need no closing call of their own.
  void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;
using ArchiveWriter = std::unique_ptr<archive, ArchiveWriteFree>;

Result<ArchiveReader> open_archive(const fs::path& path) {
  ArchiveReader reader(archive_read_new());
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) {
    return fail("não foi possível ler a parte " + path.string() + ": " +
                archive_error_string(reader.get()));
  }
  return reader;
}

// "<base>_<digits>.png" → base and the number.
std::optional<std::pair<std::string, std::uint64_t>> split_entry_name(const std::string& name) {
  constexpr std::string_view suffix = ".png";
  if (!name.ends_with(suffix)) {
    return std::nullopt;
  }
  // The suffix check above guarantees that this subtraction does not wrap.
  const std::string stem = name.substr(0, name.size() - suffix.size());
  // The last underscore separates the number, so the base may hold others: my_clip_7.png splits
  // into my_clip and 7.
  const auto underscore = stem.rfind('_');
  if (underscore == std::string::npos) {
    return std::nullopt;
  }
  auto number = parse_unsigned(std::string_view(stem).substr(underscore + 1));
  if (!number) {
    return std::nullopt;
  }
  return std::pair{stem.substr(0, underscore), *number};
}

// Walks the headers only, as asking for the next one skips the data of the one before. Names are
// not looked at here; join_archives checks them while copying.
Result<std::uint64_t> count_entries(const fs::path& path) {
  auto reader = open_archive(path);
  if (!reader) {
    return reader.failure();
  }
  std::uint64_t count = 0;
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(reader->get(), &entry)) == ARCHIVE_OK) {
    ++count;
  }
  // The loop stops at any status but ARCHIVE_OK, and only ARCHIVE_EOF is a proper end.
  if (status != ARCHIVE_EOF) {
    return fail("parte danificada: " + path.string() + ": " + archive_error_string(reader->get()));
  }
  if (count == 0) {
    return fail("a parte não tem quadros: " + path.string());
  }
  return count;
}

// The total must be known before the first entry is written, because it sets the digits of each
// name. Parts of 8 and 7 frames give 15, so x_0.png of the second part becomes x_08.png.
Status join_archives(const std::vector<fs::path>& parts, const fs::path& out) {
  std::uint64_t total = 0;
  for (const auto& path : parts) {
    auto count = count_entries(path);
    if (!count) {
      return count.failure();
    }
    total += *count;
  }
  auto temp = TempBeside::create(out);
  if (!temp) {
    return temp.failure();
  }
  ArchiveWriter writer(archive_write_new());
  archive_write_set_format_zip(writer.get());
  // PNG data is already compressed, so the entries are stored without a second compression.
  archive_write_zip_set_compression_store(writer.get());
  if (archive_write_open_filename(writer.get(), temp->path().c_str()) != ARCHIVE_OK) {
    return fail(std::string("não foi possível criar o arquivo: ") +
                archive_error_string(writer.get()));
  }
  const auto write_failed = [&] {
    return fail("não foi possível escrever " + out.string() + ": " +
                archive_error_string(writer.get()));
  };

  // `global` runs on across the parts, while `local` starts again at 0 in each of them.
  std::uint64_t global = 0;
  std::string bytes;
  std::vector<char> buffer(1 << 16);
  for (const auto& path : parts) {
    auto reader = open_archive(path);
    if (!reader) {
      return reader.failure();
    }
    archive_entry* entry = nullptr;
    for (std::uint64_t local = 0; archive_read_next_header(reader->get(), &entry) == ARCHIVE_OK;
         ++local, ++global) {
      const std::string name = archive_entry_pathname(entry);
      const auto split = split_entry_name(name);
      // Each part numbers its frames from 0 in storage order.
      if (!split || split->second != local) {
        return fail("quadro fora de ordem na parte " + path.string() + ": " + name);
      }
      // The entry is gathered whole because its size goes into the new header ahead of the data.
      // Clearing keeps the capacity for the next frame.
      bytes.clear();
      la_ssize_t n = 0;
      while ((n = archive_read_data(reader->get(), buffer.data(), buffer.size())) > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
      }
      if (n < 0) {
        return fail("parte danificada: " + path.string() + ": " +
                    archive_error_string(reader->get()));
      }
      // `entry` belongs to the reader, so a fresh entry is built, carrying over just the
      // modification time from the old one.
      std::unique_ptr<archive_entry, EntryFree> copy(archive_entry_new());
      archive_entry_set_pathname(copy.get(),
                                 sequence_entry_name(split->first, global, total).c_str());
      archive_entry_set_size(copy.get(), static_cast<la_int64_t>(bytes.size()));
      archive_entry_set_filetype(copy.get(), AE_IFREG);
      archive_entry_set_perm(copy.get(), 0644);
      archive_entry_set_mtime(copy.get(), archive_entry_mtime(entry), 0);
      // archive_write_data returns the number of bytes it took, so the comparison catches a short
      // write as well as an error.
      if (archive_write_header(writer.get(), copy.get()) != ARCHIVE_OK ||
          archive_write_data(writer.get(), bytes.data(), bytes.size()) !=
              static_cast<la_ssize_t>(bytes.size())) {
        return write_failed();
      }
    }
  }
  // Closing writes the zip's central directory, without which the file cannot be read. It can
  // fail, so its result is checked before commit().
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return write_failed();
  }
  return temp->commit();
}

}  // namespace

// The empty check protects parts.front() in join_movies, and the fps check protects the time base
// 1/fps in joined_timestamp. The extension must match .zip exactly; any other goes to join_movies,
// which fails if no muxer is found for it.
Status join_parts(const std::vector<fs::path>& parts, const fs::path& out, int fps) {
  if (parts.empty()) {
    return fail("nenhuma parte para juntar");
  }
  if (fps < 1) {
    return fail("fps inválido");
  }
  if (out.extension() == ".zip") {
    return join_archives(parts, out);
  }
  return join_movies(parts, out, fps);
}

}  // namespace pravelin::join
