#pragma once
// The Cocoa backend: NSApplication with its delegate, and windows around a WKWebView.
// Objective-C++ with ARC; included by the backend's .mm files only.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../bridge_host.h"
#include "../platform.h"
#include "webshell/bridge.h"
#include "webshell/menu.h"

// The web view of a window; it carries the window's label, which the page bridge reads, and takes
// every drag itself so that pages never see one.
@interface WSWebView : WKWebView
@property(nonatomic, copy) NSString* label;
@end

@class WSAppDelegate;
@class WSBridgeHandler;
@class WSPageMenuTarget;

namespace webshell::cocoa {

// Menus that pages made into the menu bar.
struct PageMenuState {
  WSPageMenuTarget* target = nil;        // the items' target; items hold it weakly
  std::map<std::uint32_t, NSMenu*> bar;  // the page's menu bar as last shown, by handle
  std::optional<std::uint32_t> windows;  // the handle of the menu that lists the windows
  std::optional<std::uint32_t> help;     // and of the one with the help search
};

// The page bridge of every web view (defined in cocoa_bridge.mm). Main thread.
class PageBridge {
 public:
  explicit PageBridge(App& app);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Gives the pages of web views made with `content` the bridge; before the web view exists.
  void attach(WKUserContentController* content);
  detail::BridgeHost& host() { return host_; }
  PageMenuState& menus() { return menus_; }

 private:
  App& app_;
  detail::BridgeHost host_;
  WSBridgeHandler* handler_ = nil;
  PageMenuState menus_;
};

class CocoaPlatform final : public detail::Platform {
 public:
  ~CocoaPlatform() override;
  Result<> init(App& app) override;
  void install_menu_bar(App& app, MenuBar bar) override;
  int run(std::function<void()> launched) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  Result<std::unique_ptr<detail::NativeWindow>> create_window(App& app, const WindowConfig& config,
                                                              std::function<void()> gone) override;

  // From the application delegate, main thread.
  void launching_finished();
  void terminating();
  void open_urls(const std::vector<std::string>& urls);

  // Null when the application configured no page bridge.
  PageBridge* page_bridge() const { return bridge_.get(); }

 private:
  void quit_on_signals();

  App* app_ = nullptr;
  WSAppDelegate* delegate_ = nil;  // NSApp holds its delegate weakly
  id menu_targets_ = nil;          // menu items hold their targets weakly
  std::unique_ptr<PageBridge> bridge_;
  std::vector<dispatch_source_t> signal_sources_;
  std::function<void()> launched_;
  int status_ = 0;
};

// The platform object of an application running on this backend.
CocoaPlatform& platform_of(App& app);

// Defined in cocoa_window.mm. Main thread.
Result<std::unique_ptr<detail::NativeWindow>> make_window(App& app, PageBridge* bridge,
                                                          const WindowConfig& config,
                                                          std::function<void()> gone);

// The AppKit objects behind the window labelled `label`; both nil when there is none. Main thread.
struct NativeParts {
  NSWindow* window = nil;
  WSWebView* view = nil;
};
NativeParts parts_of(App& app, std::string_view label);

// Defined in cocoa_menu.mm. Makes `bar` the application's main menu; returns the object that the
// items' targets need kept alive. Main thread, before any window exists.
id install_main_menu(const MenuBar& bar, const Identity& identity);
// The key equivalent and modifier mask of a shortcut.
NSString* key_equivalent_of(const Shortcut& shortcut);
NSEventModifierFlags modifier_flags_of(const Modifiers& modifiers);

// The bridge operations that need AppKit, by group (cocoa_bridge_*.mm).
void add_general_operations(detail::BridgeHost& host);  // app, opener, path, images, tray
void add_menu_operations(detail::BridgeHost& host);
void add_window_operations(detail::BridgeHost& host);  // window, webview

inline NSString* ns_string(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}

inline std::string std_string(NSString* text) {
  const char* bytes = text ? text.UTF8String : nullptr;
  return bytes ? bytes : "";
}

}  // namespace webshell::cocoa
