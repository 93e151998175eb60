#pragma once
// The portable menu bar rendered with GTK: a GMenu model for the bar, GActions for the standard
// actions ("app." on the application, "win." on each window) and a window-level shortcut
// controller. Main thread only.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "../platform.h"
#include "gtk_owned.h"
#include "webshell/app.h"
#include "webshell/menu.h"

namespace webshell::gtk {

// The GAction name within its group, e.g. "copy".
const char* action_name(StandardAction action);

// Command→Ctrl, Option→Alt, Control→Super, Shift→Shift: one to one, so Control-Command-F
// stays distinct from Command-F.
GdkModifierType modifier_mask(const Modifiers& modifiers);

// The whole bar as a menu model, with accelerator labels. The caller owns the result.
GMenuModel* make_menu_model(const MenuBar& bar);

// What the application-wide actions need from the platform.
struct ApplicationActions {
  GtkApplication* application = nullptr;
  Identity identity;           // name and version for the About panel
  std::function<void()> quit;  // ends the run loop with status 0
};

// Adds the "app." actions. `actions` must outlive the application object.
void add_application_actions(GtkApplication* application, const ApplicationActions& actions);

// A controller for a window that runs the bar's shortcuts in the bubble phase, so only keys
// the web page left unhandled reach it and page shortcuts keep working.
GtkEventController* make_shortcut_controller(const MenuBar& bar);

// A page-built menu as a model whose items run `chosen` through the actions of `actions`, which
// must be inserted into a widget as `prefix`. Accelerators are shown, Control as Ctrl and
// Command (<Meta>, <Super>) as Super.
struct PageMenuModel {
  Owned<GMenu> model;
  Owned<GSimpleActionGroup> actions;
};
PageMenuModel make_page_menu(const detail::MenuSnapshot& menu, const char* prefix, detail::MenuChosen chosen);

// The "win." actions on `window`, resolved by the menu bar and the shortcuts; they act on the
// window `view` is in. Removed before the view goes.
void add_window_actions(GtkWindow* window, WebKitWebView* view);
void remove_window_actions(GtkWindow* window);

// The application's bar at the top of `box` and its shortcuts on `window`; the bar, or null when
// the application has none.
GtkWidget* add_window_menu_bar(GtkApplicationWindow* window, GtkWidget* box, const MenuBar& bar);

// Shows a page menu in `menu_bar`, in place of the window's own.
void set_page_menu_bar(GtkWindow* window, GtkWidget* menu_bar, const detail::MenuSnapshot& menu,
                       detail::MenuChosen chosen);

// Shows a page menu as a pop-up over `widget`, pointing at `at` in its coordinates.
void pop_up_page_menu(GtkWidget* widget, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen);

}  // namespace webshell::gtk
