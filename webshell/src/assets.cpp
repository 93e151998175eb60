#include "webshell/assets.h"

#include <zlib.h>

namespace webshell {

std::optional<std::string> RawAsset::load() const {
  if (!asset) return std::nullopt;
  auto body = Assets(std::span(asset, 1)).load(asset->path);
  if (!body) return std::nullopt;
  return std::move(body->bytes);
}

std::optional<AssetBody> Assets::load(std::string_view path) const {
  for (const auto& asset : table_) {
    if (asset.path != path) continue;
    std::string bytes(asset.size, '\0');
    uLongf length = bytes.size();
    if (uncompress(reinterpret_cast<Bytef*>(bytes.data()), &length, asset.compressed.data(),
                   asset.compressed.size()) != Z_OK ||
        length != asset.size)
      return std::nullopt;
    return AssetBody{std::string(asset.mime_type), std::move(bytes)};
  }
  return std::nullopt;
}

}  // namespace webshell
