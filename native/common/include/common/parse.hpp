// Number parsing for arguments, headers and file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pravelin {

// Decimal digits only: no sign, no spaces, no empty text; too large → nullopt.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

}  // namespace pravelin
