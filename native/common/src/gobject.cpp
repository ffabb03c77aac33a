/*
 * Takes ownership of a GError and returns its message, empty for null.
 */
#include "common/gobject.hpp"

namespace pravelin {

std::string take_error(GError* error) { return take_error(GErrorPtr(error)); }

std::string take_error(GErrorPtr error) {
  return error ? std::string(error->message) : std::string();
}

}  // namespace pravelin
