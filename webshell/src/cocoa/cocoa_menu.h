#pragma once
// Menu snapshots rendered with AppKit: the application's bar and page menus. Main thread only.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "../platform.h"
#include "webshell/app.h"
#include "webshell/menu.h"

namespace webshell::cocoa {

// Makes `bar` the application's main menu, its About item showing `identity`. Main thread, before
// any window exists.
void install_main_menu(const detail::MenuSnapshot& bar, const Identity& identity);

// Shows a page menu as a pop-up over `view`, at `at` in page coordinates; its items run `chosen`.
void pop_up_page_menu(NSView* view, const detail::MenuSnapshot& menu, detail::Point at,
                      detail::MenuChosen chosen);
// Makes a page menu the application's menu bar; the system fills the menus that play a role.
void set_page_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen);

}  // namespace webshell::cocoa
