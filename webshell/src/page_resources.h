#pragma once
// Objects that pages create through the bridge and name by a handle ("rid") until they close it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace webshell {

struct Image {
  static constexpr int kLargestSide = 16384;  // pixels, for images built and decoded alike

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows from the top
};

// One node of a page-built menu: a menu, a submenu, an item, a check item or a separator.
struct MenuNode {
  std::string kind;  // "menu", "submenu", "item", "check", "separator"
  std::string id;    // the page's own name for it, echoed in activation events
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::string accelerator;            // e.g. "<Primary>q": Control on Linux, Command on macOS
  std::optional<std::uint32_t> icon;  // an image handle
  std::vector<std::uint32_t> items;   // children of menus and submenus

  bool holds_items() const { return kind == "menu" || kind == "submenu"; }
};

using PageResource = std::variant<Image, MenuNode>;

class PageResources {
 public:
  std::uint32_t add(PageResource resource) {
    table_.emplace(next_, std::move(resource));
    return next_++;
  }
  template <class T>
  T* find(std::uint32_t rid) {
    auto found = table_.find(rid);
    return found == table_.end() ? nullptr : std::get_if<T>(&found->second);
  }
  bool close(std::uint32_t rid) { return table_.erase(rid) > 0; }

 private:
  std::map<std::uint32_t, PageResource> table_;
  std::uint32_t next_ = 1;
};

}  // namespace webshell
