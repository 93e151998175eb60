#pragma once
// The one interface every platform backend implements (GTK here, Cocoa beside it): native
// primitives only. Everything pages can ask for is built from these in portable code.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "load_errors.h"
#include "page_resources.h"
#include "webshell/app.h"
#include "webshell/menu.h"
#include "webshell/result.h"
#include "webshell/window.h"

namespace webshell::detail {

// Physical pixels; positions count from the top left of the primary screen.
struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};
// Where the system keeps a window's position to itself, only its size is known.
struct Placement {
  std::optional<Point> position;
  Size size;
};

struct Screen {
  std::string name;
  Point position;
  Size size;
  double scale = 1;
  bool primary = false;
};

struct WindowState {
  bool visible = false;
  bool minimised = false;
  bool maximised = false;
  bool full_screen = false;
  bool focused = false;
  bool resizable = false;
  bool closable = false;
  bool decorated = false;
  bool enabled = false;
  bool minimizable = false;
  bool maximizable = false;
  bool always_on_top = false;
};

// A menu as it is at the moment it is shown: plain values, no handles to follow. Page menus and the
// application's own bar both cross to the backend in this form.
struct MenuEntry {
  enum class Kind { kSubmenu, kItem, kCheck, kSeparator };
  using Role = MenuRole;  // menus the system fills on its own
  Kind kind = Kind::kItem;
  std::uint32_t rid = 0;  // what MenuChosen is told
  // Carried out by the system instead of being told to MenuChosen: the application bar's items.
  std::optional<StandardAction> action;
  std::string text;
  bool enabled = true;
  bool checked = false;
  // Keys as pressed: Control is the Control key and Command the Command (Super) key.
  std::optional<Shortcut> shortcut;
  std::optional<Image> icon;
  Role role = Role::kNone;
  std::vector<MenuEntry> items;
};
struct MenuSnapshot {
  std::string title;
  std::vector<MenuEntry> items;
};
// The application's bar as a snapshot: its menus as submenus with their roles, its shortcuts in keys
// as pressed, where the bar's Command means the platform's primary modifier (Control on Linux).
MenuSnapshot menu_bar_snapshot(const MenuBar& bar, bool primary_is_command);

// An item of a shown menu was chosen; returns the item's checked state afterwards.
using MenuChosen = std::function<bool(std::uint32_t rid)>;

// Folders the system names; the application's own ones are built from these.
enum class Folder {
  kHome,
  kConfig,
  kData,
  kLocalData,
  kCache,
  kRuntime,
  kTemp,
  kAppLog,  // the application's log folder, which the systems place differently
  kExecutable,
  kResource,
  kDesktop,
  kDocument,
  kDownload,
  kMusic,
  kPicture,
  kPublic,
  kTemplate,
  kVideo,
};

// Whose conventions the application's menu bar follows: the Mac's standard bar, or GNOME's (no
// application menu, the page's own commands, GNOME's names and keys).
enum class MenuConventions { kMac, kGnome };

// What differs between platforms without being a call.
struct PlatformTraits {
  bool primary_is_command = false;  // "<Primary>" in an accelerator is Command, not Control
  bool window_menu = false;         // a window may carry a menu bar of its own
  bool menu_roles = false;          // the menu bar has windows and help menus the system fills
  bool application_hiding = false;  // an application can be hidden as a whole (Hide, Hide Others)
  bool services_menu = false;       // the system offers a Services menu
  bool page_zoom_menu = false;      // the View menu offers page zoom
  MenuConventions menus = MenuConventions::kMac;
};

// A text in the user's language, from its English (or, for the application's own texts, its
// source language) original.
using Translate = std::function<std::string(std::string_view)>;

// What the bar is built with beyond the platform's traits.
struct BarOptions {
  Translate translate = {};  // GNOME's bar only; empty: as written
  bool help = false;         // the application has a help address to offer
};

// The application's bar as this platform shows it. Mac conventions: the standard bar with only the
// items that do something there, and page zoom in the View menu where the platform offers it; the
// rest keeps its order and labels. GNOME's: File, Edit, View, Window and Help with the page's own
// commands, labels in the user's language with a mnemonic each ('_' before it).
MenuBar platform_menu_bar(std::string_view app_name, const PlatformTraits& traits,
                          const BarOptions& options = {});

// Keys that do what an item of the bar does without being its shortcut: another key for it, or a
// command with no item of its own. Not page zoom's, which every layout places elsewhere (below).
struct KeyBinding {
  Shortcut keys;  // as pressed, as in a snapshot
  StandardAction action;
  bool operator==(const KeyBinding&) const = default;
};
std::vector<KeyBinding> extra_keys(const PlatformTraits& traits);

// Page zoom from a key pressed with the primary modifier (Shift or not), on any keyboard layout:
// judged by the character it typed, then by the others the same key carries on the layout (its
// other shift levels), so each layout's own plus, equals, minus and zero keys zoom, and the
// keypad's. Nothing for any other key.
std::optional<StandardAction> zoom_key(char32_t typed, std::span<const char32_t> also_on_key);

// Something that runs later until it is dropped: a timer, a watch. Dropping it cancels it.
class Pending {
 public:
  virtual ~Pending() = default;
};

// What the user did with a notice.
enum class NoticeAnswer { kAction, kClosed };

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // Main thread for all of these.
  virtual bool visible_and_not_minimised() const = 0;
  // Raise, key window, application active; `activation_token` may be empty.
  virtual void present(const std::string& activation_token) = 0;
  virtual void load(const std::string& uri) = 0;
  // The address of the web view's page as the UI process knows it (not as the page says).
  virtual std::string uri() const = 0;
  // Runs `script` in the page, in the world the page bridge lives in.
  virtual void run_script(const std::string& script) = 0;

  virtual std::string title() const = 0;
  virtual std::string theme() const = 0;  // "light" or "dark"
  virtual double scale() const = 0;
  virtual Placement frame() const = 0;          // the whole window, with the system's frame
  virtual Placement content_rect() const = 0;   // inside the frame
  virtual Placement web_view_rect() const = 0;  // position within the content
  virtual WindowState state() const = 0;
  virtual std::optional<Screen> screen() const = 0;  // the one it is on, if any
  virtual void toggle_maximize() = 0;
  // Page menus: shown at `at` (page coordinates) over the web view, or as the menu bar.
  virtual Result<> show_menu(const MenuSnapshot& menu, Point at, MenuChosen chosen) = 0;
  virtual Result<> set_menu_bar(const MenuSnapshot& menu, MenuChosen chosen) = 0;
  // A small notice drawn by the platform over the page (see NoticeBoard); it replaces any shown and
  // stays until hidden, and is announced to assistive technology as it appears. `answered` runs on
  // the user's click of its action or its close button; the window hides nothing by itself. The
  // page itself is untouched.
  virtual void show_notice(const Notice& notice, std::function<void(NoticeAnswer)> answered) = 0;
  virtual void hide_notice() = 0;
  // Loads the page on screen again as it is, past the cache too when `bypass_cache`.
  virtual void reload(bool bypass_cache) = 0;
  // Ends the page's web process, which stopped answering; the view reports no crash for it, and
  // shows nothing until told to load.
  virtual void end_web_process() = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Main thread, once: opens the display and creates the application object.
  virtual Result<> init(App& app) = 0;
  // Main thread, once, after init and before any window exists: the application's menu bar.
  virtual void install_menu_bar(App& app, MenuSnapshot bar) = 0;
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

  // Native services, main thread.
  virtual PlatformTraits traits() const = 0;
  // `text` in the user's language, from the application's catalogue; as given where the platform
  // translates nothing of the application's.
  virtual std::string translate(std::string_view text) const = 0;
  virtual std::optional<std::string> bundle_type() const = 0;  // how the program was packaged
  virtual std::vector<Screen> screens() const = 0;
  virtual Result<Point> cursor() const = 0;
  // Any format the system reads, as straight-alpha RGBA.
  virtual Result<Image> decode_image(std::span<const std::uint8_t> bytes) const = 0;
  // An error of kind kUnsupported when the system has no such folder at all.
  virtual Result<std::string> standard_folder(Folder folder, std::string_view identifier) const = 0;
  // Shows `path` in the file manager; `done` may run later.
  virtual void reveal(App& app, const std::string& path, std::function<void(Result<>)> done) = 0;
  // Hands `url` to the system's default handler (the browser); `done` may run later.
  virtual void open_external(App& app, const std::string& url, std::function<void(Result<>)> done) = 0;

  // Main thread. `task` runs once on the main thread after `delay`, unless the handle goes first.
  virtual std::unique_ptr<Pending> after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Main thread. `back` runs on the main thread whenever the system reports a path to the network
  // (possibly at once), until the handle goes.
  virtual std::unique_ptr<Pending> watch_network(std::function<void()> back) = 0;
  // Main thread. What the system says of the network now.
  virtual Connectivity connectivity() const { return Connectivity::kUnknown; }
  // The monotonic clock the timers above run on.
  virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};

std::unique_ptr<Platform> make_platform();

// How the document that started a navigation stands to the navigation's target, as the platform
// tells it (WebKitGTK: the engine's own Sec-Fetch-Site of the request).
enum class Starter {
  kUnknown,     // not told
  kShell,       // no document: the shell's own load or reload ("none")
  kSameOrigin,  // a document of the target's origin
  kSameSite,    // a document of the target's site
  kCrossSite,   // a document of another site, or one with no origin of its own
};

// The engine's Sec-Fetch-Site of a request ("same-origin", "same-site", "cross-site", "none");
// anything else is unknown.
Starter starter_of_fetch_site(std::string_view value);

// What a backend knows of a navigation, before its target is parsed. Every field is what the
// platform itself says; what it does not say stays unknown.
struct NavigationFacts {
  Frame frame = Frame::kUnknown;
  bool user_initiated = false;
  bool new_window = false;
  bool get = true;        // the request's method is GET, so it may be tried again
  bool redirect = false;  // a server's redirect of a navigation already under way
  Starter starter = Starter::kUnknown;
  // The origin of the document that started it, where the platform names that document (macOS);
  // "null" for one with no origin of its own, empty when not named.
  std::string initiator_origin = {};
};

// What a policy is told of a navigation besides its target (see NavigationRequest).
struct NavigationContext {
  Frame frame = Frame::kUnknown;
  bool user_initiated = false;
  bool new_window = false;
  Initiator initiator = Initiator::kUnknown;
  bool recovering = false;
};

// Runs a window's policy on a navigation as a backend must: an empty policy lets everything go on;
// a target that does not parse and a policy that throws cancel it. Main thread.
NavigationVerdict navigation_verdict(const NavigationPolicy& policy, std::string_view target,
                                     const NavigationContext& context);

}  // namespace webshell::detail
