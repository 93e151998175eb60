#pragma once
// The native window around one web view, found again by its label from any thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "webshell/result.h"

namespace url {
class Url;
}

namespace webshell {

class App;

// Whether a navigation loads the window's top-level page. Some platforms cannot tell before the
// load starts (WebKitGTK): they ask with kUnknown, ask again with kMain when the top-level page starts
// loading it (and at each of its redirects), and with kMain or kSub when its response arrives.
enum class Frame { kMain, kSub, kUnknown };

// One navigation of the window's web view, as the platform reports it.
struct NavigationRequest {
  const url::Url& target;
  Frame frame = Frame::kUnknown;
  bool user_initiated = false;  // started by a click or key press of the user
  bool new_window = false;      // asks for a new window (target "_blank", window.open()); never opened
  // The origin of the document that started the navigation, as far as the platform tells (on Linux
  // from its referrer); empty when unknown. Redirects keep the initiator of their first request.
  std::string_view initiator = {};
};

// Judges one navigation of the window's web view: true lets it go on, false cancels it. A policy
// that needs the frame may let a kUnknown navigation go on: it is asked again once the frame is
// known, and a "no" then stops the load. Main thread; the web view waits for the answer.
using NavigationPolicy = std::function<bool(const NavigationRequest&)>;

// A line of text and the label of its one action, in the application's language.
struct Notice {
  std::string text = {};
  std::string action = {};
};

struct WindowConfig {
  std::string label = {};
  std::string url = {};  // start address, e.g. "app://localhost/index.html"
  std::string title = {};
  double width = 800, height = 600;  // inner size of the web view, logical points
  double min_width = 0, min_height = 0;
  NavigationPolicy navigation_policy = {};  // empty: allow everything
  // Whether the top-level page may show an address; a page it may not show (about:blank, say) is
  // left for the last one it could. Pure, no side effects. Empty: any.
  std::function<bool(const url::Url&)> may_show = {};
  // Where the window goes when nothing it showed can be shown again (after its page crashed on an
  // address it may not show); empty: the start address.
  std::string home_url = {};
  // Shown over the page after a few seconds without a page the window is waiting for: while a
  // failed load is tried again (its action tries at once), and while the start page stays on screen
  // because its navigation went to the browser (its action goes to the home address). An empty
  // text shows nothing.
  Notice retrying_notice = {};
  Notice elsewhere_notice = {};
  // What assistive technology calls the web view: what it shows, in the application's language.
  // Empty: the title.
  std::string content_name = {};
};

namespace detail {
class NativeWindow;
}

class Window {
 public:
  ~Window();
  const std::string& label() const { return label_; }

  // If the window is visible and not minimised, raise it, give it the keyboard and make the
  // application active; otherwise nothing. Off the main thread it is posted and returns at once.
  // `activation_token` is a launcher's token (see handover::Launch), which some desktops need
  // before they let a window come forward.
  Result<> focus(const std::string& activation_token = "");

  // Loads `url` as a new top-level navigation, judged by the navigation policy.
  // Off the main thread it is posted and returns at once.
  Result<> navigate(const url::Url& url);

  // Creates, shows and starts loading the window. Main thread.
  static Result<std::shared_ptr<Window>> create(App& app, WindowConfig config);

  // Backend use: the native window, main thread only; null once it is gone.
  detail::NativeWindow* native() const { return native_.get(); }
  void release_native();

 private:
  Window(App& app, std::string label);
  App& app_;
  std::string label_;
  std::unique_ptr<detail::NativeWindow> native_;
};

}  // namespace webshell
