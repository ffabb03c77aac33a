// pravelin-join: joins the parts of a sharded export into one file.
//
//   pravelin-join <fps> <destination> <part> [<part> …]
//
// Parts are given in frame order. Prints "ok <destination>" and exits 0, or
// "erro <message>" and exits 1; usage errors exit 2.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/parse.hpp"
#include "join/join.hpp"

int main(int argc, char** argv) {
  const auto fps = argc >= 4 ? pravelin::parse_unsigned(argv[1]) : std::nullopt;
  if (!fps || *fps < 1 || *fps > 1000) {
    std::fputs("uso: pravelin-join <fps> <destino> <parte> [<parte> …]\n", stderr);
    return 2;
  }
  std::vector<std::filesystem::path> parts(argv + 3, argv + argc);
  const auto status = pravelin::join::join_parts(parts, argv[2], static_cast<int>(*fps));
  if (!status) {
    std::printf("erro %s\n", status.error().c_str());
    return 1;
  }
  std::printf("ok %s\n", argv[2]);
  return 0;
}
