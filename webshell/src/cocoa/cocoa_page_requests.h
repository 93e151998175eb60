#pragma once
// What a page asks of its window, drawn by AppKit from the portable decisions (script_dialogs.h,
// file_picker.h, context_menu.h): a script dialog as an alert on the window's sheet, named by the
// frame WebKit says asked; the open panel for a file field, only for the user's action; the context
// menu with only what works here. Without these WKWebView dismisses every dialog and opens no
// picker. WebKit on macOS has no public way to ask before a page is left (beforeunload): the page
// is left without a question, and closing or quitting never waits. Main thread.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <memory>
#include <string>

#include "../script_dialogs.h"
#include "webshell/page_requests.h"

namespace webshell::cocoa {

class PageRequests {
 public:
  // `window` holds `view`; both outlive this. `own_name` names the shell's own pages in dialogs.
  PageRequests(NSWindow* window, WKWebView* view, const PageRequestTexts& texts, std::string own_name);
  ~PageRequests() { close(); }
  PageRequests(const PageRequests&) = delete;
  PageRequests& operator=(const PageRequests&) = delete;

  // The top-level page committed `url`.
  void page_loaded(const std::string& url);
  // WKUIDelegate's panels: `done` runs once, whatever becomes of the window.
  void run_dialog(detail::DialogKind kind, WKFrameInfo* frame, NSString* message, NSString* default_text,
                  void (^done)(const detail::DialogAnswer& answer));
  void run_open_panel(WKOpenPanelParameters* parameters, void (^done)(NSArray<NSURL*>* urls));  // nil: none
  // The view is about to show `menu`, WebKit's context menu: only what works here stays.
  void filter_menu(NSMenu* menu);
  // The window is going: a dialog or panel still open is ended, the page told it was dismissed,
  // and nothing more is shown.
  void close();

 private:
  struct State;
  std::shared_ptr<State> state_;  // what the sheets' handlers may still reach once this is gone
};

}  // namespace webshell::cocoa
