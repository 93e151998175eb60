// Menus built by pages, as a tree of handles. Showing one (a pop-up, the menu bar) is the
// platform's part; choosing an item there ends in BridgeHost::menu_item_chosen.
#include <algorithm>
#include <cctype>
#include <span>

#include "bridge_host.h"

namespace webshell::detail {

namespace {

constexpr std::string_view kKinds[] = {"menu", "submenu", "item", "check", "separator"};

bool is_one_of(std::span<const std::string_view> kinds, std::string_view kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

Result<MenuNode*> node_arg(BridgeCall& call, const char* key = "rid") {
  auto rid = rid_arg(call.args, key);
  if (!rid) return std::unexpected(rid.error());
  auto* node = call.host.resources().find<MenuNode>(*rid);
  if (!node) return fail("no menu or menu item " + std::to_string(*rid));
  return node;
}

// True when `rid` is `root` or lies below it; keeps the tree free of cycles.
bool reaches(PageResources& resources, std::uint32_t root, std::uint32_t rid, int depth = 0) {
  if (root == rid || depth > 64) return true;
  auto* node = resources.find<MenuNode>(root);
  if (!node) return false;
  return std::ranges::any_of(node->items,
                             [&](std::uint32_t child) { return reaches(resources, child, rid, depth + 1); });
}

Result<std::vector<std::uint32_t>> children_arg(BridgeCall& call, std::uint32_t parent) {
  const auto& args = call.args;
  if (!args.contains("items") || !args["items"].is_array()) return fail("needs an \"items\" list of handles");
  std::vector<std::uint32_t> children;
  for (const auto& item : args["items"]) {
    auto child = rid_arg(Json{{"item", item}}, "item");
    if (!child || !call.host.resources().find<MenuNode>(*child))
      return fail("\"items\" holds something other than menu items");
    if (reaches(call.host.resources(), *child, parent)) return fail("a menu cannot hold itself");
    children.push_back(*child);
  }
  return children;
}

Result<Json> new_node(BridgeCall& call) {
  const auto& args = call.args;
  MenuNode node;
  node.kind = args.value("kind", std::string("menu"));
  if (!is_one_of(kKinds, node.kind)) return fail("unknown menu kind \"" + node.kind + "\"");
  node.id = args.value("id", std::string());
  node.text = args.value("text", std::string());
  node.enabled = args.value("enabled", true);
  node.checked = args.value("checked", false);
  node.accelerator = args.value("accelerator", std::string());
  auto rid = call.host.resources().add(node);
  if (args.contains("items")) {
    auto children = node.holds_items() ? children_arg(call, rid) : fail("a " + node.kind + " holds no items");
    if (!children) {
      call.host.resources().close(rid);
      return std::unexpected(children.error());
    }
    call.host.resources().find<MenuNode>(rid)->items = std::move(*children);
  }
  return rid;
}

std::uint32_t add_node(PageResources& resources, std::string kind, std::string id, std::string text,
                       std::vector<std::uint32_t> items = {}, std::string accelerator = {}) {
  MenuNode node;
  node.kind = std::move(kind);
  node.id = std::move(id);
  node.text = std::move(text);
  node.items = std::move(items);
  node.accelerator = std::move(accelerator);
  return resources.add(std::move(node));
}

Result<Json> create_default(BridgeCall& call) {
  auto& r = call.host.resources();
  const auto& name = call.app.context().identity.name;
  auto app = add_node(r, "submenu", "app", name,
                      {add_node(r, "item", "about", "About " + name), add_node(r, "separator", "", ""),
                       add_node(r, "item", "quit", "Quit " + name, {}, "<Primary>q")});
  auto edit = add_node(r, "submenu", "edit", "Edit",
                       {add_node(r, "item", "undo", "Undo", {}, "<Primary>z"),
                        add_node(r, "item", "redo", "Redo", {}, "<Shift><Primary>z"),
                        add_node(r, "separator", "", ""), add_node(r, "item", "cut", "Cut", {}, "<Primary>x"),
                        add_node(r, "item", "copy", "Copy", {}, "<Primary>c"),
                        add_node(r, "item", "paste", "Paste", {}, "<Primary>v"),
                        add_node(r, "item", "select_all", "Select All", {}, "<Primary>a")});
  auto window =
      add_node(r, "submenu", "window", "Window",
               {add_node(r, "item", "minimize", "Minimize"), add_node(r, "item", "maximize", "Zoom")});
  return add_node(r, "menu", "", "", {app, edit, window});
}

Result<Json> add_items(BridgeCall& call, bool at_end, bool at_position) {
  auto menu = menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto children = children_arg(call, call.args["rid"].get<std::uint32_t>());
  if (!children) return std::unexpected(children.error());
  auto& items = (*menu)->items;
  std::size_t where = at_end ? items.size() : 0;
  if (at_position) {
    auto position = number_arg(call.args, "position");
    if (!position || *position < 0 || static_cast<std::size_t>(*position) > items.size())
      return fail("needs a \"position\" within the menu");
    where = static_cast<std::size_t>(*position);
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(where), children->begin(), children->end());
  return Json();
}

Result<Json> remove(BridgeCall& call) {
  auto menu = menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto item = rid_arg(call.args, "item");
  if (!item) return std::unexpected(item.error());
  auto& items = (*menu)->items;
  auto found = std::ranges::find(items, *item);
  if (found == items.end()) return false;
  items.erase(found);
  return true;
}

Result<Json> remove_at(BridgeCall& call) {
  auto menu = menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto position = number_arg(call.args, "position");
  auto& items = (*menu)->items;
  if (!position || *position < 0 || static_cast<std::size_t>(*position) >= items.size()) return Json();
  auto removed = items[static_cast<std::size_t>(*position)];
  items.erase(items.begin() + *position);
  return removed;
}

Result<Json> get(BridgeCall& call) {
  auto menu = menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto id = text_arg(call.args, "id");
  if (!id) return std::unexpected(id.error());
  for (auto child : (*menu)->items)
    if (auto* node = call.host.resources().find<MenuNode>(child); node && node->id == *id) return child;
  return Json();
}

Result<Json> items(BridgeCall& call) {
  auto menu = menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  Json list = Json::array();
  for (auto child : (*menu)->items)
    if (auto* node = call.host.resources().find<MenuNode>(child))
      list.push_back({{"rid", child}, {"kind", node->kind}, {"id", node->id}, {"text", node->text}});
  return list;
}

// Reads or writes one field of a menu node.
template <auto Field>
Result<Json> read_field(BridgeCall& call) {
  auto node = node_arg(call);
  if (!node) return std::unexpected(node.error());
  return (*node)->*Field;
}

template <auto Field>
Result<Json> write_field(BridgeCall& call, const char* key) {
  auto node = node_arg(call);
  if (!node) return std::unexpected(node.error());
  using Value = std::remove_reference_t<decltype((*node)->*Field)>;
  const auto& value = call.args.contains(key) ? call.args[key] : Json();
  if (std::is_same_v<Value, bool> ? !value.is_boolean() : !value.is_string())
    return fail(std::string("needs \"") + key + "\"");
  (*node)->*Field = value.get<Value>();
  return Json();
}

Result<Json> set_icon(BridgeCall& call) {
  auto node = node_arg(call);
  if (!node) return std::unexpected(node.error());
  if (!call.args.contains("icon") || call.args["icon"].is_null()) {
    (*node)->icon.reset();
    return Json();
  }
  auto icon = rid_arg(call.args, "icon");
  if (!icon || !call.host.resources().find<Image>(*icon))
    return fail("\"icon\" must be an image handle or null");
  (*node)->icon = *icon;
  return Json();
}

}  // namespace

Result<MenuNode*> menu_container_arg(BridgeCall& call) {
  auto node = node_arg(call);
  if (node && !(*node)->holds_items()) return fail("a " + (*node)->kind + " holds no items");
  return node;
}

std::optional<Shortcut> accelerator_shortcut(std::string_view text, bool primary_is_command) {
  Shortcut shortcut;
  while (text.starts_with('<')) {
    auto end = text.find('>');
    if (end == std::string_view::npos) return std::nullopt;
    std::string name(text.substr(1, end - 1));
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto& m = shortcut.modifiers;
    if (name == "primary")
      (primary_is_command ? m.command : m.control) = true;
    else if (name == "control" || name == "ctrl")
      m.control = true;
    else if (name == "shift")
      m.shift = true;
    else if (name == "alt")
      m.option = true;
    else if (name == "meta" || name == "super")
      m.command = true;
    else
      return std::nullopt;
    text.remove_prefix(end + 1);
  }
  if (text.size() != 1 || !std::isalnum(static_cast<unsigned char>(text[0]))) return std::nullopt;
  shortcut.key = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return shortcut;
}

void add_shared_menu_operations(BridgeOperations& table) {
  table["menu.new"] = new_node;
  table["menu.create_default"] = create_default;
  table["menu.append"] = [](BridgeCall& c) { return add_items(c, true, false); };
  table["menu.prepend"] = [](BridgeCall& c) { return add_items(c, false, false); };
  table["menu.insert"] = [](BridgeCall& c) { return add_items(c, false, true); };
  table["menu.remove"] = remove;
  table["menu.remove_at"] = remove_at;
  table["menu.get"] = get;
  table["menu.items"] = items;
  table["menu.text"] = read_field<&MenuNode::text>;
  table["menu.set_text"] = [](BridgeCall& c) { return write_field<&MenuNode::text>(c, "text"); };
  table["menu.is_enabled"] = read_field<&MenuNode::enabled>;
  table["menu.set_enabled"] = [](BridgeCall& c) { return write_field<&MenuNode::enabled>(c, "enabled"); };
  table["menu.is_checked"] = read_field<&MenuNode::checked>;
  table["menu.set_checked"] = [](BridgeCall& c) { return write_field<&MenuNode::checked>(c, "checked"); };
  table["menu.set_accelerator"] = [](BridgeCall& c) {
    return write_field<&MenuNode::accelerator>(c, "accelerator");
  };
  table["menu.set_icon"] = set_icon;
}

}  // namespace webshell::detail
