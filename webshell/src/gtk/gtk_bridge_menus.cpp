// Menus built by pages, shown: the tree of handles turned into a GMenu with its actions, as a
// pop-up or as the application's menu bar. The shown menu is a snapshot: later changes show the
// next time it is shown.

#include <algorithm>

#include "gtk_bridge.h"

namespace webshell::gtk {

namespace {

// What an action needs to find its menu item again. It holds the handle rather than a pointer to
// the node, so the item is looked up when chosen; the host must outlive the action.
struct Activation {
  detail::BridgeHost* host;
  std::uint32_t rid;
};

// Tells the host which item was chosen and shows the check mark it answers with. With a handler
// connected, GSimpleAction no longer toggles a boolean state by itself, so it is set here. Plain
// items have no state type and must not be given a state.
void on_activate(GSimpleAction* action, GVariant*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  bool checked = activation->host->menu_item_chosen(activation->rid);
  if (g_action_get_state_type(G_ACTION(action)))
    g_simple_action_set_state(action, g_variant_new_boolean(checked));
}

// Returns a new reference, which the caller releases. g_bytes_new copies the pixels, so the icon
// does not depend on the image resource staying alive. The stride is exactly four bytes per pixel
// because the rows are packed.
GIcon* icon_of(const Image& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  return G_ICON(gdk_memory_texture_new(image.width, image.height, GDK_MEMORY_R8G8B8A8, bytes,
                                       static_cast<gsize>(image.width) * 4));
}

// Builds a menu model and, alongside it, the group of actions its items name. The two work only
// together: the caller must insert the group on a widget under the same prefix, or the items find
// no action. The builder drops its own reference to the group when it ends, so insertion must come
// before that. The prefix is kept as a pointer and must outlive the builder.
class MenuBuilder {
 public:
  MenuBuilder(detail::BridgeHost& host, const char* prefix) : host_(host), prefix_(prefix) {}
  GSimpleActionGroup* actions() const { return actions_; }
  ~MenuBuilder() { g_object_unref(actions_); }

  // Returns a new model that the caller owns. Items collect in the current section until a
  // separator closes it: A, separator, B gives the sections [A] and [B]. Submenus recurse.
  GMenu* build(const MenuNode& container, int depth = 0) {
    // Separators become section breaks.
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    for (auto rid : container.items) {
      auto* node = host_.resources().find<MenuNode>(rid);
      // Handles that no longer name a menu node are left out. The depth limit ends the recursion
      // when a container holds itself, directly or through another: below level 32 a submenu comes
      // out empty.
      if (!node || depth > 32) continue;
      if (node->kind == "separator") {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
        // The menu holds its own reference to an appended section, so ours is dropped before a new
        // one is started.
        g_object_unref(section);
        section = g_menu_new();
      } else if (node->holds_items()) {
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
  // Creates the action and the menu item that points to it. With the prefix "page-popup", handle 7
  // gives the action "item-7" and the item's target "page-popup.item-7": the group stores the bare
  // name, the model the full one.
  GMenuItem* item_of(const MenuNode& node, std::uint32_t rid) {
    std::string name = "item-" + std::to_string(rid);
    GSimpleAction* action =
        node.kind == "check"
            ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(node.checked))
            : g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, node.enabled);
    // The Activation belongs to the signal connection, whose destroy notice deletes it when the
    // action goes.
    g_signal_connect_data(
        action, "activate", G_CALLBACK(on_activate), new Activation{&host_, rid},
        +[](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(actions_), G_ACTION(action));
    g_object_unref(action);
    GMenuItem* item = g_menu_item_new(node.text.c_str(), (std::string(prefix_) + "." + name).c_str());
    if (!node.accelerator.empty()) g_menu_item_set_attribute(item, "accel", "s", node.accelerator.c_str());
    // A handle that no longer names an image leaves the item without an icon rather than failing
    // the whole menu.
    if (auto* image = node.icon ? host_.resources().find<Image>(*node.icon) : nullptr) {
      g_autoptr(GIcon) icon = icon_of(*image);
      g_menu_item_set_icon(item, icon);
    }
    return item;
  }

  detail::BridgeHost& host_;
  const char* prefix_;
  GSimpleActionGroup* actions_ = g_simple_action_group_new();
};

// Shows the menu as a popover on the calling page's web view and returns at once; the choice
// arrives later through on_activate.
Result<Json> popup(BridgeCall& call) {
  auto menu = detail::menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  WebKitWebView* web_view = web_view_of(call.app, call.label);
  if (!web_view) return fail("no web view to show the menu in");
  MenuBuilder builder(call.host, "page-popup");
  g_autoptr(GMenu) model = builder.build(**menu);
  GtkWidget* view = GTK_WIDGET(web_view);
  // The widget keeps its own reference, so the actions survive the builder. A group from an
  // earlier pop-up is replaced, as it had the same name.
  gtk_widget_insert_action_group(view, "page-popup", G_ACTION_GROUP(builder.actions()));
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model));
  // A popover given a parent this way is not removed by GTK when it closes; the "closed" handler
  // below has to unparent it, or one would be left behind on the view for each menu shown.
  gtk_widget_set_parent(popover, view);
  // Page coordinates, kept within what an int holds before they become one.
  auto coordinate = [&call](const char* key) {
    // A missing key counts as 0, and 3e9, which no 32-bit int can hold, becomes 1000000.
    return static_cast<int>(std::clamp(call.args.value(key, 0.0), -1e6, 1e6));
  };
  GdkRectangle at{coordinate("x"), coordinate("y"), 1, 1};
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

// Gives the whole application a new menu bar model. The window is needed twice: to reach the
// application, and to carry the actions that the model's items name.
Result<Json> set_as_app_menu(BridgeCall& call) {
  auto menu = detail::menu_container_arg(call);
  if (!menu) return std::unexpected(menu.error());
  GtkWindow* window = gtk_window_of(call.app, call.label);
  GtkApplication* application = window ? gtk_window_get_application(window) : nullptr;
  if (!application) return fail("no application to hold a menu bar");
  MenuBuilder builder(call.host, "page-menubar");
  g_autoptr(GMenu) model = builder.build(**menu);
  gtk_widget_insert_action_group(GTK_WIDGET(window), "page-menubar", G_ACTION_GROUP(builder.actions()));
  gtk_application_set_menubar(application, G_MENU_MODEL(model));
  // Only a GtkApplicationWindow can draw the application's menu bar; for another kind of window
  // the model is set but nothing is switched on.
  if (GTK_IS_APPLICATION_WINDOW(window))
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  return Json();
}

}  // namespace

void add_menu_operations(detail::BridgeHost& host) {
  host.add("menu.popup", popup);
  host.add("menu.set_as_app_menu", set_as_app_menu);
  // A GTK 4 window shows the application's menu bar, not one of its own.
  host.add("menu.set_as_window_menu", [](BridgeCall&) { return unsupported("menu.set_as_window_menu"); });
  // The windows and help menus are roles of the macOS menu bar.
  host.add("menu.set_as_windows_menu", [](BridgeCall&) { return unsupported("menu.set_as_windows_menu"); });
  host.add("menu.set_as_help_menu", [](BridgeCall&) { return unsupported("menu.set_as_help_menu"); });
}

}  // namespace webshell::gtk
