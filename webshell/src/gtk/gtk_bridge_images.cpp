// Images made by pages: raw RGBA, or decoded by gdk-pixbuf, kept as straight-alpha RGBA under a
// resource handle.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gtk_bridge.h"

namespace webshell::gtk {

namespace {

Result<std::vector<std::uint8_t>> bytes_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_array())
    return fail(std::string("needs a \"") + key + "\" list of bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(args[key].size());
  for (const auto& value : args[key]) {
    if (!value.is_number_unsigned() || value.get<unsigned>() > 255)
      return fail(std::string("\"") + key + "\" holds something other than bytes");
    bytes.push_back(value.get<std::uint8_t>());
  }
  return bytes;
}

Image image_of(GdkPixbuf* decoded) {
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_get_has_alpha(decoded)
                                    ? GDK_PIXBUF(g_object_ref(decoded))
                                    : gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  Image image{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  std::size_t row = static_cast<std::size_t>(image.width) * 4;
  image.rgba.reserve(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const guint8* start = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), start, start + row);
  }
  return image;
}

Result<Json> keep(Call& call, GdkPixbuf* decoded, GError* error) {
  if (!decoded)
    return fail(std::string("cannot decode the image: ") + (error ? error->message : "unknown format"));
  return call.host.resources().add(image_of(decoded));
}

Result<Json> new_rgba(Call& call) {
  auto rgba = bytes_arg(call.args, "rgba");
  auto width = number_arg(call.args, "width");
  auto height = number_arg(call.args, "height");
  if (!rgba) return std::unexpected(rgba.error());
  if (!width || !height) return fail("needs \"width\" and \"height\"");
  if (*width <= 0 || *height <= 0 || *width > 16384 || *height > 16384)
    return fail("the size is out of range");
  if (rgba->size() != static_cast<std::size_t>(*width * *height * 4))
    return fail("\"rgba\" must hold width × height × 4 bytes");
  return call.host.resources().add(
      Image{static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)});
}

Result<Json> from_bytes(Call& call) {
  auto bytes = bytes_arg(call.args, "bytes");
  if (!bytes) return std::unexpected(bytes.error());
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), &error) ||
      !gdk_pixbuf_loader_close(loader, &error))
    return keep(call, nullptr, error);
  return keep(call, gdk_pixbuf_loader_get_pixbuf(loader), nullptr);
}

Result<Json> from_path(Call& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) decoded = gdk_pixbuf_new_from_file(path->c_str(), &error);
  return keep(call, decoded, error);
}

Result<Image*> image_arg(Call& call) {
  auto rid = rid_arg(call.args);
  if (!rid) return std::unexpected(rid.error());
  auto* image = call.host.resources().find<Image>(*rid);
  if (!image) return fail("no image " + std::to_string(*rid));
  return image;
}

}  // namespace

void add_image_operations(OperationTable& table) {
  table["image.new_rgba"] = new_rgba;
  table["image.from_bytes"] = from_bytes;
  table["image.from_path"] = from_path;
  table["image.rgba"] = [](Call& c) -> Result<Json> {
    auto image = image_arg(c);
    if (!image) return std::unexpected(image.error());
    return (*image)->rgba;
  };
  table["image.size"] = [](Call& c) -> Result<Json> {
    auto image = image_arg(c);
    if (!image) return std::unexpected(image.error());
    return Json{{"width", (*image)->width}, {"height", (*image)->height}};
  };
}

}  // namespace webshell::gtk
