#include "gtk_menu.h"

#include <set>
#include <span>
#include <string>
#include <utility>

#include "../window_controller.h"
#include "gtk_find.h"
#include "gtk_platform.h"
#include "gtk_zoom.h"

namespace webshell::gtk {

namespace {

struct ActionRoute {
  const char* group;
  const char* name;
};

// Always disabled: items pointing at it show greyed out. GTK draws an item with no action as
// an ordinary one that does nothing.
constexpr const char* kUnavailable = "unavailable";

// Linux has no Services menu: that action has no route.
ActionRoute route(StandardAction action) {
  using enum StandardAction;
  static constexpr std::pair<StandardAction, ActionRoute> kRoutes[] = {
      {kAbout, {"app", "about"}},
      {kHide, {"app", "hide"}},
      {kHideOthers, {"app", "hide-others"}},
      {kQuit, {"app", "quit"}},
      {kCloseWindow, {"win", "close"}},
      {kUndo, {"win", "undo"}},
      {kRedo, {"win", "redo"}},
      {kCut, {"win", "cut"}},
      {kCopy, {"win", "copy"}},
      {kPaste, {"win", "paste"}},
      {kSelectAll, {"win", "select-all"}},
      {kToggleFullScreen, {"win", "toggle-full-screen"}},
      {kMinimize, {"win", "minimize"}},
      {kZoom, {"win", "zoom"}},
      {kZoomIn, {"win", "zoom-in"}},
      {kZoomOut, {"win", "zoom-out"}},
      {kActualSize, {"win", "actual-size"}},
      {kReload, {"win", "reload"}},
      {kReloadBypassingCache, {"win", "reload-bypassing-cache"}},
      {kPrint, {"win", "print"}},
      {kFind, {"win", "find"}},
      {kFindNext, {"win", "find-next"}},
      {kFindPrevious, {"win", "find-previous"}},
      {kHelp, {"app", "help"}},
  };
  for (const auto& [known, where] : kRoutes)
    if (known == action) return where;
  return {nullptr, nullptr};
}

std::string detailed_name(StandardAction action) {
  auto [group, name] = route(action);
  return group ? std::string(group) + "." + name : std::string();
}

const char* action_name(StandardAction action) { return route(action).name; }

GdkModifierType modifier_mask(const Modifiers& modifiers) {
  unsigned mask = 0;
  if (modifiers.control) mask |= GDK_CONTROL_MASK;
  if (modifiers.option) mask |= GDK_ALT_MASK;
  if (modifiers.command) mask |= GDK_SUPER_MASK;
  if (modifiers.shift) mask |= GDK_SHIFT_MASK;
  return static_cast<GdkModifierType>(mask);
}

guint keyval_of(const Shortcut& shortcut) {
  switch (shortcut.named) {
    case NamedKey::kF1:
      return GDK_KEY_F1;
    case NamedKey::kF5:
      return GDK_KEY_F5;
    case NamedKey::kF11:
      return GDK_KEY_F11;
    case NamedKey::kNone:
      break;
  }
  return gdk_unicode_to_keyval(static_cast<guint32>(shortcut.key));
}

std::string accelerator(const Shortcut& shortcut) {
  g_autofree char* text = gtk_accelerator_name(keyval_of(shortcut), modifier_mask(shortcut.modifiers));
  return text;
}

Owned<GIcon> icon_of(const Image& image) {
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  return Owned<GIcon>(G_ICON(gdk_memory_texture_new(image.width, image.height, GDK_MEMORY_R8G8B8A8, bytes,
                                                    static_cast<gsize>(image.width) * 4)));
}

class MenuBuilder {
 public:
  MenuBuilder(const char* prefix, detail::MenuChosen chosen) : prefix_(prefix), chosen_(std::move(chosen)) {}

  MenuModel build(const detail::MenuSnapshot& menu) {
    return {menu_of(menu.items),
            Owned<GSimpleActionGroup>(static_cast<GSimpleActionGroup*>(g_object_ref(actions_.get())))};
  }

 private:
  using Entry = detail::MenuEntry;

  // Separators split a menu into sections, which GTK draws with a line between them.
  Owned<GMenu> menu_of(const std::vector<Entry>& entries) {
    Owned<GMenu> menu(g_menu_new());
    Owned<GMenu> section(g_menu_new());
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
      section.reset(g_menu_new());
    };
    for (const auto& entry : entries) {
      if (entry.kind == Entry::Kind::kSeparator) {
        close_section();
      } else if (entry.kind == Entry::Kind::kSubmenu) {
        auto submenu = menu_of(entry.items);
        g_menu_append_submenu(section.get(), entry.text.c_str(), G_MENU_MODEL(submenu.get()));
      } else {
        auto item = item_of(entry);
        g_menu_append_item(section.get(), item.get());
      }
    }
    close_section();
    return menu;
  }

  Owned<GMenuItem> item_of(const Entry& entry) {
    std::string action = entry.action ? standard_action(entry) : page_action(entry);
    Owned<GMenuItem> item(g_menu_item_new(entry.text.c_str(), action.c_str()));
    if (entry.shortcut)
      g_menu_item_set_attribute(item.get(), "accel", "s", accelerator(*entry.shortcut).c_str());
    if (entry.icon) g_menu_item_set_icon(item.get(), icon_of(*entry.icon).get());
    return item;
  }

  static std::string standard_action(const Entry& entry) {
    std::string action = entry.enabled ? detailed_name(*entry.action) : std::string();
    return action.empty() ? std::string("app.") + kUnavailable : action;
  }

  std::string page_action(const Entry& entry) {
    std::string name = "item-" + std::to_string(entry.rid);
    Owned<GSimpleAction> action(
        entry.kind == Entry::Kind::kCheck
            ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(entry.checked))
            : g_simple_action_new(name.c_str(), nullptr));
    g_simple_action_set_enabled(action.get(), entry.enabled);
    struct Activation {
      detail::MenuChosen chosen;
      std::uint32_t rid;
    };
    g_signal_connect_data(
        action.get(), "activate", G_CALLBACK(+[](GSimpleAction* action, GVariant*, gpointer data) {
          auto* activation = static_cast<Activation*>(data);
          bool checked = activation->chosen(activation->rid);
          if (g_action_get_state_type(G_ACTION(action)))
            g_simple_action_set_state(action, g_variant_new_boolean(checked));
        }),
        new Activation{chosen_, entry.rid},
        +[](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(actions_.get()), G_ACTION(action.get()));
    return std::string(prefix_) + "." + name;
  }

  const char* prefix_;
  detail::MenuChosen chosen_;
  Owned<GSimpleActionGroup> actions_{g_simple_action_group_new()};
};

// Linux has no hiding of an application: its windows are minimised instead.
void hide(const ApplicationActions& actions) {
  for (GList* window = gtk_application_get_windows(actions.application); window; window = window->next)
    gtk_window_minimize(GTK_WINDOW(window->data));
}

void quit(const ApplicationActions& actions) { actions.quit(); }

void help(const ApplicationActions& actions) {
  if (actions.help) actions.help();
}

void do_nothing(const ApplicationActions&) {}  // e.g. hiding the other applications: Linux has no such thing

const char* or_null(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The name, the version, what the application is (in the user's language) and its home page, which
// opens as every link the shell hands out does (not in GTK's environment, which the shell has
// changed for itself); the icon as the installed application has it in the icon theme, at the size
// and scale the panel draws it, otherwise the largest built in. One panel at a time.
constexpr char kAboutOfApplication[] = "webshell-about";

void show_about(const ApplicationActions& actions) {
  auto* shown =
      static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(actions.application), kAboutOfApplication));
  if (shown) return gtk_window_present(shown);
  std::string description = actions.description.empty() ? "" : actions.translate(actions.description);
  GtkWidget* about = gtk_about_dialog_new();
  g_object_set(about, "program-name", actions.identity.name.c_str(), "version",
               actions.identity.version.c_str(), "comments", or_null(description), "website",
               or_null(actions.website), nullptr);
  // The logo and the icon name each replace the other: only one is set.
  if (actions.logo)
    gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), GDK_PAINTABLE(actions.logo));
  else
    gtk_about_dialog_set_logo_icon_name(GTK_ABOUT_DIALOG(about), actions.identity.identifier.c_str());
  g_signal_connect(about, "activate-link", G_CALLBACK(+[](GtkAboutDialog*, const char* uri, gpointer data) {
                     static_cast<const ApplicationActions*>(data)->open(uri);
                     return TRUE;
                   }),
                   const_cast<ApplicationActions*>(&actions));
  if (GtkWindow* parent = gtk_application_get_active_window(actions.application))
    gtk_window_set_transient_for(GTK_WINDOW(about), parent);
  g_object_set_data(G_OBJECT(actions.application), kAboutOfApplication, about);
  g_signal_connect(about, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer application) {
                     g_object_set_data(G_OBJECT(application), kAboutOfApplication, nullptr);
                   }),
                   actions.application);
  gtk_window_present(GTK_WINDOW(about));
}

template <void (*Run)(const ApplicationActions&)>
void activate(GSimpleAction*, GVariant*, gpointer data) {
  Run(*static_cast<const ApplicationActions*>(data));
}

// Closing and quitting are the shell's: a page that hangs, or keeps the key for itself, cannot hold
// the window open.
bool shell_owns(StandardAction action) {
  return action == StandardAction::kCloseWindow || action == StandardAction::kQuit;
}

void add_shortcut(GtkShortcutController* controller, const Shortcut& keys, StandardAction action) {
  std::string name = detailed_name(action);
  if (name.empty()) return;
  GtkShortcutTrigger* trigger = gtk_keyval_trigger_new(keyval_of(keys), modifier_mask(keys.modifiers));
  gtk_shortcut_controller_add_shortcut(controller,
                                       gtk_shortcut_new(trigger, gtk_named_action_new(name.c_str())));
}

// The standard items' shortcuts, once each (Close Window sits in two menus), those the shell owns or
// the others.
void add_shortcuts(GtkShortcutController* controller, const std::vector<detail::MenuEntry>& entries,
                   bool owned_by_shell, std::set<std::string>& added) {
  for (const auto& entry : entries) {
    add_shortcuts(controller, entry.items, owned_by_shell, added);
    if (!entry.action || !entry.shortcut || !entry.enabled || shell_owns(*entry.action) != owned_by_shell)
      continue;
    if (added.insert(accelerator(*entry.shortcut)).second)
      add_shortcut(controller, *entry.shortcut, *entry.action);
  }
}

// The shell's own shortcuts run in the capture phase, before the web view sees the key; the rest
// (and the other keys for the bar's commands) in the bubble phase, so only keys the page left
// unhandled reach them and page shortcuts keep working.
GtkEventController* make_shortcut_controller(const detail::MenuSnapshot& bar,
                                             std::span<const detail::KeyBinding> extra, bool owned_by_shell) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(controller,
                                             owned_by_shell ? GTK_PHASE_CAPTURE : GTK_PHASE_BUBBLE);
  std::set<std::string> added;
  add_shortcuts(GTK_SHORTCUT_CONTROLLER(controller), bar.items, owned_by_shell, added);
  if (!owned_by_shell)
    for (const auto& binding : extra)
      add_shortcut(GTK_SHORTCUT_CONTROLLER(controller), binding.keys, binding.action);
  return controller;
}

}  // namespace

void add_application_actions(GtkApplication* application, const ApplicationActions& actions) {
  const GActionEntry entries[] = {
      {action_name(StandardAction::kAbout), activate<show_about>, nullptr, nullptr, nullptr, {}},
      {action_name(StandardAction::kHide), activate<hide>, nullptr, nullptr, nullptr, {}},
      {action_name(StandardAction::kHideOthers), activate<do_nothing>, nullptr, nullptr, nullptr, {}},
      {action_name(StandardAction::kQuit), activate<quit>, nullptr, nullptr, nullptr, {}},
      {action_name(StandardAction::kHelp), activate<help>, nullptr, nullptr, nullptr, {}},
      {kUnavailable, activate<do_nothing>, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(application), entries, G_N_ELEMENTS(entries),
                                  const_cast<ApplicationActions*>(&actions));
  GAction* unavailable = g_action_map_lookup_action(G_ACTION_MAP(application), kUnavailable);
  g_simple_action_set_enabled(G_SIMPLE_ACTION(unavailable), FALSE);
}

MenuModel make_menu(const detail::MenuSnapshot& menu, const char* prefix, detail::MenuChosen chosen) {
  return MenuBuilder(prefix, std::move(chosen)).build(menu);
}

namespace {

constexpr char kNamesItems[] = "webshell-names-items";

bool is_menu_item(GtkWidget* widget) {
  switch (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget))) {
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
      return true;
    default:
      return false;
  }
}

// A popover menu's item (GTK's private GtkModelButton) holds what it shows as its "text".
void name_by_text(GtkWidget* item) {
  GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(item), "text");
  if (!property || property->value_type != G_TYPE_STRING) return;
  g_autofree char* text = nullptr;
  g_object_get(item, "text", &text, nullptr);
  if (!text || !*text) return;
  // A relation names an item before its own label does, even when it gives no name.
  gtk_accessible_reset_relation(GTK_ACCESSIBLE(item), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
  gtk_accessible_update_property(GTK_ACCESSIBLE(item), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
}

// Names the items under `widget`, and has each popover menu among them do so as it opens: a
// menu's items are made when its model is set, and made again when it changes.
void name_items_under(GtkWidget* widget) {
  if (GTK_IS_POPOVER_MENU(widget) && !g_object_get_data(G_OBJECT(widget), kNamesItems)) {
    g_object_set_data(G_OBJECT(widget), kNamesItems, GINT_TO_POINTER(TRUE));
    g_signal_connect(widget, "map",
                     G_CALLBACK(+[](GtkWidget* popover, gpointer) { name_items_under(popover); }), nullptr);
  }
  if (is_menu_item(widget)) name_by_text(widget);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
       child = gtk_widget_get_next_sibling(child))
    name_items_under(child);
}

}  // namespace

void name_popover_menu_items(GtkWidget* widget) { name_items_under(widget); }

void pop_up_page_menu(GtkWidget* widget, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen) {
  constexpr const char* kPrefix = "page-popup";
  auto page_menu = make_menu(menu, kPrefix, std::move(chosen));
  gtk_widget_insert_action_group(widget, kPrefix, G_ACTION_GROUP(page_menu.actions.get()));
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(page_menu.model.get()));
  gtk_widget_set_parent(popover, widget);
  name_popover_menu_items(popover);
  GdkRectangle pointing{static_cast<int>(at.x), static_cast<int>(at.y), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &pointing);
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
}

}  // namespace webshell::gtk

namespace webshell::gtk {

namespace {

// The window's share of the standard actions: on the window the web view is in, or on its page.
GtkWindow* window_of(gpointer view) { return GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))); }
void close_window(gpointer view) { gtk_window_close(window_of(view)); }
void minimize(gpointer view) { gtk_window_minimize(window_of(view)); }
void zoom(gpointer view) {
  GtkWindow* window = window_of(view);
  gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
}
void toggle_full_screen(gpointer view) {
  GtkWindow* window = window_of(view);
  gtk_window_is_fullscreen(window) ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
}
void edit(gpointer view, const char* command) {
  webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
}
void undo(gpointer view) { edit(view, WEBKIT_EDITING_COMMAND_UNDO); }
void redo(gpointer view) { edit(view, WEBKIT_EDITING_COMMAND_REDO); }
void cut(gpointer view) { edit(view, WEBKIT_EDITING_COMMAND_CUT); }
void copy(gpointer view) { edit(view, WEBKIT_EDITING_COMMAND_COPY); }
void paste(gpointer view) { edit(view, WEBKIT_EDITING_COMMAND_PASTE); }
void select_all(gpointer view) { edit(view, WEBKIT_EDITING_COMMAND_SELECT_ALL); }
// The window decides what to load again.
void reload_page(gpointer view, bool bypass_cache) {
  if (auto* controller = window_controller_of(WEBKIT_WEB_VIEW(view))) controller->reload(bypass_cache);
}
void reload(gpointer view) { reload_page(view, /*bypass_cache=*/false); }
void reload_bypassing_cache(gpointer view) { reload_page(view, /*bypass_cache=*/true); }
// The desktop's print window for the page on screen; it lives until the window closes.
void print(gpointer view) {
  g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(WEBKIT_WEB_VIEW(view));
  webkit_print_operation_run_dialog(operation, window_of(view));
}
void find(gpointer view) { find_in_page(WEBKIT_WEB_VIEW(view), FindStep::kOpen); }
void find_next(gpointer view) { find_in_page(WEBKIT_WEB_VIEW(view), FindStep::kNext); }
void find_previous(gpointer view) { find_in_page(WEBKIT_WEB_VIEW(view), FindStep::kPrevious); }
void zoom_in(gpointer view) { change_page_zoom(WEBKIT_WEB_VIEW(view), ZoomChange::kIn); }
void zoom_out(gpointer view) { change_page_zoom(WEBKIT_WEB_VIEW(view), ZoomChange::kOut); }
void actual_size(gpointer view) { change_page_zoom(WEBKIT_WEB_VIEW(view), ZoomChange::kActualSize); }

template <void (*Command)(gpointer)>
void run_on_view(GSimpleAction*, GVariant*, gpointer view) {
  Command(view);
}

std::span<const GActionEntry> window_action_entries() {
  using enum StandardAction;
  static const GActionEntry entries[] = {
      {action_name(kCloseWindow), run_on_view<close_window>, nullptr, nullptr, nullptr, {}},
      {action_name(kMinimize), run_on_view<minimize>, nullptr, nullptr, nullptr, {}},
      {action_name(kZoom), run_on_view<zoom>, nullptr, nullptr, nullptr, {}},
      {action_name(kToggleFullScreen), run_on_view<toggle_full_screen>, nullptr, nullptr, nullptr, {}},
      {action_name(kUndo), run_on_view<undo>, nullptr, nullptr, nullptr, {}},
      {action_name(kRedo), run_on_view<redo>, nullptr, nullptr, nullptr, {}},
      {action_name(kCut), run_on_view<cut>, nullptr, nullptr, nullptr, {}},
      {action_name(kCopy), run_on_view<copy>, nullptr, nullptr, nullptr, {}},
      {action_name(kPaste), run_on_view<paste>, nullptr, nullptr, nullptr, {}},
      {action_name(kSelectAll), run_on_view<select_all>, nullptr, nullptr, nullptr, {}},
      {action_name(kZoomIn), run_on_view<zoom_in>, nullptr, nullptr, nullptr, {}},
      {action_name(kZoomOut), run_on_view<zoom_out>, nullptr, nullptr, nullptr, {}},
      {action_name(kActualSize), run_on_view<actual_size>, nullptr, nullptr, nullptr, {}},
      {action_name(kReload), run_on_view<reload>, nullptr, nullptr, nullptr, {}},
      {action_name(kReloadBypassingCache),
       run_on_view<reload_bypassing_cache>,
       nullptr,
       nullptr,
       nullptr,
       {}},
      {action_name(kPrint), run_on_view<print>, nullptr, nullptr, nullptr, {}},
      {action_name(kFind), run_on_view<find>, nullptr, nullptr, nullptr, {}},
      {action_name(kFindNext), run_on_view<find_next>, nullptr, nullptr, nullptr, {}},
      {action_name(kFindPrevious), run_on_view<find_previous>, nullptr, nullptr, nullptr, {}},
  };
  return entries;
}

}  // namespace

void add_window_actions(GtkWindow* window, WebKitWebView* view) {
  auto entries = window_action_entries();
  g_action_map_add_action_entries(G_ACTION_MAP(window), entries.data(), static_cast<gint>(entries.size()),
                                  view);
}

void remove_window_actions(GtkWindow* window) {
  for (const auto& entry : window_action_entries())
    g_action_map_remove_action(G_ACTION_MAP(window), entry.name);
}

// Drawn by the window itself rather than by GtkApplicationWindow so that its height is known
// before the window is sized. A window in full screen, the shell's or the page's, shows only the page.
GtkWidget* add_window_menu_bar(GtkApplicationWindow* window, GtkWidget* box, const detail::MenuSnapshot& bar,
                               std::span<const detail::KeyBinding> extra_keys) {
  gtk_application_window_set_show_menubar(window, FALSE);
  gtk_widget_add_controller(GTK_WIDGET(window),
                            make_shortcut_controller(bar, extra_keys, /*owned_by_shell=*/true));
  gtk_widget_add_controller(GTK_WIDGET(window),
                            make_shortcut_controller(bar, extra_keys, /*owned_by_shell=*/false));
  GMenuModel* model = gtk_application_get_menubar(gtk_window_get_application(GTK_WINDOW(window)));
  if (!model) return nullptr;
  GtkWidget* menu_bar = gtk_popover_menu_bar_new_from_model(model);
  name_popover_menu_items(menu_bar);
  gtk_box_append(GTK_BOX(box), menu_bar);
  g_signal_connect_object(window, "notify::fullscreened",
                          G_CALLBACK(+[](GtkWindow* window, GParamSpec*, GtkWidget* bar) {
                            gtk_widget_set_visible(bar, !gtk_window_is_fullscreen(window));
                          }),
                          menu_bar, GConnectFlags{});
  return menu_bar;
}

// The page's menu takes the place of the window's own bar, so there is still one bar and the page
// keeps its height.
void set_page_menu_bar(GtkWindow* window, GtkWidget* menu_bar, const detail::MenuSnapshot& menu,
                       detail::MenuChosen chosen) {
  constexpr const char* kPrefix = "page-menubar";
  auto page_menu = make_menu(menu, kPrefix, std::move(chosen));
  gtk_widget_insert_action_group(GTK_WIDGET(window), kPrefix, G_ACTION_GROUP(page_menu.actions.get()));
  gtk_popover_menu_bar_set_menu_model(GTK_POPOVER_MENU_BAR(menu_bar), G_MENU_MODEL(page_menu.model.get()));
  name_popover_menu_items(menu_bar);
}

}  // namespace webshell::gtk
