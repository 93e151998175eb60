#pragma once
// The portable menu bar and page menus rendered with AppKit. Main thread only.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "../platform.h"
#include "webshell/app.h"
#include "webshell/menu.h"

namespace webshell::cocoa {

// Makes `bar` the application's main menu; returns the object that the
// items' targets need kept alive. Main thread, before any window exists.
id install_main_menu(const MenuBar& bar, const Identity& identity);

// Shows a page menu as a pop-up over `view`, at `at` in page coordinates; its items run `chosen`.
void pop_up_page_menu(NSView* view, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen);
// Makes a page menu the application's menu bar; the system fills the menus that play a role.
void set_page_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen);

}  // namespace webshell::cocoa
