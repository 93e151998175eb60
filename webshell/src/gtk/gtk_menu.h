#pragma once
// The portable menu bar rendered with GTK: a GMenu model for the bar, GActions for the standard
// actions ("app." on the application, "win." on each window) and a window-level shortcut
// controller. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "webshell/app.h"
#include "webshell/menu.h"

namespace webshell::gtk {

// "app" or "win" for the group that carries `action`, or null when Linux has no such action.
const char* action_group(StandardAction action);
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

}  // namespace webshell::gtk
