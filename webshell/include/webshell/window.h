#pragma once
// The native window around one web view, found again by its label from any thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "webshell/page_requests.h"
#include "webshell/result.h"

namespace url {
class Url;
}

namespace webshell {

class App;

// Whether a navigation loads the window's top-level page. Some platforms cannot tell before the
// request is made (WebKitGTK): they ask with kUnknown, and again with kMain or kSub once they know
// (as the request leaves, at each redirect, and when the response arrives).
enum class Frame { kMain, kSub, kUnknown };

// Who started a navigation, as far as the platform says for certain.
enum class Initiator {
  kUnknown,    // the platform does not say, or not yet
  kShell,      // the shell itself: its own load, its reload, its retry, and their redirects
  kOwnPage,    // a document of a page the window may show (its own pages, the service's site)
  kOtherPage,  // any other document: another site's, or one with no origin of its own (a sandboxed,
               // data: or another site's blob: frame)
};

// One navigation of the window's web view, as the platform reports it.
struct NavigationRequest {
  const url::Url& target;
  Frame frame = Frame::kUnknown;
  bool user_initiated = false;  // the user's own click or key press led to it
  bool new_window = false;      // asks for a new window (target "_blank", window.open()); never opened
  Initiator initiator = Initiator::kUnknown;
  // The window is coming back from a load of the shell's that it will not repeat (a one-time
  // address whose load failed or whose page died): what the page asks now, the user did not.
  bool recovering = false;
};

// What the shell says over the page, drawn by the platform: a line of text, at most one action,
// and a way to close it where it only informs. A page can neither draw, press nor hide it. Texts
// are in the application's language.
struct Notice {
  std::string text = {};
  std::string action = {};  // the label of its one action; empty: none
  std::string close = {};   // the accessible name of its close button; empty: it cannot be closed
  bool operator==(const Notice&) const = default;
};

// Something a navigation would have the shell do for the user, asked of the user instead because
// the platform cannot tell who started it: the notice's action runs `confirmed`, a click of the
// user's own, so the user is never left without the way a page meant to offer.
struct Question {
  Notice notice;
  std::function<void()> confirmed;
};

// What becomes of one navigation: allowed or cancelled, and perhaps a question for the user.
struct NavigationVerdict {
  NavigationVerdict(bool allow = true) : allow(allow) {}  // NOLINT: a plain yes or no is a verdict
  NavigationVerdict(bool allow, Question question) : allow(allow), ask(std::move(question)) {}
  bool allow = true;
  std::optional<Question> ask;
};

// Judges one navigation of the window's web view. A policy that needs the frame or the initiator
// may let a navigation with kUnknown go on: it is asked again once they are known, and a "no" then
// stops the load. Main thread; the web view waits for the answer.
using NavigationPolicy = std::function<NavigationVerdict(const NavigationRequest&)>;

// What the window says over its page when the page cannot be shown as it is, or of the page's own
// requests. In `downloaded` and `download_failed` "{}" stands for the file's name; in
// `server_error` for " (" and the server's status code and ")", or for nothing where the server's
// answer could not be read. An empty text says nothing.
struct PageNotices {
  Notice certificate = {};      // the address's certificate is not valid; its action tries again
  Notice portal = {};           // the network wants a sign-in; its action opens it in the browser
  Notice server_error = {};     // the server answered with an error; its action tries again
  Notice unresponsive = {};     // the page stopped answering; its action reloads it
  Notice downloaded = {};       // a download finished; its action shows it in the file manager
  Notice download_failed = {};  // a download failed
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
  PageNotices page_notices = {};
  // Whether a top-level page at an address holds the window's permission grants (the service's
  // site); see permission_table.h. Pure. Empty: none does.
  std::function<bool(const url::Url&)> holds_grants = {};
  // What the window says in the dialogs, file pickers and menus a page asks for.
  PageRequestTexts page_texts = {};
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
