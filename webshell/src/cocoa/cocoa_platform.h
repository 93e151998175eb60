#pragma once
// The Cocoa backend: NSApplication with its delegate, and windows around a WKWebView.
// Objective-C++ with ARC; included by the backend's .mm files only.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../platform.h"

#if __has_include(<webshell/menu.h>)
#include <webshell/menu.h>
#define WEBSHELL_COCOA_MENU 1
#endif
#if __has_include(<webshell/bridge.h>)
#include <webshell/bridge.h>
#define WEBSHELL_COCOA_BRIDGE 1
#endif

// The web view of a window; it carries the window's label, which the page bridge reads, and takes
// every drag itself so that pages never see one.
@interface WSWebView : WKWebView
@property(nonatomic, copy) NSString* label;
@end

@class WSAppDelegate;

namespace webshell::cocoa {

class CocoaPlatform final : public detail::Platform {
 public:
  ~CocoaPlatform() override;
  Result<> init(App& app) override;
#ifdef WEBSHELL_COCOA_MENU
  void install_menu_bar(App& app, MenuBar bar) override;
#endif
  int run(std::function<void()> launched) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  Result<std::unique_ptr<detail::NativeWindow>> create_window(App& app, const WindowConfig& config,
                                                              std::function<void()> gone) override;

  // From the application delegate, main thread.
  void launching_finished();
  void terminating();
  void open_urls(const std::vector<std::string>& urls);

 private:
  void quit_on_signals();

  App* app_ = nullptr;
  WSAppDelegate* delegate_ = nil;  // NSApp holds its delegate weakly
  id menu_targets_ = nil;          // menu items hold their targets weakly
  std::vector<dispatch_source_t> signal_sources_;
  std::function<void()> launched_;
  int status_ = 0;
};

// Defined in cocoa_window.mm. Main thread.
Result<std::unique_ptr<detail::NativeWindow>> make_window(App& app, const WindowConfig& config,
                                                          std::function<void()> gone);

#ifdef WEBSHELL_COCOA_MENU
// Defined in cocoa_menu.mm. Makes `bar` the application's main menu; returns the object that the
// items' targets need kept alive. Main thread, before any window exists.
id install_main_menu(const MenuBar& bar, const Identity& identity);
#endif

#ifdef WEBSHELL_COCOA_BRIDGE
// Defined in cocoa_bridge.mm. Gives the pages of web views made with `content` the page bridge,
// when the application configured one. Main thread, before the web view is created.
void attach_bridge(App& app, WKUserContentController* content);
#endif

inline NSString* ns_string(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}

inline std::string std_string(NSString* text) {
  const char* bytes = text ? text.UTF8String : nullptr;
  return bytes ? bytes : "";
}

}  // namespace webshell::cocoa
