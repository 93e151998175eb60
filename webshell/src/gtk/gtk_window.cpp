#include <gdk/wayland/gdkwayland.h>

#include <string>
#include <utility>

#include "../print_requests.h"
#include "../window_controller.h"
#include "bridge_protocol.h"
#include "gtk_downloads.h"
#include "gtk_find.h"
#include "gtk_notice.h"
#include "gtk_page_failures.h"
#include "gtk_page_requests.h"
#include "gtk_permissions.h"
#include "gtk_platform.h"
#include "gtk_window_fit.h"
#include "gtk_window_state.h"
#include "gtk_x11.h"
#include "gtk_zoom.h"

namespace webshell::gtk {

namespace {

// What the engine's own Fetch Metadata headers, which no page can set, say of a navigation's
// request: its frame and how the document that started it stands to it.
void read_fetch_metadata(WebKitURIRequest* request, detail::NavigationFacts& facts) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  auto header = [headers](const char* name) {
    return headers ? soup_message_headers_get_one(headers, name) : nullptr;
  };
  if (g_strcmp0(header("Sec-Fetch-Mode"), "navigate") != 0) return;
  const char* dest = header("Sec-Fetch-Dest");
  if (g_strcmp0(dest, "document") == 0) facts.frame = Frame::kMain;
  if (g_strcmp0(dest, "iframe") == 0 || g_strcmp0(dest, "frame") == 0) facts.frame = Frame::kSub;
  const char* site = header("Sec-Fetch-Site");
  facts.starter = detail::starter_of_fetch_site(site ? site : "");
}

// What the policy is told of a navigation action. WebKitGTK does not say which frame it loads nor
// who started it; a redirect's request is the engine's own, made for this navigation, and its
// headers say both. (Any other request may carry headers of an earlier load: a history navigation
// reuses those of its entry's first.)
detail::NavigationFacts facts_of(WebKitNavigationAction* action, bool new_window) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  detail::NavigationFacts facts{
      .user_initiated = webkit_navigation_action_is_user_gesture(action) != FALSE,
      .new_window = new_window,
      .get = g_strcmp0(webkit_uri_request_get_http_method(request), "GET") == 0,
      .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
  };
  if (facts.redirect) read_fetch_metadata(request, facts);
  return facts;
}

const char* target_of(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

const char* target_of(WebKitResponsePolicyDecision* decision) {
  return webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
}

constexpr char kWindowOfView[] = "webshell-web-window";

// Without a name of its own GTK 4.8 gives a screen reader the widget's class name ("WebKitWebView").
void name_for_assistive_technology(GtkWidget* widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// A page's window.print() opens the print window only for the user's own click or key press (the
// rule is print_requests.h); the view owns the record of the user's input.
void refuse_unasked_printing(WebKitWebView* view) {
  auto* requests = new detail::PrintRequests();
  g_object_set_data_full(
      G_OBJECT(view), "webshell-print-requests", requests,
      +[](gpointer data) { delete static_cast<detail::PrintRequests*>(data); });
  GtkEventController* input = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
  g_signal_connect(input, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
                     auto type = gdk_event_get_event_type(event);
                     if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN)
                       static_cast<detail::PrintRequests*>(data)->user_acted();
                     return FALSE;  // the page gets the event as ever
                   }),
                   requests);
  gtk_widget_add_controller(GTK_WIDGET(view), input);
  g_signal_connect(view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer data) {
                     return static_cast<gboolean>(!static_cast<detail::PrintRequests*>(data)->may_print());
                   }),
                   requests);
}

class WebWindow final : public detail::NativeWindow {
 public:
  WebWindow(GtkPlatform& platform, const WebState& web, const WindowConfig& config,
            const detail::MenuSnapshot& menu_bar, std::function<void()> gone);
  ~WebWindow() override;

  bool visible_and_not_minimised() const override;
  void present(const std::string& activation_token) override;
  void load(const std::string& uri) override;
  std::string uri() const override;
  void run_script(const std::string& script) override;

  std::string title() const override;
  std::string theme() const override { return theme_of(window_.get()); }
  double scale() const override { return gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())); }
  detail::Placement frame() const override { return frame_of(window_.get()); }
  detail::Placement content_rect() const override { return content_rect_of(window_.get()); }
  detail::Placement web_view_rect() const override { return web_view_rect_of(view_); }
  detail::WindowState state() const override { return state_of(window_.get()); }
  std::optional<detail::Screen> screen() const override { return screen_of(window_.get()); }
  void toggle_maximize() override { gtk::toggle_maximize(window_.get()); }
  Result<> show_menu(const detail::MenuSnapshot& menu, detail::Point at, detail::MenuChosen chosen) override;
  Result<> set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) override;
  void show_notice(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered) override;
  void hide_notice() override;
  void reload(bool bypass_cache) override;
  void end_web_process() override;

  NativeParts parts() const { return {window_.get(), view_}; }
  detail::WindowController& controller() { return controller_; }
  bool accepts_download(WebKitDownload* download);

 private:
  static WebKitWebView* make_web_view(const WebState& web);
  void take_drops();
  int titlebar_height(GtkWidget* content);

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  gboolean judge_navigation(WebKitNavigationPolicyDecision* decision, bool new_window);
  gboolean judge_response(WebKitResponsePolicyDecision* decision);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  Owned<GtkWindow> window_;  // until the window is destroyed
  WebKitWebView* view_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;  // owned by the window
  std::unique_ptr<NoticeOverlay> notice_;
  std::unique_ptr<FindBar> find_bar_;
  detail::WindowController controller_;
  std::unique_ptr<PageRequests> page_requests_;
  std::function<void()> gone_;
};

WebWindow::WebWindow(GtkPlatform& platform, const WebState& web, const WindowConfig& config,
                     const detail::MenuSnapshot& menu_bar, std::function<void()> gone)
    : controller_(platform, *this, config, web.shell_only, web.app), gone_(std::move(gone)) {
  window_.reset(GTK_WINDOW(g_object_ref_sink(gtk_application_window_new(platform.application()))));
  gtk_window_set_title(window_.get(), config.title.c_str());
  gtk_widget_set_name(GTK_WIDGET(window_.get()), config.label.c_str());
  if (web.icon) set_icon_when_realized(window_.get(), web.icon.get());

  view_ = make_web_view(web);
  gtk_widget_set_name(GTK_WIDGET(view_), config.label.c_str());
  name_for_assistive_technology(GTK_WIDGET(view_),
                                config.content_name.empty() ? config.title : config.content_name);
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_window_set_child(window_.get(), box);
  menu_bar_ = add_window_menu_bar(GTK_APPLICATION_WINDOW(window_.get()), box, menu_bar,
                                  detail::extra_keys(platform.traits()));
  // A menu bar is known by its role and its menus' names; an empty name keeps the class name out.
  if (menu_bar_) name_for_assistive_technology(menu_bar_, "");
  int bar_height = 0;
  if (menu_bar_)
    gtk_widget_measure(menu_bar_, GTK_ORIENTATION_VERTICAL, -1, nullptr, &bar_height, nullptr, nullptr);
  notice_ = std::make_unique<NoticeOverlay>(GTK_WIDGET(view_));
  find_bar_ = std::make_unique<FindBar>(
      notice_->widget(), view_, [&platform](std::string_view text) { return platform.translate(text); });
  gtk_box_append(GTK_BOX(box), find_bar_->widget());
  // The configured sizes are the web view's, so the bar, and a title bar drawn by the window itself
  // (client-side decorations, as on Wayland), add to the window instead of taking from the page.
  const int titlebar = titlebar_height(box);
  fit_to_screen(window_.get(), {.page = GTK_WIDGET(view_),
                                .size = {config.width, config.height},
                                .minimum = {config.min_width, config.min_height},
                                .above_page = bar_height + titlebar,
                                .draws_own_frame = titlebar > 0});
  take_drops();
  refuse_unasked_printing(view_);
  page_requests_ = std::make_unique<PageRequests>(window_.get(), view_, config.page_texts, web.app_name);
  add_window_actions(window_.get(), view_);
  if (web.zoom) attach_page_zoom(window_.get(), view_, *web.zoom);
  start_spelling_before_typing(view_, web.spelling);

  if (web.bridged) attach_page_bridge(*web.bridged, view_, config.label);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_message), this);
  answer_permissions(view_, controller_);
  report_page_failures(view_, controller_);
  if (auto origin = controller_.granted_home_origin()) web.notification_origins->push_back(*origin);
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
  g_object_set_data(G_OBJECT(view_), kWindowOfView, this);
  if (web.rendering == detail::RenderingPath::light) trim_heap_when_still(window_.get());

  gtk_window_present(window_.get());
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  load(config.url);
}

WebWindow::~WebWindow() {
  if (!window_) return;
  remove_window_actions(window_.get());
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(view_, this);
  stop_answering_permissions(view_, controller_);
  stop_reporting_page_failures(view_, controller_);
  gtk_window_destroy(window_.get());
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
  // A group holding the page: GTK 4.14 and later give a widget of the default role ("generic"),
  // as ARIA does, no name at all, so the name the window gives it would go unheard.
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.context.get(),
                                      "network-session", web.session.get(), "settings", settings,
                                      "website-policies", policies, "accessible-role",
                                      GTK_ACCESSIBLE_ROLE_GROUP, nullptr));
}

// GTK makes its own title bar when it realises a window that draws its decorations; it is a child
// of the window beside the content, and the window's default size includes it.
int WebWindow::titlebar_height(GtkWidget* content) {
  gtk_widget_realize(GTK_WIDGET(window_.get()));
  int height = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window_.get())); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (child == content || !gtk_widget_get_visible(child)) continue;
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    height += natural;
  }
  return height;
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
  gtk_widget_add_controller(GTK_WIDGET(window_.get()), GTK_EVENT_CONTROLLER(target));
}

// The last frame stays instead of WebKit's own error page. A load that was cancelled or refused by
// the policy is not a failure.
gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
  bool cancelled = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                   error->domain == WEBKIT_POLICY_ERROR;
  if (uri && !cancelled) static_cast<WebWindow*>(data)->controller_.load_failed(uri, failure_of(error));
  return TRUE;
}

// The top-level page's own events: the one place WebKitGTK names the top-level page before its
// response. A load the policy refuses there is stopped (its request may have gone; nothing of the
// answer is shown).
void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& controller = static_cast<WebWindow*>(data)->controller_;
  const char* uri = webkit_web_view_get_uri(view);
  std::string target = uri ? uri : "";
  bool go_on = true;
  if (event == WEBKIT_LOAD_STARTED) go_on = controller.main_frame_started(target);
  if (event == WEBKIT_LOAD_REDIRECTED) go_on = controller.main_frame_redirected(target);
  if (event == WEBKIT_LOAD_COMMITTED) controller.committed(target);
  if (!go_on) webkit_web_view_stop_loading(view);
}

// The web process reports each request of the top-level page's navigations as it leaves, with
// who started it (see the extension): the one place WebKitGTK names both before the response.
gboolean WebWindow::on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kTopLevelRequestMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kTopLevelRequestType))) return TRUE;
  const char* target = nullptr;
  gboolean redirected = FALSE;
  const char* site = nullptr;
  g_variant_get(parameters, "(&sb&s)", &target, &redirected, &site);
  detail::NavigationFacts facts{
      .frame = Frame::kMain, .redirect = redirected != FALSE, .starter = detail::starter_of_fetch_site(site)};
  if (!static_cast<WebWindow*>(data)->controller_.request_made(target, facts))
    webkit_web_view_stop_loading(view);
  return TRUE;
}

// A page whose process died is shown no more; WebKit leaves its last frame, which looks alive.
void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    static_cast<WebWindow*>(data)->controller_.web_process_terminated();
}

// Downloads that no response decision saw (a link with a "download" attribute) reach the window
// only here.
bool WebWindow::accepts_download(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  return uri && controller_.accepts_download(uri, requesting_origin(download));
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return self->judge_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  return self->judge_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision),
                                type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
}

gboolean WebWindow::judge_navigation(WebKitNavigationPolicyDecision* decision, bool new_window) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = target_of(action);
  auto facts = facts_of(action, new_window);
  if (uri && facts.user_initiated) controller_.clicked(uri);
  if (uri && controller_.navigation_requested(uri, facts))
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  else
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

// Each response is judged again, now known to be the top-level page's or a frame's; anything else
// is left to WebKit (showing it, or downloading what it cannot show, when the page or the user's
// click vouches for it).
gboolean WebWindow::judge_response(WebKitResponsePolicyDecision* decision) {
  const char* uri = target_of(decision);
  bool main_frame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  detail::NavigationFacts facts;
  read_fetch_metadata(webkit_response_policy_decision_get_request(decision), facts);
  facts.frame = main_frame ? Frame::kMain : Frame::kSub;
  if (uri && main_frame)
    controller_.main_response(uri, static_cast<int>(webkit_uri_response_get_status_code(
                                       webkit_response_policy_decision_get_response(decision))));
  bool allow = uri && controller_.response_allowed(uri, facts);
  if (allow && (!becomes_download(decision) || controller_.may_download(uri, main_frame)))
    return FALSE;  // WebKit's call
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

// window.open() arrives here only; it is judged, and no second window is made.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (const char* uri = target_of(action))
    (void)self->controller_.navigation_requested(uri, facts_of(action, /*new_window=*/true));
  return nullptr;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  g_object_set_data(G_OBJECT(self->view_), kWindowOfView, nullptr);
  remove_window_actions(self->window_.get());
  self->window_.reset();
  if (auto gone = std::exchange(self->gone_, nullptr)) gone();  // deletes self
}

bool WebWindow::visible_and_not_minimised() const {
  if (!window_ || !gtk_widget_get_visible(GTK_WIDGET(window_.get()))) return false;
  // On X11 the window manager's word as the server has it now: GTK hears of a minimise only once
  // it has read the property change, which a busy main loop may not have done yet.
  if (auto x = x11_of(window_.get())) return !has_wm_state(*x, "_NET_WM_STATE_HIDDEN");
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.get()));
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
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
    if (GDK_IS_WAYLAND_DISPLAY(display))
      gdk_wayland_display_set_startup_notification_id(display, activation_token.c_str());
    else
      gtk_window_set_startup_id(window_.get(), activation_token.c_str());
  }
  gtk_window_present(window_.get());
}

void WebWindow::load(const std::string& uri) {
  if (!view_) return;
  controller_.shell_loads(uri);
  webkit_web_view_load_uri(view_, uri.c_str());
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
  const char* title = gtk_window_get_title(window_.get());
  return title ? title : "";
}

Result<> WebWindow::show_menu(const detail::MenuSnapshot& menu, detail::Point at, detail::MenuChosen chosen) {
  pop_up_page_menu(GTK_WIDGET(view_), menu, at, std::move(chosen));
  return {};
}

void WebWindow::show_notice(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered) {
  if (notice_) notice_->show(notice, std::move(answered));
}

void WebWindow::hide_notice() {
  if (notice_) notice_->hide();
}

void WebWindow::reload(bool bypass_cache) {
  if (!view_) return;
  bypass_cache ? webkit_web_view_reload_bypass_cache(view_) : webkit_web_view_reload(view_);
}

// WebKit reports no crash for it (on_web_process_terminated ignores an end the shell asked for).
void WebWindow::end_web_process() {
  if (view_) webkit_web_view_terminate_web_process(view_);
}

Result<> WebWindow::set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) {
  if (!menu_bar_) return fail("no menu bar in this window");
  set_page_menu_bar(window_.get(), menu_bar_, menu, std::move(chosen));
  return {};
}

}  // namespace

bool window_accepts_download(WebKitDownload* download) {
  auto* view = webkit_download_get_web_view(download);
  auto* window = view ? static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), kWindowOfView)) : nullptr;
  return !window || window->accepts_download(download);
}

detail::WindowController* window_controller_of(WebKitWebView* view) {
  auto* window = static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), kWindowOfView));
  return window ? &window->controller() : nullptr;
}

NativeParts parts_of(detail::NativeWindow& native) { return static_cast<WebWindow&>(native).parts(); }

Result<std::unique_ptr<detail::NativeWindow>> make_window(GtkPlatform& platform, const WebState& web,
                                                          const WindowConfig& config,
                                                          const detail::MenuSnapshot& menu_bar,
                                                          std::function<void()> gone) {
  if (!platform.application()) return fail("no application object");
  return std::make_unique<WebWindow>(platform, web, config, menu_bar, std::move(gone));
}

}  // namespace webshell::gtk
