#include <X11/Xatom.h>
#include <gdk/wayland/gdkwayland.h>
#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <url/url.h>
#include "../load_retry.h"

#include "gtk_platform.h"
#include "gtk_window_state.h"
#include "gtk_x11.h"

namespace webshell::gtk {

namespace {

// What the policy is told of a navigation action: WebKitGTK cannot say which frame it loads
// until its response arrives.
detail::NavigationFacts facts_of(WebKitNavigationAction* action, bool new_window) {
  return {Frame::kUnknown, webkit_navigation_action_is_user_gesture(action) != FALSE, new_window};
}

const char* target_of(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

constexpr char kWindowOfView[] = "webshell-web-window";

// The origin of the document that asked for `download`: a blob's own, else its referrer's.
std::string requesting_origin(WebKitDownload* download) {
  auto* request = webkit_download_get_request(download);
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && g_str_has_prefix(uri, "blob:"))
    if (auto blob = url::parse(uri)) return blob->origin();
  auto* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  auto parsed = referrer ? url::parse(referrer) : std::nullopt;
  return parsed ? parsed->origin() : "null";
}

std::string origin_of(const char* uri) {
  auto parsed = uri ? url::parse(uri) : std::nullopt;
  return parsed ? parsed->origin() : "null";
}

// Whether WebKit would save this response rather than show it: an attachment, or what the view
// cannot show.
bool becomes_download(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  auto* headers =
      webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(decision));
  g_autofree char* disposition = nullptr;
  if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

class WebWindow final : public detail::NativeWindow {
 public:
  WebWindow(GtkApplication* application, const WebState& web, const WindowConfig& config,
            const MenuBar& menu_bar, std::function<void()> gone);
  ~WebWindow() override;

  bool visible_and_not_minimised() const override;
  void present(const std::string& activation_token) override;
  void load(const std::string& uri) override;
  std::string uri() const override;
  void run_script(const std::string& script) override;

  std::string title() const override;
  std::string theme() const override { return theme_of(window_); }
  double scale() const override { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
  detail::Placement frame() const override { return frame_of(window_); }
  detail::Placement content_rect() const override { return content_rect_of(window_); }
  detail::Placement web_view_rect() const override { return web_view_rect_of(view_); }
  detail::WindowState state() const override { return state_of(window_); }
  std::optional<detail::Screen> screen() const override { return screen_of(window_); }
  void toggle_maximize() override { gtk::toggle_maximize(window_); }
  Result<> show_menu(const detail::MenuSnapshot& menu, detail::Point at, detail::MenuChosen chosen) override;
  Result<> set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) override;

  NativeParts parts() const { return {window_, view_}; }
  bool accepts_download(WebKitDownload* download);

 private:
  WebKitWebView* make_web_view(const WebState& web);
  void take_drops();
  int add_menu_bar(GtkApplication* application, GtkWidget* box, const MenuBar& menu_bar);
  int titlebar_height(GtkWidget* content);
  void add_actions();
  void remove_actions();

  // The window's share of the standard menu actions.
  void close_window() { gtk_window_close(window_); }
  void minimize() { gtk_window_minimize(window_); }
  void zoom() {
    gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
  }
  void toggle_full_screen() {
    gtk_window_is_fullscreen(window_) ? gtk_window_unfullscreen(window_) : gtk_window_fullscreen(window_);
  }
  void edit(const char* command) { webkit_web_view_execute_editing_command(view_, command); }
  void undo() { edit(WEBKIT_EDITING_COMMAND_UNDO); }
  void redo() { edit(WEBKIT_EDITING_COMMAND_REDO); }
  void cut() { edit(WEBKIT_EDITING_COMMAND_CUT); }
  void copy() { edit(WEBKIT_EDITING_COMMAND_COPY); }
  void paste() { edit(WEBKIT_EDITING_COMMAND_PASTE); }
  void select_all() { edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); }
  template <void (WebWindow::*Command)()>
  static void run(GSimpleAction*, GVariant*, gpointer self) {
    (static_cast<WebWindow*>(self)->*Command)();
  }
  static std::span<const GActionEntry> action_entries();
  static void centre_on_screen(GtkWidget* widget, gpointer);
  static bool centre_frame(GtkWidget* widget);
  static void set_x11_icon(GtkWidget* widget, gpointer texture);

  void schedule_retry(std::chrono::seconds delay);
  void retry_now();
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);

  bool may_download(WebKitResponsePolicyDecision* decision);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  gboolean judge_response(WebKitResponsePolicyDecision* decision);
  void remember_navigation(const char* uri, bool user_initiated);
  bool user_started(const char* uri) const;
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;  // owned by the window
  NavigationPolicy policy_;
  // The latest navigations let through, and whether the user started each, for judging their
  // responses once WebKit says which one loads the top-level page.
  std::vector<std::pair<std::string, bool>> recent_navigations_;
  std::function<void()> gone_;
  detail::LoadRetry retry_;
  guint retry_timer_ = 0;
  GNetworkMonitor* network_ = nullptr;  // the process's default monitor, not ours to free
  std::string clicked_uri_;             // the target of the user's latest click, in any frame
  std::string approved_uri_;            // a response judged here that WebKit is about to download
};

WebWindow::WebWindow(GtkApplication* application, const WebState& web, const WindowConfig& config,
                     const MenuBar& menu_bar, std::function<void()> gone)
    : policy_(config.navigation_policy), gone_(std::move(gone)) {
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_widget_set_name(GTK_WIDGET(window_), config.label.c_str());

  // Set once the X window exists and before it is mapped, so the window manager never shows
  // GTK's own default icon first.
  if (web.icon) g_signal_connect_after(window_, "realize", G_CALLBACK(set_x11_icon), web.icon);

  view_ = make_web_view(web);
  gtk_widget_set_name(GTK_WIDGET(view_), config.label.c_str());
  // The minimum belongs to the web view, so a menu bar adds to the window instead of taking from it.
  gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(config.min_width),
                              static_cast<int>(config.min_height));
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_window_set_child(window_, box);
  int bar_height = add_menu_bar(application, box, menu_bar);
  gtk_box_append(GTK_BOX(box), GTK_WIDGET(view_));
  // The configured size is the web view's; the bar, and a title bar drawn by the window itself
  // (client-side decorations, as on Wayland), come on top of it.
  gtk_window_set_default_size(window_, static_cast<int>(config.width),
                              static_cast<int>(config.height) + bar_height + titlebar_height(box));
  take_drops();
  add_actions();

  if (web.bridged) attach_page_bridge(*web.bridged, view_, config.label);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  network_ = g_network_monitor_get_default();
  g_signal_connect(network_, "network-changed", G_CALLBACK(on_network_changed), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_object_set_data(G_OBJECT(view_), kWindowOfView, this);
  g_signal_connect_after(window_, "map", G_CALLBACK(centre_on_screen), nullptr);

  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, config.url.c_str());
}

WebWindow::~WebWindow() {
  if (retry_timer_) g_source_remove(retry_timer_);
  if (network_) g_signal_handlers_disconnect_by_data(network_, this);
  if (window_) {
    remove_actions();
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_window_destroy(window_);
    g_object_unref(window_);
  }
}

WebKitWebView* WebWindow::make_web_view(const WebState& web) {
  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // On the light path the page is drawn without compositing: no GL in the web process at all.
  if (web.rendering == detail::RenderingPath::light)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Without this policy an AudioContext stays suspended until the user acts.
  g_autoptr(WebKitWebsitePolicies) policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.context, "network-session",
                                   web.session, "settings", settings, "website-policies", policies, nullptr));
  return view;
}

// The application's bar, drawn by the window itself rather than by GtkApplicationWindow so that
// its height is known before the window is sized. Returns that height.
int WebWindow::add_menu_bar(GtkApplication* application, GtkWidget* box, const MenuBar& menu_bar) {
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  gtk_widget_add_controller(GTK_WIDGET(window_), make_shortcut_controller(menu_bar));
  GMenuModel* model = gtk_application_get_menubar(application);
  if (!model) return 0;
  menu_bar_ = gtk_popover_menu_bar_new_from_model(model);
  gtk_box_append(GTK_BOX(box), menu_bar_);
  int height = 0;
  gtk_widget_measure(menu_bar_, GTK_ORIENTATION_VERTICAL, -1, nullptr, &height, nullptr, nullptr);
  return height;
}

// GTK makes its own title bar when it realises a window that draws its decorations; it is a child
// of the window beside the content, and the window's default size includes it.
int WebWindow::titlebar_height(GtkWidget* content) {
  gtk_widget_realize(GTK_WIDGET(window_));
  int height = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window_)); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (child == content || !gtk_widget_get_visible(child)) continue;
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    height += natural;
  }
  return height;
}

std::span<const GActionEntry> WebWindow::action_entries() {
  using enum StandardAction;
  static const GActionEntry entries[] = {
      {action_name(kCloseWindow), run<&WebWindow::close_window>, nullptr, nullptr, nullptr, {}},
      {action_name(kMinimize), run<&WebWindow::minimize>, nullptr, nullptr, nullptr, {}},
      {action_name(kZoom), run<&WebWindow::zoom>, nullptr, nullptr, nullptr, {}},
      {action_name(kToggleFullScreen), run<&WebWindow::toggle_full_screen>, nullptr, nullptr, nullptr, {}},
      {action_name(kUndo), run<&WebWindow::undo>, nullptr, nullptr, nullptr, {}},
      {action_name(kRedo), run<&WebWindow::redo>, nullptr, nullptr, nullptr, {}},
      {action_name(kCut), run<&WebWindow::cut>, nullptr, nullptr, nullptr, {}},
      {action_name(kCopy), run<&WebWindow::copy>, nullptr, nullptr, nullptr, {}},
      {action_name(kPaste), run<&WebWindow::paste>, nullptr, nullptr, nullptr, {}},
      {action_name(kSelectAll), run<&WebWindow::select_all>, nullptr, nullptr, nullptr, {}},
  };
  return entries;
}

// The "win." actions, resolved by the menu bar and the shortcuts through the window.
void WebWindow::add_actions() {
  auto entries = action_entries();
  g_action_map_add_action_entries(G_ACTION_MAP(window_), entries.data(), static_cast<gint>(entries.size()),
                                  this);
}

// They point at this object, which goes before the window does.
void WebWindow::remove_actions() {
  for (const auto& entry : action_entries()) g_action_map_remove_action(G_ACTION_MAP(window_), entry.name);
}

// Every drag is the window's: the page never sees drag or drop events, and WebKit never
// navigates to a dropped file.
void WebWindow::take_drops() {
  g_autoptr(GListModel) controllers = gtk_widget_observe_controllers(GTK_WIDGET(view_));
  for (guint i = g_list_model_get_n_items(controllers); i-- > 0;) {
    g_autoptr(GtkEventController) controller = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i));
    if (GTK_IS_DROP_TARGET_ASYNC(controller) || GTK_IS_DROP_TARGET(controller))
      gtk_widget_remove_controller(GTK_WIDGET(view_), controller);
  }

  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  g_signal_connect(target, "drop",
                   G_CALLBACK(+[](GtkDropTarget*, const GValue*, double, double, gpointer) { return TRUE; }),
                   nullptr);
  gtk_widget_add_controller(GTK_WIDGET(window_), GTK_EVENT_CONTROLLER(target));
}

// GTK 4 has no window position; on X11 we place the new window's frame in the middle of its
// monitor. GDK measures in logical pixels, X in physical ones (GDK_SCALE). The window manager may
// frame the window only after it is mapped: until it tells the frame's size, the window is
// centred as if it had none, and centred again once the size is known (within a second).
void WebWindow::centre_on_screen(GtkWidget* widget, gpointer) {
  if (centre_frame(widget)) return;
  struct Wait {
    GtkWidget* window;
    int checks = 0;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      +[](gpointer data) {
        auto* wait = static_cast<Wait*>(data);
        bool done =
            !gtk_widget_get_mapped(wait->window) || centre_frame(wait->window) || ++wait->checks >= 20;
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      new Wait{GTK_WIDGET(g_object_ref(widget))},
      +[](gpointer data) {
        auto* wait = static_cast<Wait*>(data);
        g_object_unref(wait->window);
        delete wait;
      });
}

// Moves the window so that its frame is centred; true once the frame's size was known.
bool WebWindow::centre_frame(GtkWidget* widget) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  GdkDisplay* display = gtk_widget_get_display(widget);
  auto x = x11_of(GTK_WINDOW(widget));
  if (!x) return true;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (!monitor) return true;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
  width = std::max(width, gdk_surface_get_width(surface));
  height = std::max(height, gdk_surface_get_height(surface));
  const int scale = gdk_surface_get_scale_factor(surface);
  auto [left, right, top, bottom] = frame_extents(*x);  // physical pixels
  const long frame_width = long{width} * scale + left + right;
  const long frame_height = long{height} * scale + top + bottom;
  // The window manager places the frame's corner where the client asks to be (north-west gravity).
  XMoveWindow(x->display, x->xid,
              static_cast<int>(area.x * scale + std::max(0L, (area.width * scale - frame_width) / 2)),
              static_cast<int>(area.y * scale + std::max(0L, (area.height * scale - frame_height) / 2)));
  return left || right || top || bottom;
}

// GTK 4 takes window icons only from an icon theme; on X11 we hand the built-in pixels to the
// window manager ourselves (_NET_WM_ICON: width, height, then ARGB pixels, one per long).
void WebWindow::set_x11_icon(GtkWidget* widget, gpointer data) {
  auto* texture = GDK_TEXTURE(data);
  auto x = x11_of(GTK_WINDOW(widget));
  if (!x) return;
  int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
  std::vector<guint32> argb(static_cast<std::size_t>(width) * height);
  gdk_texture_download(texture, reinterpret_cast<guchar*>(argb.data()), width * 4);
  std::vector<unsigned long> property{static_cast<unsigned long>(width), static_cast<unsigned long>(height)};
  property.insert(property.end(), argb.begin(), argb.end());
  XChangeProperty(x->display, x->xid, XInternAtom(x->display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(property.data()),
                  static_cast<int>(property.size()));
}

// The last frame stays instead of WebKit's own error page; a remote page that could not be reached
// is tried again (LoadRetry). A load that was cancelled or refused by the policy is not a failure.
gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                   error->domain == WEBKIT_POLICY_ERROR;
  if (uri && !cancelled && detail::LoadRetry::worth_retrying(uri))
    self->schedule_retry(self->retry_.failed(uri));
  return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  self->retry_.succeeded();
  if (self->retry_timer_) g_source_remove(std::exchange(self->retry_timer_, 0));
}

void WebWindow::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (available && self->retry_.pending()) self->retry_now();
}

void WebWindow::schedule_retry(std::chrono::seconds delay) {
  if (retry_timer_) g_source_remove(retry_timer_);
  retry_timer_ = g_timeout_add_seconds(
      static_cast<guint>(delay.count()),
      +[](gpointer data) {
        auto* self = static_cast<WebWindow*>(data);
        self->retry_timer_ = 0;
        self->retry_now();
        return G_SOURCE_REMOVE;
      },
      this);
}

// Tries the pending address again while someone can see the window; a hidden window checks back
// shortly without counting a failure. A failure schedules the next attempt.
void WebWindow::retry_now() {
  if (retry_timer_) g_source_remove(std::exchange(retry_timer_, 0));
  if (!retry_.pending()) return;
  if (!visible_and_not_minimised()) return schedule_retry(detail::LoadRetry::kFirstDelay);
  // As the page's own hand-off does: the page that stayed on screen leaves no history entry.
  std::string script = "location.replace(" + nlohmann::json(*retry_.pending()).dump() + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// A download comes from the page the user sees or from the user's own click: a frame inside the
// page may not fill the downloads folder on its own.
bool WebWindow::may_download(WebKitResponsePolicyDecision* decision) {
  if (!becomes_download(decision)) return true;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  if (!uri) return false;
  bool clicked = clicked_uri_ == uri;
  if (!clicked && !webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
  if (clicked) clicked_uri_.clear();  // one click, one download
  approved_uri_ = uri;
  return true;
}

// Downloads that no response decision saw (a link with a "download" attribute) are accepted from
// a document of the page's own origin, or when the user clicked for them.
bool WebWindow::accepts_download(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!uri) return false;
  for (auto* vouched : {&approved_uri_, &clicked_uri_}) {
    if (!vouched->empty() && *vouched == uri) {
      vouched->clear();
      return true;
    }
  }
  std::string page = origin_of(webkit_web_view_get_uri(view_));
  return page != "null" && requesting_origin(download) == page;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return self->judge_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  auto* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = target_of(action);
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  auto facts = facts_of(action, new_window);
  if (uri && facts.user_initiated) self->clicked_uri_ = uri;
  // A new-window request is judged like any navigation, but never opens a second window.
  if (uri && detail::navigation_allowed(self->policy_, uri, facts) && !new_window) {
    self->remember_navigation(uri, facts.user_initiated);
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// The top-level page's response is judged again, now known to be the top-level page's; anything
// else is left to WebKit (showing it, or downloading what it cannot show).
gboolean WebWindow::judge_response(WebKitResponsePolicyDecision* decision) {
  bool allow = true;
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
    allow = uri && detail::navigation_allowed(policy_, uri, {Frame::kMain, user_started(uri), false});
  }
  if (allow && may_download(decision)) return FALSE;  // WebKit's call
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

void WebWindow::remember_navigation(const char* uri, bool user_initiated) {
  constexpr std::size_t kRemembered = 8;
  if (recent_navigations_.size() == kRemembered) recent_navigations_.erase(recent_navigations_.begin());
  recent_navigations_.emplace_back(uri, user_initiated);
}

bool WebWindow::user_started(const char* uri) const {
  auto found = std::find_if(recent_navigations_.rbegin(), recent_navigations_.rend(),
                            [uri](const auto& navigation) { return navigation.first == uri; });
  return found != recent_navigations_.rend() && found->second;
}

// window.open() arrives here only; it is judged, and no second window is made.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (const char* uri = target_of(action))
    (void)detail::navigation_allowed(self->policy_, uri, facts_of(action, /*new_window=*/true));
  return nullptr;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  g_object_set_data(G_OBJECT(self->view_), kWindowOfView, nullptr);
  self->remove_actions();
  g_clear_object(&self->window_);
  if (auto gone = std::exchange(self->gone_, nullptr)) gone();  // deletes self
}

bool WebWindow::visible_and_not_minimised() const {
  if (!window_ || !gtk_widget_get_visible(GTK_WIDGET(window_))) return false;
  // On X11 the window manager's word as the server has it now: GTK hears of a minimise only once
  // it has read the property change, which a busy main loop may not have done yet.
  if (auto x = x11_of(window_)) return !has_wm_state(*x, "_NET_WM_STATE_HIDDEN");
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return false;
  return !(gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
}

void WebWindow::present(const std::string& activation_token) {
  if (!window_) return;
  // The token must be in place before the window asks to come forward. GTK 4.8 on Wayland reads
  // it only from the display (a window's startup id goes unused there, and GTK asks the compositor
  // for a token of its own, which it refuses without a recent input); on X11 the startup id
  // carries the launch's time stamp.
  if (!activation_token.empty()) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    if (GDK_IS_WAYLAND_DISPLAY(display))
      gdk_wayland_display_set_startup_notification_id(display, activation_token.c_str());
    else
      gtk_window_set_startup_id(window_, activation_token.c_str());
  }
  gtk_window_present(window_);
}

void WebWindow::load(const std::string& uri) {
  if (view_) webkit_web_view_load_uri(view_, uri.c_str());
}

std::string WebWindow::uri() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void WebWindow::run_script(const std::string& script) {
  if (view_)
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

std::string WebWindow::title() const {
  const char* title = gtk_window_get_title(window_);
  return title ? title : "";
}

Result<> WebWindow::show_menu(const detail::MenuSnapshot& menu, detail::Point at, detail::MenuChosen chosen) {
  pop_up_page_menu(GTK_WIDGET(view_), menu, at, std::move(chosen));
  return {};
}

// The page's menu takes the place of the window's own bar, so there is still one bar and the page
// keeps its height.
Result<> WebWindow::set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) {
  if (!menu_bar_) return fail("no menu bar in this window");
  constexpr const char* kPrefix = "page-menubar";
  auto page_menu = make_page_menu(menu, kPrefix, std::move(chosen));
  gtk_widget_insert_action_group(GTK_WIDGET(window_), kPrefix, G_ACTION_GROUP(page_menu.actions.get()));
  gtk_popover_menu_bar_set_menu_model(GTK_POPOVER_MENU_BAR(menu_bar_), G_MENU_MODEL(page_menu.model.get()));
  return {};
}

}  // namespace

bool window_accepts_download(WebKitDownload* download) {
  auto* view = webkit_download_get_web_view(download);
  auto* window = view ? static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), kWindowOfView)) : nullptr;
  return !window || window->accepts_download(download);
}

NativeParts parts_of(detail::NativeWindow& native) { return static_cast<WebWindow&>(native).parts(); }

Result<std::unique_ptr<detail::NativeWindow>> make_window(GtkApplication* application, const WebState& web,
                                                          const WindowConfig& config, const MenuBar& menu_bar,
                                                          std::function<void()> gone) {
  if (!application) return fail("no application object");
  return std::make_unique<WebWindow>(application, web, config, menu_bar, std::move(gone));
}

}  // namespace webshell::gtk
