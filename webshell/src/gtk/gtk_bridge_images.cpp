// Images that pages have decoded, by gdk-pixbuf, into straight-alpha RGBA under a resource handle.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gtk_bridge.h"

namespace webshell::gtk {

namespace {

// Copies the pixels into tightly packed RGBA rows. The decoded pixbuf stays the caller's.
Image image_of(GdkPixbuf* decoded) {
  // Either branch yields a reference of our own, so the autoptr can release it without touching
  // the caller's. With FALSE, no colour is turned transparent: the added alpha is opaque
  // throughout.
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_get_has_alpha(decoded)
                                    ? GDK_PIXBUF(g_object_ref(decoded))
                                    : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  Image image{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.reserve(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Rows may be padded: an image 3 pixels wide has 12 bytes of pixels per row, while the stride
    // can be larger. Stepping by the stride but copying only the 12 bytes leaves the padding out.
    const guint8* start = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), start, start + row);
  }
  return image;
}

// The common end of both decoders: reports a failed decode, or stores the image and answers with
// what the resource table returns for it. The size is checked before image_of allocates its copy.
// The error stays the caller's to free.
Result<Json> keep(BridgeCall& call, GdkPixbuf* decoded, GError* error) {
  if (!decoded)
    return fail(std::string("cannot decode the image: ") + (error ? error->message : "unknown format"));
  if (gdk_pixbuf_get_width(decoded) > Image::kLargestSide ||
      gdk_pixbuf_get_height(decoded) > Image::kLargestSide)
    return fail("the size is out of range");
  return call.host.resources().add(image_of(decoded));
}

Result<Json> from_bytes(BridgeCall& call) {
  auto bytes = detail::bytes_arg(call.args, "bytes");
  if (!bytes) return std::unexpected(bytes.error());
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  g_autoptr(GError) error = nullptr;
  // Closing tells the loader that no more data will come, which is when a truncated image shows up
  // as an error. It runs only after a successful write, so error is set at most once.
  if (!gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error))
    return keep(call, nullptr, error);
  // The loader owns this pixbuf, so it is not released here; keep copies the pixels before the
  // loader goes. It may be null even now, which keep reports as an unknown format.
  return keep(call, gdk_pixbuf_loader_get_pixbuf(loader), nullptr);
}

Result<Json> from_path(BridgeCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) decoded = gdk_pixbuf_new_from_file(path->c_str(), &error);
  return keep(call, decoded, error);
}

}  // namespace

void add_image_operations(detail::BridgeHost& host) {
  host.add("image.from_bytes", from_bytes);
  host.add("image.from_path", from_path);
}

}  // namespace webshell::gtk
