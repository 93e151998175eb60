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

#include "../platform.h"
#include "webshell/bridge.h"
#include "webshell/menu.h"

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
  void install_menu_bar(App& app, detail::MenuSnapshot bar) override;
  int run(std::function<void()> launched) override;
  void quit(int status) override;
  void post(std::function<void()> task) override;
  Result<std::unique_ptr<detail::NativeWindow>> create_window(App& app, const WindowConfig& config,
                                                              std::function<void()> gone) override;

  // Native services (cocoa_platform_services.mm).
  detail::PlatformTraits traits() const override;
  // The macOS edition keeps its texts as written: the standard menu is English, the application's
  // own texts are in its language.
  std::string translate(std::string_view text) const override { return std::string(text); }
  std::optional<std::string> bundle_type() const override;
  std::vector<detail::Screen> screens() const override;
  Result<detail::Point> cursor() const override;
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<std::string> standard_folder(detail::Folder folder, std::string_view identifier) const override;
  void reveal(App& app, const std::string& path, std::function<void(Result<>)> done) override;
  void open_external(App& app, const std::string& url, std::function<void(Result<>)> done) override;
  std::unique_ptr<detail::Pending> after(std::chrono::milliseconds delay,
                                         std::function<void()> task) override;
  std::unique_ptr<detail::Pending> watch_network(std::function<void()> back) override;

  // From the application delegate, main thread.
  void launching_finished();
  void terminating();
  void open_urls(const std::vector<std::string>& urls);

 private:
  void quit_on_signals();

  App* app_ = nullptr;
  WSAppDelegate* delegate_ = nil;  // NSApp holds its delegate weakly
  std::vector<dispatch_source_t> signal_sources_;
  std::function<void()> launched_;
  int status_ = 0;
};

// Defined in cocoa_window.mm. Main thread.
Result<std::unique_ptr<detail::NativeWindow>> make_window(detail::Platform& platform, App& app,
                                                          const WindowConfig& config,
                                                          std::function<void()> gone);

// An empty 8-bit RGBA bitmap, rows packed. Defined in cocoa_platform_services.mm.
NSBitmapImageRep* rgba_bitmap(NSInteger width, NSInteger height, NSBitmapFormat format);

// NSURL before macOS 14 refuses some characters that a WHATWG serialisation leaves as they are
// ("|", "^", "{" ...); those are escaped rather than the address dropped.
NSURL* url_from(const std::string& text);

inline NSString* ns_string(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}

inline std::string std_string(NSString* text) {
  const char* bytes = text ? text.UTF8String : nullptr;
  return bytes ? bytes : "";
}

}  // namespace webshell::cocoa
