/*
 * Tests the GLib owners with real objects and errors: an object must live exactly as long as its
 * last reference, and take_error must give the message.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "common/gobject.hpp"

namespace pravelin {
namespace {

TEST(GObjectOwners, FreeTheirObjectOnceWhenTheyGo) {
  GObject* watched = nullptr;
  {
    GPtr<GObject> owner{G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))};
    // GLib sets a weak pointer to null when the object is finalized, so `watched` shows its
    // lifetime without holding a reference.
    g_object_add_weak_pointer(owner.get(), reinterpret_cast<gpointer*>(&watched));
    watched = owner.get();
    GPtr<GObject> second = g_ref(owner.get());
    owner.reset();
    EXPECT_NE(watched, nullptr);  // the second reference keeps it alive
  }
  EXPECT_EQ(watched, nullptr);
}

TEST(GObjectOwners, TakeErrorGivesTheMessage) {
  GErrorPtr error;
  GFile* missing = g_file_new_for_path("/nonexistent/pravelin/arquivo");
  GPtr<GFile> file{missing};
  GPtr<GFileInputStream> stream{g_file_read(file.get(), nullptr, out_error(error))};
  EXPECT_EQ(stream, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(take_error(std::move(error)).find("No such file or directory"), std::string::npos);

  EXPECT_EQ(take_error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "falhou")), "falhou");
  // The cast picks the overload that takes a raw pointer.
  EXPECT_EQ(take_error(static_cast<GError*>(nullptr)), "");
}

}  // namespace
}  // namespace pravelin
