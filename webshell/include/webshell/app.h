#pragma once
// The application object: facilities registered in order, a setup step run once the system
// reports that launching has finished, and the run loop on the main thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/assets.h"
#include "webshell/bridge.h"
#include "webshell/result.h"

namespace webshell {

class App;
class Window;
namespace detail {
class Platform;
}

struct Identity {
  std::string name;        // product name, shown in menus and the About panel
  std::string version;     // semantic version
  std::string identifier;  // reverse-DNS identifier; names the data folders and the hand-over socket
};

// What the application hands to the shell before the run loop exists.
struct AppContext {
  Identity identity;
  Assets assets;
  std::vector<std::string> deep_link_schemes;
  RawAsset window_icon;  // PNG of the default window icon; empty for none
  BridgeConfig bridge;
  // For the About panel where the platform's shows them (Linux): one line on what the application
  // is, in the language of the application's own texts, its home page, and a PNG of its icon at its
  // largest (for a program the icon theme does not know).
  std::string description = {};
  std::string website = {};
  RawAsset logo = {};
  std::string help_url = {};  // where the Help menu's item leads, in the browser; empty: no such item
  // Addresses (URL prefixes) only the shell itself loads, in the top-level page, such as a one-time
  // code exchange: no page, frame or script may request them, and the shell never loads one twice
  // (a failed or crashed one gives way to the window's home address).
  std::vector<std::string> shell_only = {};
  // The dictionaries text fields are checked against on Linux, e.g. "pt_BR" (the system's hunspell
  // dictionary of that name); empty: no spell checking there. macOS checks in the user's languages.
  std::vector<std::string> spelling_languages = {};
};

// A unit of shell behaviour that the application opts into. Facilities initialise in
// registration order while the application is built and finish in reverse order at exit.
class Facility {
 public:
  virtual ~Facility() = default;
  // Main thread, during build, before the run loop and before any window exists.
  virtual Result<> init(App& app) = 0;
  // Main thread, during build, once every facility's init has succeeded: what one facility sets
  // up for another (a listener, say) is in place by now.
  virtual void all_initialised(App&) {}
  // Main thread, after the run loop has ended (also when a later build step failed).
  virtual void finish(App&) {}
};

using SetupStep = std::function<Result<>(App&)>;

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the loop until the last window closes or quit() is called; returns the exit status.
  int run();

  // Any thread. Ends the run loop with `status`.
  void quit(int status = 0);

  // Any thread. Runs `task` on the main thread later; never waits.
  void post(std::function<void()> task);

  bool on_main_thread() const;

  // Any thread. The window with this label, or null.
  std::shared_ptr<Window> window(std::string_view label) const;

  const AppContext& context() const;

  // `text`, one of the application's own, in the user's language where the platform's catalogue
  // has it; as given otherwise (always on macOS). Main thread, once the application is built.
  std::string translate(std::string_view text) const;

  // The registered facility of type F, or null.
  template <class F>
  F* facility() const {
    for (const auto& f : facilities())
      if (auto* typed = dynamic_cast<F*>(f.get())) return typed;
    return nullptr;
  }

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class AppBuilder;
  explicit App(std::unique_ptr<Impl> impl);
  const std::vector<std::unique_ptr<Facility>>& facilities() const;
  std::unique_ptr<Impl> impl_;
};

class AppBuilder {
 public:
  AppBuilder();
  ~AppBuilder();
  AppBuilder& add(std::unique_ptr<Facility> facility);
  AppBuilder& setup(SetupStep step);
  // The platform backend; without one, the system's. Tests give a stand-in.
  AppBuilder& platform(std::unique_ptr<detail::Platform> platform);
  // Creates the application, initialises every facility in order, then the platform.
  Result<std::unique_ptr<App>> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
  SetupStep setup_;
  std::unique_ptr<detail::Platform> platform_;
};

// Where the application keeps files of its own: $XDG_DATA_HOME/<identifier> (by default
// ~/.local/share/<identifier>) on Linux, ~/Library/Application Support/<identifier> on macOS.
// Not created here.
std::filesystem::path data_folder(std::string_view identifier);

}  // namespace webshell
