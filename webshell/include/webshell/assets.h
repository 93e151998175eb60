#pragma once
// Pages built into the executable, kept zlib-compressed and served on the local origin.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace webshell {

struct Asset {
  std::string_view path;       // "/index.html"
  std::string_view mime_type;  // "text/html"
  std::span<const unsigned char> compressed;
  std::size_t size;  // decompressed size in bytes
};

struct AssetBody {
  std::string mime_type;
  std::string bytes;
};

// One built-in file, compressed, that is not served to pages (for example an icon).
struct RawAsset {
  const Asset* asset = nullptr;
  std::optional<std::string> load() const;
};

// Scheme of the local origin; its pages live at "<scheme>://localhost/<path>".
inline constexpr std::string_view kLocalScheme = "app";
inline constexpr std::string_view kLocalOrigin = "app://localhost";

class Assets {
 public:
  Assets() = default;
  explicit Assets(std::span<const Asset> table) : table_(table) {}

  // Finds and decompresses the asset at `path`; nothing when absent or corrupt.
  std::optional<AssetBody> load(std::string_view path) const;

 private:
  std::span<const Asset> table_;
};

}  // namespace webshell
