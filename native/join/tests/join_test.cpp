// The joiner against real encodes: parts made by FFmpeg's own command line
// from one source must join into the frames, order and times of the whole.
#include "join/join.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/testing/temp_dir.hpp"

namespace fs = std::filesystem;
using pravelin::join::joined_timestamp;
using pravelin::join::PartClock;

namespace {

// Runs the command through the shell and returns its standard output; an exit status other than 0
// fails the test but still hands back what was read. The pipe is read to its end before pclose
// waits, since a child blocked on a full pipe would not finish.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// A newline ends a line instead of separating two, so "a\nb\n" gives two lines and no empty third.
// Empty lines in between are kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    // Without a closing newline `end` is npos, and the large length that results is cut by substr
    // to what is left.
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return out;
}

// One MD5 per decoded frame (RGBA, so alpha counts), timestamps left out.
std::vector<std::string> frame_hashes(const fs::path& file, const std::string& decoder) {
  // The decoder option stands before -i because FFmpeg applies options to the file that follows
  // them.
  std::vector<std::string> out;
  for (const auto& line : lines(run("ffmpeg -v error " + decoder + " -i '" + file.string() +
                                    "' -pix_fmt rgba -f framemd5 -"))) {
    // framemd5 begins its header lines with # and puts the hash in the last comma-separated field.
    if (!line.empty() && line[0] != '#') {
      out.push_back(line.substr(line.rfind(',') + 1));
    }
  }
  return out;
}

// Gives one time in seconds for each frame. sed drops blank lines, which would otherwise count as
// frames.
std::vector<std::string> frame_times(const fs::path& file) {
  return lines(
      run("ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time"
          " -of csv=p=0 '" +
          file.string() + "' | sed '/^$/d'"));
}

}  // namespace

TEST(JoinedTimestamp, PlacesEachPartAtItsFirstFrame) {
  struct Case {
    const char* what;
    std::int64_t ts;
    PartClock clock;
    AVRational out;
    std::int64_t expected;
  };
  // At 24 fps one frame is 512 ticks of 1/12288 or 3750 ticks of 1/90000. The edit-list case takes
  // off its origin of 1024, leaving 512, one frame, which lands at frame 11. At 30 fps, 30 frames
  // are 1000 ms, so 33 becomes 1033. The case with another output time base turns 3 frames of 3750
  // into 3 of 512 and adds 24 more.
  const Case cases[] = {
      {"frame-rate time base", 3, {0, {1, 24}, 10, 24}, {1, 24}, 13},
      {"fine MP4 time scale", 3 * 512, {0, {1, 12288}, 10, 24}, {1, 12288}, 13 * 512},
      {"B-frame decode time before the first frame",
       -2 * 512,
       {0, {1, 12288}, 10, 24},
       {1, 12288},
       8 * 512},
      {"part that starts after 0 (edit list)",
       1024 + 512,
       {1024, {1, 12288}, 10, 24},
       {1, 12288},
       11 * 512},
      {"milliseconds, 30 fps", 33, {0, {1, 1000}, 30, 30}, {1, 1000}, 1033},
      {"other time base out", 3 * 3750, {0, {1, 90000}, 24, 24}, {1, 12288}, 27 * 512},
      {"first part", 5, {0, {1, 60}, 0, 60}, {1, 60}, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined_timestamp(c.ts, c.clock, c.out), c.expected) << c.what;
  }
}

// The counts lie on both sides of a change in width: 9 frames need one digit, 10 need two and 100
// need three, although the last index is then 99.
TEST(SequenceEntryName, PadsToTheDigitsOfTheCount) {
  EXPECT_EQ(pravelin::join::sequence_entry_name("x", 0, 72), "x_00.png");
  EXPECT_EQ(pravelin::join::sequence_entry_name("x", 9, 10), "x_09.png");
  EXPECT_EQ(pravelin::join::sequence_entry_name("a b", 99, 100), "a b_099.png");
  EXPECT_EQ(pravelin::join::sequence_entry_name("x", 3, 9), "x_3.png");
}

// 48 frames at 24 fps, cut at frames 20 and 33, each piece encoded on its own
// as a separate process would: the join must decode to the pieces' frames in
// order, at i / 24 s.
TEST(JoinParts, MoviesJoinToTheWholeFramesAndTimes) {
  struct Case {
    const char* ext;
    const char* encode;
    // Names the decoder for reading the file back; an empty text leaves the choice to FFmpeg.
    // FFmpeg's own VP9 decoder ignores the alpha plane, so the webm case asks for libvpx.
    const char* decoder;
  };
  const Case cases[] = {
      {"mov", "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le", ""},
      // B-frames: decode times run ahead of presentation times in every part.
      {"mp4", "-c:v libx264 -bf 3 -pix_fmt yuv420p -movflags +faststart", ""},
      {"webm", "-c:v libvpx-vp9 -pix_fmt yuva420p -b:v 200k -deadline realtime", "-c:v libvpx-vp9"},
  };
  // The end of each range is excluded, as in trim's end_frame, which gives parts of 20, 13 and 15
  // frames. The unequal lengths would expose an offset computed from the wrong part.
  const std::pair<int, int> ranges[] = {{0, 20}, {20, 33}, {33, 48}};
  for (const auto& c : cases) {
    // A new folder for each format keeps the file count at the end of the loop exact.
    pravelin::testing::TempDir dir;
    std::vector<fs::path> parts;
    std::vector<std::string> expected;
    for (const auto& [from, to] : ranges) {
      const fs::path part = dir.path() / ("part" + std::to_string(from) + "." + c.ext);
      // geq sets alpha to the column number, so a lost alpha plane changes the hashes where the
      // format has one. The backslashes keep the commas inside the expressions from ending the
      // filter, and setpts makes each piece start at 0.
      run("ffmpeg -v error -f lavfi -i 'testsrc2=size=160x90:rate=24,format=rgba,"
          "geq=r=r(X\\,Y):g=g(X\\,Y):b=b(X\\,Y):a=X' -vf 'trim=start_frame=" +
          std::to_string(from) + ":end_frame=" + std::to_string(to) + ",setpts=PTS-STARTPTS' " +
          c.encode + " -y '" + part.string() + "'");
      parts.push_back(part);
      // The expected hashes come from the decoded parts and not from the source, because the
      // encoders are lossy.
      for (auto& hash : frame_hashes(part, c.decoder)) {
        expected.push_back(std::move(hash));
      }
    }
    // Stops here if an encode gave too few frames, since two empty lists would compare equal
    // below.
    ASSERT_EQ(expected.size(), 48U) << c.ext;
    const fs::path out = dir.path() / (std::string("whole.") + c.ext);
    const auto status = pravelin::join::join_parts(parts, out, 24);
    ASSERT_TRUE(status) << c.ext << ": " << status.error();
    EXPECT_EQ(frame_hashes(out, c.decoder), expected) << c.ext;
    const auto times = frame_times(out);
    ASSERT_EQ(times.size(), 48U) << c.ext;
    for (std::size_t i = 0; i < times.size(); ++i) {
      // WebM stores whole milliseconds, so frame 1, due at 0.04167 s, reads as 0.042. The
      // tolerance allows for that and stays far below the 0.0417 s between frames.
      EXPECT_NEAR(std::stod(times[i]), static_cast<double>(i) / 24, 0.0011) << c.ext << " " << i;
    }
    // Nothing but the parts and the result is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 4)
        << c.ext;
  }
}

TEST(JoinParts, ArchivesRenumberFramesInTheWholeSequence) {
  pravelin::testing::TempDir dir;
  const auto script = dir.path() / "make.py";
  // Each entry's content is its old name and the letter before ".zip" in its archive, so the
  // listing shows where it came from. The temporary stream closes at the end of the statement,
  // before Python reads the script.
  std::ofstream(script) << "import sys, zipfile\n"
                           "def part(path, names):\n"
                           "    with zipfile.ZipFile(path, 'w') as z:\n"
                           "        for n in names: z.writestr(n, 'png ' + n + path[-5])\n"
                           "d = sys.argv[1]\n"
                           "part(d + '/a.zip', ['m_%d.png' % i for i in range(6)])\n"
                           "part(d + '/b.zip', ['m_%d.png' % i for i in range(5)])\n"
                           "part(d + '/bad.zip', ['m_1.png', 'm_0.png'])\n";
  run("python3 '" + script.string() + "' '" + dir.path().string() + "'");
  const auto out = dir.path() / "m.zip";
  ASSERT_TRUE(pravelin::join::join_parts({dir.path() / "a.zip", dir.path() / "b.zip"}, out, 24));
  const auto listing =
      run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
          "print(' '.join(n + '=' + z.read(n).decode() for n in z.namelist()))\" '" +
          out.string() + "'");
  // namelist() keeps the storage order, so this checks order, names and contents together. The 6
  // and 5 entries make 11, hence two digits, and b's m_0.png follows as m_06.png.
  EXPECT_EQ(listing,
            "m_00.png=png m_0.pnga m_01.png=png m_1.pnga m_02.png=png m_2.pnga "
            "m_03.png=png m_3.pnga m_04.png=png m_4.pnga m_05.png=png m_5.pnga "
            "m_06.png=png m_0.pngb m_07.png=png m_1.pngb m_08.png=png m_2.pngb "
            "m_09.png=png m_3.pngb m_10.png=png m_4.pngb\n");

  // The first entry stored is number 1 where 0 is due, so the join stops after its temporary file
  // exists but before commit().
  const auto refused =
      pravelin::join::join_parts({dir.path() / "bad.zip"}, dir.path() / "x.zip", 24);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("quadro fora de ordem"), std::string::npos) << refused.error();
  EXPECT_FALSE(fs::exists(dir.path() / "x.zip"));
}

// The cases fail at different depths: the empty list before any file is opened, the missing part
// during the scan, and the mismatched size during copying, when a temporary file already holds the
// first part.
TEST(JoinParts, RefusesPartsThatDoNotMatchAndLeavesTheDestinationAlone) {
  pravelin::testing::TempDir dir;
  const auto make = [&](const char* name, const char* size) {
    run(std::string("ffmpeg -v error -f lavfi -i testsrc2=size=") + size +
        ":rate=24 -frames:v 4 -c:v prores_ks -y '" + (dir.path() / name).string() + "'");
    return dir.path() / name;
  };
  const auto a = make("a.mov", "160x90");
  const auto b = make("b.mov", "320x180");
  const auto out = dir.path() / "out.mov";
  // An earlier result, whose text must survive each refused join.
  std::ofstream(out) << "before";
  struct Case {
    std::vector<fs::path> parts;
    const char* message;
  };
  const Case cases[] = {
      {{a, b}, "as partes não combinam"},
      {{a, dir.path() / "missing.mov"}, "não foi possível ler a parte"},
      {{}, "nenhuma parte para juntar"},
  };
  for (const auto& c : cases) {
    const auto status = pravelin::join::join_parts(c.parts, out, 24);
    ASSERT_FALSE(status) << c.message;
    EXPECT_NE(status.error().find(c.message), std::string::npos) << status.error();
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "before");
  }
  // The two parts and the old destination make 3; the iterator lists hidden files too, so a
  // leftover temporary file would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 3);
}
