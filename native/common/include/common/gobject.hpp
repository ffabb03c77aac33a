// Owners for GLib and GObject references: each frees its object once, when it
// goes. Take a reference with `GPtr<T>{object}` right where it is created.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace pravelin {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};
struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
// Dropping the owner only lets the source go once its context is done with
// it; destroy it first (g_source_destroy) to stop it running.
struct GSourceUnref {
  void operator()(GSource* source) const { g_source_unref(source); }
};
struct GMainContextUnref {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;
using GSourcePtr = std::unique_ptr<GSource, GSourceUnref>;
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextUnref>;

// Adds a reference and owns it (for objects borrowed from GLib).
template <class T>
GPtr<T> g_ref(T* object) {
  return GPtr<T>(object == nullptr ? nullptr : static_cast<T*>(g_object_ref(object)));
}

// The error's message; frees the error. An absent error gives "".
std::string take_error(GError* error);
std::string take_error(GErrorPtr error);

// Fills a GErrorPtr from a GLib call: `call(..., out_error(error))`.
class OutError {
 public:
  explicit OutError(GErrorPtr& owner) : owner_(owner) {}
  ~OutError() { owner_.reset(raw_); }
  OutError(const OutError&) = delete;
  OutError& operator=(const OutError&) = delete;
  operator GError**() { return &raw_; }

 private:
  GErrorPtr& owner_;
  GError* raw_ = nullptr;
};
inline OutError out_error(GErrorPtr& owner) { return OutError(owner); }

}  // namespace pravelin
