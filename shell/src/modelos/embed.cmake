# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P embed.cmake
# Writes a C++ source that holds INPUT's bytes as the built-in model.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include \"modelos/store.hpp\"

namespace pravelin::modelos {
namespace {
const std::uint8_t kBuiltinFile[${size}] = {
${bytes}
};
}  // namespace

std::span<const std::uint8_t> builtin_model_bytes() { return kBuiltinFile; }

}  // namespace pravelin::modelos
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
