// Menus built by pages: a tree of handles, turned into a GMenu with its actions when shown as a
// pop-up or made the application's menu bar. Choosing an item sends the page event "menu" with
// the item's id. The shown menu is a snapshot: later changes show the next time it is shown.
#include <algorithm>
#include <span>

#include "gtk_bridge.h"

namespace webshell::gtk {

namespace {

constexpr std::string_view kContainerKinds[] = {"menu", "submenu"};
constexpr std::string_view kKinds[] = {"menu", "submenu", "item", "check", "separator"};

bool is_one_of(std::span<const std::string_view> kinds, std::string_view kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

bool is_container(const MenuNode& node) { return is_one_of(kContainerKinds, node.kind); }

Result<MenuNode*> node_arg(Call& call, const char* key = "rid") {
  auto rid = rid_arg(call.args, key);
  if (!rid) return std::unexpected(rid.error());
  auto* node = call.host.resources().find<MenuNode>(*rid);
  if (!node) return fail("no menu or menu item " + std::to_string(*rid));
  return node;
}

Result<MenuNode*> container_arg(Call& call) {
  auto node = node_arg(call);
  if (node && !is_container(**node)) return fail("a " + (*node)->kind + " holds no items");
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

Result<std::vector<std::uint32_t>> children_arg(Call& call, std::uint32_t parent) {
  const auto& args = call.args;
  if (!args.contains("items") || !args["items"].is_array()) return fail("needs an \"items\" list of handles");
  std::vector<std::uint32_t> children;
  for (const auto& item : args["items"]) {
    if (!item.is_number_unsigned() || !call.host.resources().find<MenuNode>(item.get<std::uint32_t>()))
      return fail("\"items\" holds something other than menu items");
    auto child = item.get<std::uint32_t>();
    if (reaches(call.host.resources(), child, parent)) return fail("a menu cannot hold itself");
    children.push_back(child);
  }
  return children;
}

Result<Json> new_node(Call& call) {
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
    auto children = is_container(node) ? children_arg(call, rid) : fail("a " + node.kind + " holds no items");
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

Result<Json> create_default(Call& call) {
  auto& r = call.host.resources();
  const auto& name = call.app.context().identity.name;
  auto app = add_node(r, "submenu", "app", name,
                      {add_node(r, "item", "about", "About " + name), add_node(r, "separator", "", ""),
                       add_node(r, "item", "quit", "Quit " + name, {}, "<Control>q")});
  auto edit = add_node(r, "submenu", "edit", "Edit",
                       {add_node(r, "item", "undo", "Undo", {}, "<Control>z"),
                        add_node(r, "item", "redo", "Redo", {}, "<Shift><Control>z"),
                        add_node(r, "separator", "", ""), add_node(r, "item", "cut", "Cut", {}, "<Control>x"),
                        add_node(r, "item", "copy", "Copy", {}, "<Control>c"),
                        add_node(r, "item", "paste", "Paste", {}, "<Control>v"),
                        add_node(r, "item", "select_all", "Select All", {}, "<Control>a")});
  auto window =
      add_node(r, "submenu", "window", "Window",
               {add_node(r, "item", "minimize", "Minimize"), add_node(r, "item", "maximize", "Zoom")});
  return add_node(r, "menu", "", "", {app, edit, window});
}

Result<Json> add_items(Call& call, bool at_end, bool at_position) {
  auto menu = container_arg(call);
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

Result<Json> remove(Call& call) {
  auto menu = container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto item = rid_arg(call.args, "item");
  if (!item) return std::unexpected(item.error());
  auto& items = (*menu)->items;
  auto found = std::ranges::find(items, *item);
  if (found == items.end()) return false;
  items.erase(found);
  return true;
}

Result<Json> remove_at(Call& call) {
  auto menu = container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto position = number_arg(call.args, "position");
  auto& items = (*menu)->items;
  if (!position || *position < 0 || static_cast<std::size_t>(*position) >= items.size()) return Json();
  auto removed = items[static_cast<std::size_t>(*position)];
  items.erase(items.begin() + *position);
  return removed;
}

Result<Json> get(Call& call) {
  auto menu = container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  auto id = text_arg(call.args, "id");
  if (!id) return std::unexpected(id.error());
  for (auto child : (*menu)->items)
    if (auto* node = call.host.resources().find<MenuNode>(child); node && node->id == *id) return child;
  return Json();
}

Result<Json> items(Call& call) {
  auto menu = container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  Json list = Json::array();
  for (auto child : (*menu)->items)
    if (auto* node = call.host.resources().find<MenuNode>(child))
      list.push_back({{"rid", child}, {"kind", node->kind}, {"id", node->id}, {"text", node->text}});
  return list;
}

// Reads or writes one field of a menu node.
template <auto Field>
Result<Json> read_field(Call& call) {
  auto node = node_arg(call);
  if (!node) return std::unexpected(node.error());
  return (*node)->*Field;
}

template <auto Field>
Result<Json> write_field(Call& call, const char* key) {
  auto node = node_arg(call);
  if (!node) return std::unexpected(node.error());
  using Value = std::remove_reference_t<decltype((*node)->*Field)>;
  const auto& value = call.args.contains(key) ? call.args[key] : Json();
  if (std::is_same_v<Value, bool> ? !value.is_boolean() : !value.is_string())
    return fail(std::string("needs \"") + key + "\"");
  (*node)->*Field = value.get<Value>();
  return Json();
}

Result<Json> set_icon(Call& call) {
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

// --- From handles to a GMenu with its actions.

struct Activation {
  BridgeHost* host;
  std::uint32_t rid;
};

void on_activate(GSimpleAction* action, GVariant*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  auto* node = activation->host->resources().find<MenuNode>(activation->rid);
  if (!node) return;
  Json payload = {{"id", node->id}, {"rid", activation->rid}};
  if (node->kind == "check") {
    node->checked = !node->checked;
    g_simple_action_set_state(action, g_variant_new_boolean(node->checked));
    payload["checked"] = node->checked;
  }
  activation->host->emit("menu", payload);
}

GIcon* icon_of(const Image& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  return G_ICON(gdk_memory_texture_new(image.width, image.height, GDK_MEMORY_R8G8B8A8, bytes,
                                       static_cast<gsize>(image.width) * 4));
}

class MenuBuilder {
 public:
  MenuBuilder(BridgeHost& host, const char* prefix) : host_(host), prefix_(prefix) {}
  GSimpleActionGroup* actions() const { return actions_; }
  ~MenuBuilder() { g_object_unref(actions_); }

  GMenu* build(const MenuNode& container, int depth = 0) {
    // Separators become section breaks.
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    for (auto rid : container.items) {
      auto* node = host_.resources().find<MenuNode>(rid);
      if (!node || depth > 32) continue;
      if (node->kind == "separator") {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        section = g_menu_new();
      } else if (is_container(*node)) {
        g_autoptr(GMenu) submenu = build(*node, depth + 1);
        g_menu_append_submenu(section, node->text.c_str(), G_MENU_MODEL(submenu));
      } else {
        g_autoptr(GMenuItem) item = item_of(*node, rid);
        g_menu_append_item(section, item);
      }
    }
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    return menu;
  }

 private:
  GMenuItem* item_of(const MenuNode& node, std::uint32_t rid) {
    std::string name = "item-" + std::to_string(rid);
    GSimpleAction* action =
        node.kind == "check"
            ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(node.checked))
            : g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, node.enabled);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(on_activate), new Activation{&host_, rid},
        +[](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(action));
    g_object_unref(action);
    GMenuItem* item = g_menu_item_new(node.text.c_str(), (std::string(prefix_) + "." + name).c_str());
    if (!node.accelerator.empty()) g_menu_item_set_attribute(item, "accel", "s", node.accelerator.c_str());
    if (auto* image = node.icon ? host_.resources().find<Image>(*node.icon) : nullptr) {
      g_autoptr(GIcon) icon = icon_of(*image);
      g_menu_item_set_icon(item, icon);
    }
    return item;
  }

  BridgeHost& host_;
  const char* prefix_;
  GSimpleActionGroup* actions_ = g_simple_action_group_new();
};

Result<Json> popup(Call& call) {
  auto menu = container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  MenuBuilder builder(call.host, "page-popup");
  g_autoptr(GMenu) model = builder.build(**menu);
  GtkWidget* view = GTK_WIDGET(call.view);
  gtk_widget_insert_action_group(view, "page-popup", G_ACTION_GROUP(builder.actions()));
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
  gtk_widget_set_parent(popover, view);
  GdkRectangle at{static_cast<int>(call.args.value("x", 0.0)), static_cast<int>(call.args.value("y", 0.0)), 1,
                  1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &at);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* closed, gpointer) {
                     // Unparented once the closing has finished, so an item's action still runs first.
                     g_idle_add_full(
                         G_PRIORITY_DEFAULT_IDLE,
                         +[](gpointer widget) -> gboolean {
                           gtk_widget_unparent(GTK_WIDGET(widget));
                           return G_SOURCE_REMOVE;
                         },
                         closed, nullptr);
                   }),
                   nullptr);
  gtk_popover_popup(GTK_POPOVER(popover));
  return Json();
}

Result<Json> set_as_app_menu(Call& call) {
  auto menu = container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  GtkWindow* window = gtk_window_of(call.app, call.label);
  GtkApplication* application = window ? gtk_window_get_application(window) : nullptr;
  if (!application) return fail("no application to hold a menu bar");
  MenuBuilder builder(call.host, "page-menubar");
  g_autoptr(GMenu) model = builder.build(**menu);
  gtk_widget_insert_action_group(GTK_WIDGET(window), "page-menubar", G_ACTION_GROUP(builder.actions()));
  gtk_application_set_menubar(application, G_MENU_MODEL(model));
  if (GTK_IS_APPLICATION_WINDOW(window))
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  return Json();
}

}  // namespace

void add_menu_operations(OperationTable& table) {
  table["menu.new"] = new_node;
  table["menu.create_default"] = create_default;
  table["menu.append"] = [](Call& c) { return add_items(c, true, false); };
  table["menu.prepend"] = [](Call& c) { return add_items(c, false, false); };
  table["menu.insert"] = [](Call& c) { return add_items(c, false, true); };
  table["menu.remove"] = remove;
  table["menu.remove_at"] = remove_at;
  table["menu.get"] = get;
  table["menu.items"] = items;
  table["menu.popup"] = popup;
  table["menu.set_as_app_menu"] = set_as_app_menu;
  // A GTK 4 window shows the application's menu bar, not one of its own.
  table["menu.set_as_window_menu"] = [](Call&) { return unsupported("menu.set_as_window_menu"); };
  // The windows and help menus are roles of the macOS menu bar.
  table["menu.set_as_windows_menu"] = [](Call&) { return unsupported("menu.set_as_windows_menu"); };
  table["menu.set_as_help_menu"] = [](Call&) { return unsupported("menu.set_as_help_menu"); };
  table["menu.text"] = read_field<&MenuNode::text>;
  table["menu.set_text"] = [](Call& c) { return write_field<&MenuNode::text>(c, "text"); };
  table["menu.is_enabled"] = read_field<&MenuNode::enabled>;
  table["menu.set_enabled"] = [](Call& c) { return write_field<&MenuNode::enabled>(c, "enabled"); };
  table["menu.is_checked"] = read_field<&MenuNode::checked>;
  table["menu.set_checked"] = [](Call& c) { return write_field<&MenuNode::checked>(c, "checked"); };
  table["menu.set_accelerator"] = [](Call& c) {
    return write_field<&MenuNode::accelerator>(c, "accelerator");
  };
  table["menu.set_icon"] = set_icon;
}

}  // namespace webshell::gtk
