#pragma once
// Menu snapshots rendered with GTK: GMenu models for the application's bar and the page's menus,
// GActions for the standard actions ("app." on the application, "win." on each window) and a
// window-level shortcut controller. Main thread only.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <span>
#include <string>

#include "../platform.h"
#include "gtk_owned.h"
#include "webshell/app.h"
#include "webshell/menu.h"

namespace webshell::gtk {

// What the application-wide actions need from the platform.
struct ApplicationActions {
  GtkApplication* application = nullptr;
  Identity identity;                             // name and version for the About panel, the icon's name
  std::string description;                       // for the About panel, as the application wrote it
  std::string website;                           // for the About panel
  detail::Translate translate;                   // into the user's language
  std::function<void()> quit;                    // ends the run loop with status 0
  std::function<void()> help;                    // opens the application's help address
  std::function<void(const std::string&)> open;  // opens an address in the browser
  GdkTexture* logo = nullptr;  // for the About panel when the icon theme has none of the application's
};

// Adds the "app." actions. `actions` must outlive the application object.
void add_application_actions(GtkApplication* application, const ApplicationActions& actions);

// A snapshot as a menu model. Items with a standard action point at the "app." and "win."
// actions; the others run `chosen` through the actions of `actions`, which must be inserted into
// a widget as `prefix`. Accelerators are shown, Control as Ctrl and Command as Super. Labels mark
// their mnemonics with '_' (the application's bar by GNOME's conventions, and a page's).
struct MenuModel {
  Owned<GMenu> model;
  Owned<GSimpleActionGroup> actions;
};
MenuModel make_menu(const detail::MenuSnapshot& menu, const char* prefix, detail::MenuChosen chosen);

// The "win." actions on `window`, resolved by the menu bar and the shortcuts; they act on the
// window `view` is in. Removed before the view goes.
void add_window_actions(GtkWindow* window, WebKitWebView* view);
void remove_window_actions(GtkWindow* window);

// The application's bar at the top of `box`, hidden while the window is in full screen, and its
// shortcuts and `extra_keys` on `window`; the bar, or null when the application has none.
GtkWidget* add_window_menu_bar(GtkApplicationWindow* window, GtkWidget* box, const detail::MenuSnapshot& bar,
                               std::span<const detail::KeyBinding> extra_keys);

// Shows a page menu in `menu_bar`, in place of the window's own.
void set_page_menu_bar(GtkWindow* window, GtkWidget* menu_bar, const detail::MenuSnapshot& menu,
                       detail::MenuChosen chosen);

// Names the items of every popover menu under `widget` (a menu bar, a popover menu, a web view
// holding the engine's context menu) to assistive technology, as each opens: GTK draws an item's
// text in a label it marks presentational and names the item after it, and GTK 4.14 and later,
// which compute names as ARIA does, take no name from such a label (GTK 4.8 did). Call again once
// new popover menus may be under it.
void name_popover_menu_items(GtkWidget* widget);

// Shows a page menu as a pop-up over `widget`, pointing at `at` in its coordinates.
void pop_up_page_menu(GtkWidget* widget, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen);

}  // namespace webshell::gtk
