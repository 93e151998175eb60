#pragma once
// The one interface every platform backend implements (GTK here, Cocoa beside it).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/app.h"
#include "webshell/menu.h"
#include "webshell/result.h"
#include "webshell/window.h"

namespace webshell::detail {

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // Main thread for all of these.
  virtual bool visible_and_not_minimised() const = 0;
  virtual void present() = 0;  // raise, key window, application active
  virtual void load(const std::string& uri) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Main thread, once: opens the display and creates the application object.
  virtual Result<> init(App& app) = 0;
  // Main thread, once, after init and before any window exists: the application's menu bar.
  virtual void install_menu_bar(App& app, MenuBar bar) = 0;
  // Main thread. Runs the loop; calls `launched` once when launching has finished.
  // Returns the status given to quit(), or 0 when the last window closed.
  virtual int run(std::function<void()> launched) = 0;
  // Any thread.
  virtual void quit(int status) = 0;
  // Any thread; `task` runs on the main thread later.
  virtual void post(std::function<void()> task) = 0;
  // Main thread. `gone` runs when the native window has been destroyed.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(App& app, const WindowConfig& config,
                                                              std::function<void()> gone) = 0;
};

std::unique_ptr<Platform> make_platform();

// What a backend knows of a navigation, before its target is parsed.
struct NavigationFacts {
  Frame frame = Frame::kUnknown;
  bool user_initiated = false;
  bool new_window = false;
};

// Runs a window's policy on a navigation as a backend must: an empty policy lets everything go on;
// a target that does not parse and a policy that throws cancel it. Main thread.
bool navigation_allowed(const NavigationPolicy& policy, std::string_view target, NavigationFacts facts);

}  // namespace webshell::detail
