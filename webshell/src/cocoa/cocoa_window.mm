#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "../bridge_host.h"
#include "../local_scheme.h"
#include "../window_controller.h"
#include "../window_fit.h"
#include "cocoa_bridge.h"
#include "cocoa_downloads.h"
#include "cocoa_menu.h"
#include "cocoa_notice.h"
#include "cocoa_page_requests.h"
#include "cocoa_platform.h"
#include "cocoa_scheme.h"
#include "cocoa_window_state.h"

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

namespace {

// "null" for a document with no origin of its own (a sandboxed or data: frame).
std::string origin_text(WKSecurityOrigin* origin) {
  if (!origin || origin.protocol.length == 0) return "null";
  std::string text = std_string(origin.protocol) + "://" + std_string(origin.host);
  if (origin.port != 0) text += ":" + std::to_string(origin.port);
  return text;
}

// WebKit on macOS names the frame a navigation loads and the frame that started it, with its
// origin. A link or form counts as the user's only from the top-level page: a script's a.click()
// or form.submit() in a frame reports the same navigation type, so a frame never reaches the
// browser on its own.
webshell::detail::NavigationFacts facts_of(WKNavigationAction* action) {
  WKFrameInfo* target = action.targetFrame;
  WKFrameInfo* source = action.sourceFrame;
  bool link_or_form = action.navigationType == WKNavigationTypeLinkActivated ||
                      action.navigationType == WKNavigationTypeFormSubmitted;
  return {.frame = target ? (target.isMainFrame ? webshell::Frame::kMain : webshell::Frame::kSub)
                          : webshell::Frame::kUnknown,
          .user_initiated = link_or_form && source.isMainFrame,
          .new_window = target == nil,
          .get = [action.request.HTTPMethod isEqualToString:@"GET"] == YES,
          .initiator_origin = source ? origin_text(source.securityOrigin) : std::string()};
}

std::string text_of(NSURL* address) { return std_string(address.absoluteString); }

// What kind of failure a failed load's error names.
webshell::detail::LoadFailure failure_of(NSError* error) {
  switch (error.code) {
    case NSURLErrorSecureConnectionFailed:
    case NSURLErrorServerCertificateHasBadDate:
    case NSURLErrorServerCertificateUntrusted:
    case NSURLErrorServerCertificateHasUnknownRoot:
    case NSURLErrorServerCertificateNotYetValid:
    case NSURLErrorClientCertificateRejected:
    case NSURLErrorClientCertificateRequired:
      return webshell::detail::LoadFailure::kCertificate;
    case NSURLErrorBadServerResponse:
    case NSURLErrorHTTPTooManyRedirects:
    case NSURLErrorRedirectToNonExistentLocation:
    case NSURLErrorZeroByteResource:
    case NSURLErrorCannotDecodeRawData:
    case NSURLErrorCannotDecodeContentData:
    case NSURLErrorCannotParseResponse:
      return webshell::detail::LoadFailure::kServer;
    default:
      return webshell::detail::LoadFailure::kNoConnection;
  }
}

// A navigation to the local origin from a frame of another origin is refused before the policy
// hears of it.
bool may_navigate_to(WKNavigationAction* action) {
  WKSecurityOrigin* source = action.sourceFrame.securityOrigin;
  return webshell::detail::may_navigate_to(text_of(action.request.URL), std_string(source.protocol),
                                           std_string(source.host));
}

}  // namespace

// What the page asks of the window (cocoa_page_requests.h), for the view's context menu.
@interface WSWebView ()
@property(nonatomic) webshell::cocoa::PageRequests* pageRequests;
@end

@implementation WSWebView

- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event {
  [super willOpenMenu:menu withEvent:event];
  if (self.pageRequests) self.pageRequests->filter_menu(menu);
}

// Every drag is the window's: accepted, and never handed to WebKit, so the page sees no drag or
// drop events and WebKit never navigates to a dropped file.
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender {
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender {
  return NSDragOperationCopy;
}

- (void)draggingExited:(id<NSDraggingInfo>)sender {
}

- (BOOL)prepareForDragOperation:(id<NSDraggingInfo>)sender {
  return YES;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender {
  return YES;
}

- (void)concludeDragOperation:(id<NSDraggingInfo>)sender {
}

@end

// Reports the web view's navigation events to the window's controller and carries out its answers;
// it also tells the page bridge when the view's page changes.
@interface WSNavigation : NSObject <WKNavigationDelegate, WKUIDelegate>
- (instancetype)initWithController:(webshell::detail::WindowController*)controller app:(webshell::App*)app;
// Draws the dialogs and panels a page asks for; owned by the window.
@property(nonatomic) webshell::cocoa::PageRequests* pageRequests;
@end

@implementation WSNavigation {
  webshell::detail::WindowController* _controller;  // owned by the window, which outlives this delegate
  webshell::App* _app;
  id _downloads;  // downloads hold their delegate weakly
}

- (instancetype)initWithController:(webshell::detail::WindowController*)controller app:(webshell::App*)app {
  if ((self = [super init])) {
    _controller = controller;
    _app = app;
    _downloads = webshell::cocoa::make_download_delegate(controller);
  }
  return self;
}

// The top-level page's load: judged already, since WebKit names its frame; tracked so that only
// the shell's own loads are tried again.
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation {
  if (!_controller->main_frame_started(text_of(webView.URL))) [webView stopLoading];
}

- (void)webView:(WKWebView*)webView
    didReceiveServerRedirectForProvisionalNavigation:(WKNavigation*)navigation {
  if (!_controller->main_frame_redirected(text_of(webView.URL))) [webView stopLoading];
}

// A new page in the view: the event listeners of the old one go with it, and nothing is retried.
- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  _controller->committed(text_of(webView.URL));
  if (self.pageRequests) self.pageRequests->page_loaded(text_of(webView.URL));
  auto* host = webshell::detail::bridge_of(*_app);
  if (host && [webView isKindOfClass:[WSWebView class]])
    host->page_changed(std_string(((WSWebView*)webView).label));
}

// With this implemented WebKit no longer reloads on its own: the controller brings the page back,
// as on Linux, at most a few times a minute.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  _controller->web_process_terminated();
}

// WebKit keeps the page that was shown. A load that was cancelled, or stopped by the policy, is
// not a failure.
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  if (![error.domain isEqualToString:NSURLErrorDomain] || error.code == NSURLErrorCancelled) return;
  if (NSString* failed = error.userInfo[NSURLErrorFailingURLStringErrorKey])
    _controller->load_failed(std_string(failed), failure_of(error));
}

// Every frame comes here, the main frame and sub-frames alike.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  std::string target = text_of(action.request.URL);
  bool clicked = action.navigationType == WKNavigationTypeLinkActivated;
  if (clicked) _controller->clicked(target);
  if (@available(macOS 11.3, *)) {
    // Downloads are WebKit's to decide, not the policy's; a frame inside the page may not start
    // one without the user's click.
    if (action.shouldPerformDownload)
      return decisionHandler(action.sourceFrame.isMainFrame || clicked ? WKNavigationActionPolicyDownload
                                                                       : WKNavigationActionPolicyCancel);
  }
  bool allow = may_navigate_to(action) && _controller->navigation_requested(target, facts_of(action));
  decisionHandler(allow ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel);
}

// What the view cannot show, or what the server marks as an attachment, is downloaded, as WebKit
// does on its own elsewhere, when the page or the user's click vouches for it; the navigation
// policy has judged the navigation already.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  NSURLResponse* response = navigationResponse.response;
  NSHTTPURLResponse* http =
      [response isKindOfClass:[NSHTTPURLResponse class]] ? (NSHTTPURLResponse*)response : nil;
  NSString* disposition = [http valueForHTTPHeaderField:@"Content-Disposition"];  // any letter case
  bool attachment = [disposition.lowercaseString hasPrefix:@"attachment"];
  if (http && navigationResponse.isForMainFrame)
    _controller->main_response(text_of(response.URL), static_cast<int>(http.statusCode));
  if (@available(macOS 11.3, *)) {
    if (attachment || !navigationResponse.canShowMIMEType)
      return decisionHandler(
          _controller->may_download(text_of(response.URL), navigationResponse.isForMainFrame)
              ? WKNavigationResponsePolicyDownload
              : WKNavigationResponsePolicyCancel);
  }
  decisionHandler(WKNavigationResponsePolicyAllow);
}

- (void)webView:(WKWebView*)webView
     navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3)) {
  download.delegate = _downloads;
}

- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3)) {
  download.delegate = _downloads;
}

// The table's answer for the camera and the microphone, from the frame WebKit names.
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0)) {
  webshell::Frame asker = frame.isMainFrame ? webshell::Frame::kMain : webshell::Frame::kSub;
  auto granted = [&](webshell::detail::PagePermission kind) {
    return _controller->permission_asked(kind, asker) == webshell::detail::PermissionAnswer::kGrant;
  };
  bool camera = type != WKMediaCaptureTypeMicrophone;
  bool microphone = type != WKMediaCaptureTypeCamera;
  bool allow = (!camera || granted(webshell::detail::PagePermission::kCamera)) &&
               (!microphone || granted(webshell::detail::PagePermission::kMicrophone));
  decisionHandler(allow ? WKPermissionDecisionGrant : WKPermissionDecisionDeny);
}

// window.open() arrives here only; it is judged, and no second window is made.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  (void)_controller->navigation_requested(text_of(action.request.URL), facts_of(action));
  return nil;
}

// A page's dialogs and file fields: without these WebKit dismisses them at once (cocoa_page_requests.h).
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler {
  if (!self.pageRequests) return completionHandler();
  self.pageRequests->run_dialog(webshell::detail::DialogKind::kAlert, frame, message, nil,
                                ^(const webshell::detail::DialogAnswer&) {
                                  completionHandler();
                                });
}

- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  if (!self.pageRequests) return completionHandler(NO);
  self.pageRequests->run_dialog(webshell::detail::DialogKind::kConfirm, frame, message, nil,
                                ^(const webshell::detail::DialogAnswer& answer) {
                                  completionHandler(answer.accepted ? YES : NO);
                                });
}

- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* result))completionHandler {
  if (!self.pageRequests) return completionHandler(nil);
  self.pageRequests->run_dialog(webshell::detail::DialogKind::kPrompt, frame, prompt, defaultText,
                                ^(const webshell::detail::DialogAnswer& answer) {
                                  completionHandler(answer.accepted ? ns_string(answer.text) : nil);
                                });
}

- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler {
  if (!self.pageRequests) return completionHandler(nil);
  self.pageRequests->run_open_panel(parameters, completionHandler);
}

@end

@interface WSWindowDelegate : NSObject <NSWindowDelegate>
- (instancetype)initWithClosed:(std::function<void()>)closed;
@end

@implementation WSWindowDelegate {
  std::function<void()> _closed;
}

- (instancetype)initWithClosed:(std::function<void()>)closed {
  if ((self = [super init])) _closed = std::move(closed);
  return self;
}

- (void)windowWillClose:(NSNotification*)notification {
  if (auto closed = std::exchange(_closed, nullptr)) closed();  // may release this delegate
}

@end

namespace webshell::cocoa {

namespace {

class CocoaWindow final : public detail::NativeWindow {
 public:
  CocoaWindow(detail::Platform& platform, App& app, const WindowConfig& config, NSWindow* window,
              WSWebView* view, std::function<void()> gone)
      : window_(window),
        view_(view),
        controller_(platform, *this, config, app.context().shell_only, &app),
        navigation_([[WSNavigation alloc] initWithController:&controller_ app:&app]),
        page_requests_(window, view, config.page_texts, app.context().identity.name),
        gone_(std::move(gone)) {
    navigation_.pageRequests = &page_requests_;
    view_.pageRequests = &page_requests_;
    delegate_ = [[WSWindowDelegate alloc] initWithClosed:[this] {
      closed_ = true;
      if (auto gone = std::exchange(gone_, nullptr)) gone();  // deletes this
    }];
    window_.delegate = delegate_;
    view_.navigationDelegate = navigation_;
    view_.UIDelegate = navigation_;
  }

  ~CocoaWindow() override {
    NSWindow* window = window_;
    WSWebView* view = view_;
    WSNavigation* navigation = navigation_;
    WSWindowDelegate* delegate = delegate_;
    window.delegate = nil;
    view.navigationDelegate = nil;
    view.UIDelegate = nil;
    navigation.pageRequests = nullptr;
    view.pageRequests = nullptr;
    page_requests_.close();  // while the window still holds its sheet
    // AppKit may still be inside the close that brought us here: the objects go on a later turn.
    dispatch_async(dispatch_get_main_queue(), ^{
      (void)window, (void)view, (void)navigation, (void)delegate;
    });
    if (!closed_) [window close];
  }

  bool visible_and_not_minimised() const override {
    return window_.visible && !window_.miniaturized && !NSApp.hidden;
  }

  // macOS lets the application come forward without a launcher's token.
  void present(const std::string&) override {
    [window_ makeKeyAndOrderFront:nil];
    [NSApp activateIgnoringOtherApps:YES];
  }

  void load(const std::string& uri) override {
    NSURL* address = url_from(uri);
    if (!address) return;
    controller_.shell_loads(uri);
    [view_ loadRequest:[NSURLRequest requestWithURL:address]];
  }

  std::string uri() const override { return std_string(view_.URL.absoluteString); }
  void run_script(const std::string& script) override {
    [view_ evaluateJavaScript:ns_string(script) completionHandler:nil];
  }

  std::string title() const override { return std_string(window_.title); }
  std::string theme() const override { return theme_of(window_); }
  double scale() const override { return window_.backingScaleFactor; }
  detail::Placement frame() const override { return frame_of(window_); }
  detail::Placement content_rect() const override { return content_rect_of(window_); }
  detail::Placement web_view_rect() const override { return web_view_rect_of(window_, view_); }
  detail::WindowState state() const override { return state_of(window_); }
  std::optional<detail::Screen> screen() const override {
    return window_.screen ? std::optional(screen_from(window_.screen)) : std::nullopt;
  }
  void toggle_maximize() override { [window_ zoom:nil]; }

  Result<> show_menu(const detail::MenuSnapshot& menu, detail::Point at, detail::MenuChosen chosen) override {
    pop_up_page_menu(view_, menu, at, std::move(chosen));
    return {};
  }

  // A macOS window has no menu bar of its own: the page's menu becomes the application's.
  Result<> set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) override {
    set_page_menu_bar(menu, std::move(chosen));
    return {};
  }

  void show_notice(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered) override {
    notice_.show(notice, std::move(answered));
  }
  void hide_notice() override { notice_.hide(); }
  // The macOS menu offers no reload; the window controller may still ask for one.
  void reload(bool bypass_cache) override {
    if (bypass_cache)
      [view_ reloadFromOrigin];
    else
      [view_ reload];
  }
  // Never asked: macOS gives no public word that a web view's process stopped answering, nor a
  // way to end it.
  void end_web_process() override {}

 private:
  NSWindow* window_;
  WSWebView* view_;
  detail::WindowController controller_;
  WSNavigation* navigation_;
  PageRequests page_requests_;
  WSWindowDelegate* delegate_ = nil;
  NoticeOverlay notice_{view_};
  std::function<void()> gone_;
  bool closed_ = false;
};

// Addresses only the shell loads: no page's subresource (a script's fetch, an image) may request
// one. Navigations to them are the window controller's to refuse. The rule list compiles on its
// own queue; the exchange comes long after the window opens.
void block_shell_only(WKUserContentController* content, const std::vector<std::string>& prefixes) {
  if (prefixes.empty()) return;
  nlohmann::json rules = nlohmann::json::array();
  for (const auto& prefix : prefixes) {
    std::string pattern = "^";
    for (char c : prefix) {
      if (std::strchr(".*+?^$[](){}|\\", c)) pattern += '\\';
      pattern += c;
    }
    rules.push_back({{"trigger",
                      {{"url-filter", pattern},
                       {"resource-type",
                        {"image", "style-sheet", "script", "font", "raw", "svg-document", "media", "popup",
                         "ping", "fetch", "websocket", "other"}}}},
                     {"action", {{"type", "block"}}}});
  }
  __weak WKUserContentController* weak = content;
  [[WKContentRuleListStore defaultStore]
      compileContentRuleListForIdentifier:@"webshell-shell-only"
                   encodedContentRuleList:ns_string(rules.dump())
                        completionHandler:^(WKContentRuleList* list, NSError*) {
                          if (list) [weak addContentRuleList:list];
                        }];
}

WKWebViewConfiguration* web_configuration(App& app) {
  WKWebViewConfiguration* setup = [[WKWebViewConfiguration alloc] init];
  // The system's persistent store: the panel's cookies and storage survive a restart.
  setup.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
  // The intro starts its sound on its own.
  setup.mediaTypesRequiringUserActionForPlayback = WKAudiovisualMediaTypeNone;
  // The panel may show a board full screen (the permission table); WebKit on macOS has it off.
  if (@available(macOS 12.3, *)) setup.preferences.elementFullscreenEnabled = YES;
  register_local_scheme(setup, app.context().assets);
  attach_page_bridge(app, setup.userContentController);
  block_shell_only(setup.userContentController, app.context().shell_only);
  return setup;
}

WSWebView* make_web_view(App& app, const WindowConfig& config) {
  WSWebView* view = [[WSWebView alloc] initWithFrame:NSMakeRect(0, 0, config.width, config.height)
                                       configuration:web_configuration(app)];
  view.label = ns_string(config.label);
  view.accessibilityLabel = ns_string(config.content_name.empty() ? config.title : config.content_name);
  if (@available(macOS 13.3, *)) view.inspectable = NO;  // no web inspector, whatever the build
  return view;
}

NSWindow* make_ns_window(const WindowConfig& config) {
  NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                            NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable;
  NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, config.width, config.height)
                                                 styleMask:style
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  window.releasedWhenClosed = NO;          // ours to release
  window.restorable = NO;                  // opens centred each time, not where the last run left it
  window.title = ns_string(config.title);  // fixed: page titles do not reach it
  window.contentMinSize = NSMakeSize(config.min_width, config.min_height);
  return window;
}

// The window fits the screen it opens on (window_fit.h): on a small screen, or beside a large Dock,
// the content is smaller than asked, and the minimum gives way only where the screen is smaller.
void fit_to_screen(NSWindow* window, const WindowConfig& config) {
  NSScreen* screen = NSScreen.mainScreen;
  if (!screen) return;
  NSRect visible = screen.visibleFrame;  // without the menu bar and the Dock
  NSRect frame = window.frame;
  detail::Chrome chrome{.top = frame.size.height - [window contentRectForFrameRect:frame].size.height};
  auto fitted =
      detail::fit_window({config.width, config.height}, {config.min_width, config.min_height}, chrome,
                         {{visible.origin.x, visible.origin.y}, {visible.size.width, visible.size.height}});
  window.contentMinSize = NSMakeSize(fitted.minimum.width, fitted.minimum.height);
  [window setContentSize:NSMakeSize(fitted.content.width, fitted.content.height)];
}

}  // namespace

Result<std::unique_ptr<detail::NativeWindow>> make_window(detail::Platform& platform, App& app,
                                                          const WindowConfig& config,
                                                          std::function<void()> gone) {
  NSURL* start = url_from(config.url);
  if (!start) return fail("the start address is not a URL: " + config.url);
  NSWindow* window = make_ns_window(config);
  if (!window) return fail("the system did not create the window");
  WSWebView* view = make_web_view(app, config);
  if (!view) return fail("the system did not create the web view");
  window.contentView = view;  // fills the content area and follows its size
  fit_to_screen(window, config);
  [window center];

  auto native = std::make_unique<CocoaWindow>(platform, app, config, window, view, std::move(gone));
  [window makeKeyAndOrderFront:nil];
  [window makeFirstResponder:view];
  native->load(config.url);
  return native;
}

}  // namespace webshell::cocoa
