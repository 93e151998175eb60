// Images that pages build from pixels or have the system decode, kept under a resource handle.
#include <fstream>
#include <iterator>

#include "bridge_host.h"

namespace webshell::detail {

namespace {

struct NewRgbaArgs {
  std::vector<std::uint8_t> rgba;
  std::int64_t width, height;
};
void from_json(const Json& json, NewRgbaArgs& args) {
  args.rgba = arg::bytes(json, "rgba");
  try {
    args.width = arg::number(json, "width");
    args.height = arg::number(json, "height");
  } catch (const ArgumentError&) {
    throw ArgumentError{"needs \"width\" and \"height\""};
  }
}

struct BytesArgs {
  std::vector<std::uint8_t> bytes;
};
void from_json(const Json& json, BytesArgs& args) { args.bytes = arg::bytes(json, "bytes"); }

struct PathArgs {
  std::string path;
};
void from_json(const Json& json, PathArgs& args) { args.path = arg::text(json, "path"); }

struct RidArgs {
  std::uint32_t rid;
};
void from_json(const Json& json, RidArgs& args) { args.rid = arg::rid(json); }

bool in_range(std::int64_t side) { return side > 0 && side <= Image::kLargestSide; }

Result<Json> keep(BridgeCall& call, Result<Image> image) {
  if (!image) return std::unexpected(image.error());
  if (!in_range(image->width) || !in_range(image->height))
    return fail(ErrorKind::kBadArgument, "the size is out of range");
  return call.host.resources().add(std::move(*image));
}

Result<Json> new_rgba(BridgeCall& call, const NewRgbaArgs& args) {
  if (!in_range(args.width) || !in_range(args.height))
    return fail(ErrorKind::kBadArgument, "the size is out of range");
  if (args.rgba.size() != static_cast<std::size_t>(args.width * args.height * 4))
    return fail(ErrorKind::kBadArgument, "\"rgba\" must hold width × height × 4 bytes");
  return call.host.resources().add(
      Image{static_cast<int>(args.width), static_cast<int>(args.height), args.rgba});
}

Result<Json> from_path(BridgeCall& call, const PathArgs& args) {
  std::ifstream file(args.path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file && !file.eof()) return fail(ErrorKind::kBadArgument, "cannot read the image: " + args.path);
  return keep(call, call.platform.decode_image(bytes));
}

Result<Image*> image_of(BridgeCall& call, std::uint32_t rid) {
  auto* image = call.host.resources().find<Image>(rid);
  if (!image) return fail(ErrorKind::kBadArgument, "no image " + std::to_string(rid));
  return image;
}

}  // namespace

void add_image_operations(OperationTable& table) {
  declare<NewRgbaArgs>(table, "image.new_rgba", new_rgba);
  declare<BytesArgs>(table, "image.from_bytes", [](BridgeCall& call, const BytesArgs& args) {
    return keep(call, call.platform.decode_image(args.bytes));
  });
  declare<PathArgs>(table, "image.from_path", from_path);
  declare<RidArgs>(table, "image.rgba", [](BridgeCall& call, const RidArgs& args) -> Result<Json> {
    auto image = image_of(call, args.rid);
    if (!image) return std::unexpected(image.error());
    return (*image)->rgba;
  });
  declare<RidArgs>(table, "image.size", [](BridgeCall& call, const RidArgs& args) -> Result<Json> {
    auto image = image_of(call, args.rid);
    if (!image) return std::unexpected(image.error());
    return Json{{"width", (*image)->width}, {"height", (*image)->height}};
  });
}

}  // namespace webshell::detail
