/*
 * Tests how local files are served to a preview: decoding the path, choosing a content type,
 * planning a byte range and building the response. The pure helpers are checked by tables. The
 * fixture tests then send requests through get(), which passes a temporary home folder to
 * respond(), and body() drains what comes back. Access is decided by where a path really leads,
 * with allow_exported as the way to admit a single file from outside the home.
 */
#include "preview/preview.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/testing/temp_dir.hpp"
#include "lib/text.hpp"

namespace fs = std::filesystem;
using namespace pravelin::preview;

namespace {

// A private "home" folder with a few files, and a folder beside it that is
// outside the home.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    home_ = root_ / "home";
    outside_ = root_ / "outside";
    fs::create_directories(home_ / "Vídeos");
    fs::create_directories(outside_);
  }

  // Byte i holds i % 251, so a byte's value shows which offset it came from: offset 100 holds 100,
  // and offset 299 holds 48. The parent folder must already exist.
  fs::path write(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) {
      out.put(static_cast<char>(i % 251));
    }
    return path;
  }

  Response get(const std::string& encoded_path, std::optional<std::string> range = std::nullopt) {
    // The view points into the range parameter, which lives until respond returns.
    return respond(encoded_path, range ? std::optional<std::string_view>(*range) : std::nullopt,
                   home_.string());
  }

  pravelin::testing::TempDir temp_;
  fs::path root_, home_, outside_;
};

// Gives the byte that write() puts at offset i, through the same cast to char, so the two compare
// equal for values above 127 too.
std::string byte_at(std::size_t i) { return std::string(1, static_cast<char>(i % 251)); }

// Reads a response's whole body the way the shell sends it, piece by piece.
std::vector<std::uint8_t> body(Response r) {
  // The response is taken by value, so a test can drain the same const Response several times and
  // get the full body each time.
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> piece(1 << 20);
  // A read gives the number of bytes, 0 at the end, or a negative number on failure. The loop must
  // stop on a negative one, since it would make the insert below run backwards.
  for (long long n; (n = r.body.read(piece.data(), piece.size())) != 0;) {
    EXPECT_GT(n, 0) << "read failed";
    if (n < 0) {
      break;
    }
    out.insert(out.end(), piece.begin(), piece.begin() + n);
  }
  return out;
}

// The memory this process holds, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  // The first two fields are the total and the resident size, both counted in pages, hence the
  // multiplication by the page size.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

TEST(PercentDecode, DecodesPairsAndPassesStrayPercents) {
  // In "%zz%41" the bad pair passes through and decoding resumes at the next "%". "%E2%82" is the
  // start of a valid three-byte sequence and gives one replacement, while neither byte of "%C0%AF"
  // can be part of valid text, so it gives two.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a%20b", "/a b"},
      {"/%C3%A9%c3%a9", "/éé"},  // either case of hex digits
      {"/100%", "/100%"},
      {"/%4", "/%4"},
      {"/%zz%41", "/%zzA"},
      {"/%2e%2E/x", "/../x"},
      {"/%FF", "/\xEF\xBF\xBD"},                 // invalid UTF-8 becomes U+FFFD
      {"/%E2%82", "/\xEF\xBF\xBD"},              // truncated sequence: one replacement
      {"/%C0%AF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong form is refused
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pravelin::percent_decode(c.in), c.out) << c.in;
  }
  // The byte variant returns the NUL as a real character, so the length is 1 and not 0.
  EXPECT_EQ(pravelin::percent_decode_bytes("%00"), std::string(1, '\0'));
}

// The host is ignored, the query and fragment are cut off, and a missing path becomes "/". The
// path stays encoded: "%20" is not decoded at this step.
TEST(PathOfUri, TakesOnlyThePath) {
  EXPECT_EQ(path_of_uri("preview://localhost/home/u/a%20b.mov"), "/home/u/a%20b.mov");
  EXPECT_EQ(path_of_uri("preview://anything/x.png?t=3#frag"), "/x.png");
  EXPECT_EQ(path_of_uri("preview://localhost"), "/");
  EXPECT_EQ(path_of_uri("preview://localhost?x"), "/");
  EXPECT_EQ(path_of_uri("/already/a/path"), "/already/a/path");
}

TEST(ContentType, ByExtensionIgnoringCase) {
  EXPECT_EQ(content_type_for("a.webm"), "video/webm");
  EXPECT_EQ(content_type_for("a.MOV"), "video/quicktime");
  EXPECT_EQ(content_type_for("a.Mp4"), "video/mp4");
  EXPECT_EQ(content_type_for("a.png"), "image/png");
  EXPECT_EQ(content_type_for("a.jpg"), "application/octet-stream");
  EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
  EXPECT_EQ(content_type_for(".mp4"), "application/octet-stream");  // a hidden file, no extension
}

TEST(PlanRange, Table) {
  // Larger than the 32 MiB limit on one partial answer, so the limit and not the file's end
  // decides where an open range stops.
  constexpr std::uint64_t kBig = 100'000'000;
  // Both ends are inclusive, so "bytes=0-" ends at 33,554,432 - 1. An end past the file is cut to
  // size - 1, a start at or past the size cannot be satisfied, and a malformed header means the
  // whole file. In "bytes=10-20,30-40" the end reads "20,30-40", which is no number, so the range
  // counts as open and runs to 149.
  const struct {
    std::optional<std::string> header;
    std::uint64_t size;
    RangePlan expected;
  } cases[] = {
      {std::nullopt, 150, WholeFile{}},
      {"bytes=0-", kBig, ByteRange{0, 33'554'431}},
      {"bytes=100-199", 1000, ByteRange{100, 199}},
      {"bytes=100-", 150, ByteRange{100, 149}},
      {"bytes=150-", 150, Unsatisfiable{}},
      {"bytes=0-", 0, Unsatisfiable{}},
      {"bytes=abc", 150, WholeFile{}},
      {"items=0-10", 150, WholeFile{}},
      {"bytes=10", 150, WholeFile{}},
      {"bytes=-10", 150, WholeFile{}},  // suffix ranges are not supported
      {"  bytes= +5 - 9 ", 150, ByteRange{5, 9}},
      {"bytes=5-xyz", 150, ByteRange{5, 149}},  // an invalid end means open-ended
      {"bytes=5-99999", 150, ByteRange{5, 149}},
      {"bytes=10-20,30-40", 150, ByteRange{10, 149}},
      {"bytes=200-100", 1000, WholeFile{}},
      {"bytes=18446744073709551616-", 150, WholeFile{}},  // does not fit 64 bits
      {"bytes=0-\x01", 150, WholeFile{}},                 // not header text
      {"bytes=\t1-2", 150, ByteRange{1, 2}},
      {"bytes=40000000-", kBig, ByteRange{40'000'000, 40'000'000 + 33'554'431}},
  };
  for (const auto& c : cases) {
    const auto header = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
    EXPECT_EQ(plan_range(header, c.size), c.expected) << c.header.value_or("(none)");
  }
}

TEST_F(PreviewTest, ServesAccentedNameWithSpaces) {
  write(home_ / "Vídeos" / "meu filme.MP4", 300);
  const Response r = get(home_.string() + "/V%C3%ADdeos/meu%20filme.MP4");
  ASSERT_EQ(r.status, 200);
  const std::vector<std::pair<std::string, std::string>> expected_headers = {
      {"Content-Type", "video/mp4"},
      {"Accept-Ranges", "bytes"},
      {"Access-Control-Allow-Origin", "*"},
      {"Content-Length", "300"},
  };
  // The list is compared in order, so moving or adding a header fails here, as a Content-Range on
  // a full answer would.
  EXPECT_EQ(r.headers, expected_headers);
  ASSERT_EQ(body(r).size(), 300u);
  EXPECT_EQ(body(r)[299], 299 % 251);
}

TEST_F(PreviewTest, RangesAreServedWithContentRange) {
  const auto file = write(home_ / "a.mov", 150);
  Response r = get(file.string(), "bytes=100-");
  ASSERT_EQ(r.status, 206);
  EXPECT_EQ(body(r).size(), 50u);
  EXPECT_EQ(std::string(1, static_cast<char>(body(r)[0])), byte_at(100));
  // Offsets 100 to 149 inclusive make 50 bytes, and the number after the slash is the size of the
  // whole file.
  EXPECT_EQ(r.header("Content-Range"), "bytes 100-149/150");
  EXPECT_EQ(r.header("Content-Length"), "50");
  EXPECT_EQ(r.headers.back().first, "Content-Range");

  r = get(file.string(), "bytes=150-");
  EXPECT_EQ(r.status, 416);
  EXPECT_TRUE(body(r).empty());
  const std::vector<std::pair<std::string, std::string>> only_range = {
      {"Content-Range", "bytes */150"}};
  // A 416 carries this header alone: no type, length or origin header. The "*" stands where the
  // range would be, and the size tells the client what it may ask for.
  EXPECT_EQ(r.headers, only_range);

  r = get(file.string(), "bytes=abc");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(body(r).size(), 150u);
}

TEST_F(PreviewTest, LargeFileIsServedInChunksOfAtMost32MiB) {
  const fs::path file = home_ / "big.webm";
  { std::ofstream(file).put('x'); }
  // Extending the file fills it with zeros without writing 100 MB from here.
  fs::resize_file(file, 100'000'000);
  const Response r = get(file.string(), "bytes=0-");
  ASSERT_EQ(r.status, 206);
  // One answer holds 32 MiB at most; the client must ask again from offset 33,554,432 for the
  // rest.
  EXPECT_EQ(body(r).size(), 33'554'432u);
  EXPECT_EQ(r.header("Content-Range"), "bytes 0-33554431/100000000");
  EXPECT_EQ(r.header("Content-Type"), "video/webm");
}

// Without a Range an empty file is a normal 200, although "bytes=0-" on size 0 cannot be
// satisfied.
TEST_F(PreviewTest, EmptyFileIsAnEmptyOk) {
  const auto file = write(home_ / "empty.png", 0);
  const Response r = get(file.string());
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(body(r).empty());
  EXPECT_EQ(r.header("Content-Length"), "0");
  EXPECT_EQ(r.header("Content-Type"), "image/png");
}

TEST_F(PreviewTest, RefusesEverythingOutsideHome) {
  const auto secret = write(outside_ / "secret.mp4", 10);
  write(home_ / "ok.mp4", 10);
  fs::create_symlink(secret, home_ / "link.mp4");
  fs::create_symlink(outside_, home_ / "dirlink");
  fs::create_directories(root_ / "home2");
  write(root_ / "home2" / "x.mp4", 10);  // shares a prefix with the home folder's name
  const std::string h = home_.string();
  // Covers direct paths, links to a file and to a folder, and ".." both plain and encoded,
  // including encoded slashes. All must give the same empty 403, so the answer does not tell a
  // missing file from a forbidden one.
  const std::string cases[] = {
      secret.string(),
      h + "/link.mp4",
      h + "/dirlink/secret.mp4",
      h + "/../outside/secret.mp4",
      h + "/%2e%2e/outside/secret.mp4",
      h + "%2F..%2Foutside%2Fsecret.mp4",
      (root_ / "home2" / "x.mp4").string(),
      h + "/missing.mp4",    // cannot be resolved: 403, not 404
      h + "/ok.mp4%00.png",  // a NUL would cut the path short
      "/etc/passwd",
  };
  for (const auto& path : cases) {
    const Response r = get(path);
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_TRUE(body(r).empty()) << path;
    // The origin header is present on refusals too, unlike on a 416.
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "*") << path;
  }
  // Going up and down again inside the home is fine.
  EXPECT_EQ(get(h + "/Vídeos/../ok.mp4").status, 200);
}

TEST_F(PreviewTest, AnExportedFileIsServedWhereverItIsAndNothingBesideIt) {
  const auto movie = write(outside_ / "filme.mp4", 10);
  const auto neighbour = write(outside_ / "vizinho.mp4", 10);
  EXPECT_EQ(get(movie.string()).status, 403);
  // The "." is left in on purpose: the permission must match the file itself, not the spelling of
  // its path. It is kept outside the request, since get() passes nothing about it.
  ASSERT_TRUE(allow_exported(outside_ / "." / "filme.mp4"));
  EXPECT_EQ(get(movie.string()).status, 200);
  EXPECT_EQ(get(neighbour.string()).status, 403);
  // A link made later to another file under the allowed name's folder does not widen it.
  fs::create_symlink(neighbour, outside_ / "link.mp4");
  // The link resolves to vizinho.mp4, which was not allowed, even though an allowed file lies in
  // the same folder.
  EXPECT_EQ(get((outside_ / "link.mp4").string()).status, 403);
  // Only regular files can be allowed.
  EXPECT_FALSE(allow_exported(outside_));
  EXPECT_FALSE(allow_exported(outside_ / "missing.mp4"));
  EXPECT_EQ(get((outside_ / "").string()).status, 403);
}

TEST_F(PreviewTest, HomeMustBeSetAndAbsolute) {
  const auto file = write(home_ / "a.mp4", 10);
  // The file exists and is readable, so the refusal comes from the home value alone: unset, empty
  // or relative.
  EXPECT_EQ(respond(file.string(), std::nullopt, std::nullopt).status, 403);
  EXPECT_EQ(respond(file.string(), std::nullopt, "").status, 403);
  EXPECT_EQ(respond(file.string(), std::nullopt, "relative").status, 403);
  // A home given through a symbolic link still covers its own files.
  fs::create_symlink(home_, root_ / "homelink");
  // The file is named by its real path and the home by a link, so they match only if the home is
  // resolved as well.
  EXPECT_EQ(respond(file.string(), std::nullopt, (root_ / "homelink").string()).status, 200);
  // A trailing slash on HOME changes nothing.
  EXPECT_EQ(respond(file.string(), std::nullopt, home_.string() + "/").status, 200);
}

TEST_F(PreviewTest, SpecialFilesNeitherHangNorServe) {
  const auto file = write(home_ / "locked.mp4", 10);
  fs::permissions(file, fs::perms::none);
  if (::geteuid() != 0) {  // root reads anything
    EXPECT_EQ(get(file.string()).status, 404);
  }
  // A socket resolves but cannot be opened, even by root.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (home_ / "s.mp4").string();
  // The name must be strictly shorter than the fixed array, so that a zero from the initialised
  // struct is left to end it.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
  // Binding is what creates the socket's entry on disk, which the request then finds.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(get(sock_path).status, 404);
  ::close(sock);
  // A named pipe is refused at once: it never waits for a writer.
  ASSERT_EQ(::mkfifo((home_ / "pipe.mp4").c_str(), 0600), 0);
  const Response fifo = get((home_ / "pipe.mp4").string());
  EXPECT_EQ(fifo.status, 404);
  EXPECT_TRUE(body(fifo).empty());
  // A folder opens but cannot be read.
  EXPECT_EQ(get((home_ / "Vídeos").string()).status, 500);
}

TEST_F(PreviewTest, AWholeFileIsReadAsItIsSentNeverHeldInMemory) {
  const auto file = home_ / "longo.mov";
  { std::ofstream out(file, std::ios::binary); }
  // Makes a file of 1 GiB without writing its contents.
  fs::resize_file(file, std::uint64_t{1} << 30);
  const std::size_t before = resident_bytes();
  // No Range, and a suffix Range (not supported, so the whole file too).
  for (const std::optional<std::string>& range :
       {std::optional<std::string>(), std::optional<std::string>("bytes=-10")}) {
    Response r = get(file.string(), range);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Length"), "1073741824");
    // The min keeps the unsigned subtraction from wrapping when memory use has fallen below the
    // starting figure; the growth then counts as 0. The 64 MiB bound is far below the file's size,
    // so loading the file whole would fail here.
    EXPECT_LT(resident_bytes() - std::min(before, resident_bytes()), std::size_t{64} << 20);
    // Pieces come as asked; a file that shrinks under the reader fails the
    // read instead of sending short.
    std::vector<std::uint8_t> piece(1 << 20);
    EXPECT_EQ(r.body.read(piece.data(), piece.size()), 1 << 20);
    EXPECT_EQ(r.body.remaining(), (std::uint64_t{1} << 30) - (1 << 20));
    // One MiB has been read, so cutting the file to 3 MiB leaves two more full pieces. The fourth
    // read meets the end while bytes are still owed and must give -1, since 0 would look like a
    // normal finish.
    fs::resize_file(file, std::uint64_t{3} << 20);
    EXPECT_EQ(r.body.read(piece.data(), piece.size()), 1 << 20);
    EXPECT_EQ(r.body.read(piece.data(), piece.size()), 1 << 20);
    EXPECT_EQ(r.body.read(piece.data(), piece.size()), -1);
    // Restores the size so that the second pass sees the same Content-Length.
    fs::resize_file(file, std::uint64_t{1} << 30);
  }
}
