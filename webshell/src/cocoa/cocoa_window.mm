#import <Network/Network.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "../bridge_host.h"
#include "../download_place.h"
#include "../load_retry.h"
#include "cocoa_platform.h"
#include "cocoa_window_state.h"

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

namespace {

// WebKit on macOS says which frame a navigation loads; a link click or form the user sent is the
// user's own.
webshell::detail::NavigationFacts facts_of(WKNavigationAction* action) {
  WKFrameInfo* target = action.targetFrame;
  bool by_user = action.navigationType == WKNavigationTypeLinkActivated ||
                 action.navigationType == WKNavigationTypeFormSubmitted;
  return {target ? (target.isMainFrame ? webshell::Frame::kMain : webshell::Frame::kSub)
                 : webshell::Frame::kUnknown,
          by_user, /*new_window=*/target == nil};
}

bool allowed(const webshell::NavigationPolicy& policy, WKNavigationAction* action) {
  NSString* text = action.request.URL.absoluteString;
  return text && webshell::detail::navigation_allowed(policy, std_string(text), facts_of(action));
}

// NSURL before macOS 14 refuses some characters that a WHATWG serialisation leaves as they are
// ("|", "^", "{" ...); those are escaped rather than the address dropped.
NSURL* url_from(const std::string& text) {
  NSString* string = ns_string(text);
  if (!string) return nil;
  if (NSURL* address = [NSURL URLWithString:string]) return address;
  NSMutableCharacterSet* kept = [[NSCharacterSet URLQueryAllowedCharacterSet] mutableCopy];
  [kept addCharactersInString:@"#%[]"];
  NSString* escaped = [string stringByAddingPercentEncodingWithAllowedCharacters:kept];
  return escaped ? [NSURL URLWithString:escaped] : nil;
}

bool on_local_origin(NSURL* address) {
  return address && [address.scheme isEqualToString:ns_string(std::string(webshell::kLocalScheme))] &&
         [address.host isEqualToString:@"localhost"];
}

// Only the local pages themselves may load local pages, as WebKit enforces for a scheme
// registered as local elsewhere: the top document must be local, and a request that names its
// origin (fetch, XHR) must name the local one.
bool requested_by_local_page(NSURLRequest* request) {
  if (!on_local_origin(request.mainDocumentURL)) return false;
  NSString* origin = [request valueForHTTPHeaderField:@"Origin"];
  return !origin || [origin isEqualToString:ns_string(std::string(webshell::kLocalOrigin))];
}

// A navigation to the local origin from a frame of another origin (a remote page, or a remote
// frame inside a local page) is refused; the shell's own first load comes from an empty view.
bool may_navigate_to(WKNavigationAction* action) {
  if (!on_local_origin(action.request.URL)) return true;
  WKSecurityOrigin* source = action.sourceFrame.securityOrigin;
  if (!source || source.protocol.length == 0) return true;
  return [source.protocol isEqualToString:ns_string(std::string(webshell::kLocalScheme))] &&
         [source.host isEqualToString:@"localhost"];
}

}  // namespace

@implementation WSWebView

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

// Serves the built-in pages on the local origin, "app://localhost/<path>", to local pages only;
// any other path is a 404. No content-security policy is sent.
@interface WSLocalScheme : NSObject <WKURLSchemeHandler>
- (instancetype)initWithAssets:(const webshell::Assets*)assets;
@end

@implementation WSLocalScheme {
  const webshell::Assets* _assets;
}

- (instancetype)initWithAssets:(const webshell::Assets*)assets {
  if ((self = [super init])) _assets = assets;
  return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  if (!requested_by_local_page(task.request))
    return [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                      code:NSURLErrorNoPermissionsToReadFile
                                                  userInfo:nil]];
  NSURL* address = task.request.URL;
  std::optional<webshell::AssetBody> body;
  if ([address.host isEqualToString:@"localhost"]) {
    NSURLComponents* parts = [NSURLComponents componentsWithURL:address resolvingAgainstBaseURL:NO];
    if (NSString* path = parts.percentEncodedPath) body = _assets->load(std_string(path));
  }
  NSInteger status = body ? 200 : 404;
  if (!body) body = webshell::AssetBody{"text/plain", "Not Found"};
  NSDictionary<NSString*, NSString*>* headers = @{
    @"Content-Type" : ns_string(body->mime_type),
    @"Content-Length" : [NSString stringWithFormat:@"%zu", body->bytes.size()],
  };
  NSHTTPURLResponse* response = [[NSHTTPURLResponse alloc] initWithURL:address
                                                            statusCode:status
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:headers];
  [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:body->bytes.data() length:body->bytes.size()]];
  [task didFinish];
}

// Every task is finished as soon as it starts: nothing to stop.
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
}

@end

// Saves downloads in the user's Downloads folder under a name of their own, never over a file.
API_AVAILABLE(macos(11.3))
@interface WSDownloads : NSObject <WKDownloadDelegate>
@end

@implementation WSDownloads

- (void)download:(WKDownload*)download
    decideDestinationUsingResponse:(NSURLResponse*)response
                 suggestedFilename:(NSString*)suggestedFilename
                 completionHandler:(void (^)(NSURL* destination))completionHandler {
  NSFileManager* files = [NSFileManager defaultManager];
  NSString* folder =
      NSSearchPathForDirectoriesInDomains(NSDownloadsDirectory, NSUserDomainMask, YES).firstObject;
  if (!folder || ![files createDirectoryAtPath:folder
                     withIntermediateDirectories:YES
                                      attributes:nil
                                           error:nullptr])
    return completionHandler(nil);  // nowhere to save: the download is cancelled
  std::string path = webshell::detail::free_path(
      std_string(folder), webshell::detail::plain_file_name(std_string(suggestedFilename)),
      webshell::detail::anything_at);
  completionHandler([NSURL fileURLWithPath:ns_string(path)]);
}

@end

// The window's navigation policy, consulted for every navigation action of its web view; it also
// tells the page bridge when the view's page changes.
@interface WSNavigation : NSObject <WKNavigationDelegate, WKUIDelegate>
- (instancetype)initWithPolicy:(webshell::NavigationPolicy)policy app:(webshell::App*)app;
@end

@implementation WSNavigation {
  webshell::NavigationPolicy _policy;
  webshell::App* _app;
  id _downloads;  // downloads hold their delegate weakly
  webshell::detail::LoadRetry _retry;
  unsigned _retryGeneration;  // a scheduled attempt counts only while no newer one replaced it
  __weak WKWebView* _retriedView;
  nw_path_monitor_t _network;
  std::string _clickedURL;  // the target of the user's latest link click, in any frame
}

- (instancetype)initWithPolicy:(webshell::NavigationPolicy)policy app:(webshell::App*)app {
  if ((self = [super init])) {
    _policy = std::move(policy);
    _app = app;
    if (@available(macOS 11.3, *)) _downloads = [[WSDownloads alloc] init];
    [self watchNetwork];
  }
  return self;
}

- (void)dealloc {
  if (_network) nw_path_monitor_cancel(_network);
}

// The system tells when a path to the network is back: a pending page is tried at once.
- (void)watchNetwork {
  _network = nw_path_monitor_create();
  __weak WSNavigation* weakSelf = self;
  nw_path_monitor_set_update_handler(_network, ^(nw_path_t path) {
    if (nw_path_get_status(path) == nw_path_status_satisfied) [weakSelf retryNow];
  });
  nw_path_monitor_set_queue(_network, dispatch_get_main_queue());
  nw_path_monitor_start(_network);
}

// A new page in the view: the event listeners of the old one go with it, and nothing is retried.
- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  _retry.succeeded();
  ++_retryGeneration;
  auto* host = webshell::detail::bridge_of(*_app);
  if (host && [webView isKindOfClass:[WSWebView class]])
    host->page_changed(std_string(((WSWebView*)webView).label));
}

// WebKit keeps the page that was shown; a remote page that could not be reached is tried again
// (LoadRetry). A load that was cancelled, or stopped by the policy, is not a failure.
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  if (![error.domain isEqualToString:NSURLErrorDomain] || error.code == NSURLErrorCancelled) return;
  NSString* failed = error.userInfo[NSURLErrorFailingURLStringErrorKey];
  if (!failed || !webshell::detail::LoadRetry::worth_retrying(std_string(failed))) return;
  _retriedView = webView;
  [self scheduleRetryIn:_retry.failed(std_string(failed))];
}

- (void)scheduleRetryIn:(std::chrono::seconds)delay {
  unsigned generation = ++_retryGeneration;
  __weak WSNavigation* weakSelf = self;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay.count() * NSEC_PER_SEC)),
                 dispatch_get_main_queue(), ^{
                   WSNavigation* strongSelf = weakSelf;
                   if (strongSelf && strongSelf->_retryGeneration == generation) [strongSelf retryNow];
                 });
}

// Only while someone can see the window; a hidden one checks back shortly without counting a failure.
- (void)retryNow {
  WKWebView* view = _retriedView;
  if (!_retry.pending() || !view) return;
  NSWindow* window = view.window;
  if (!window.visible || window.miniaturized || NSApp.hidden)
    return [self scheduleRetryIn:webshell::detail::LoadRetry::kFirstDelay];
  ++_retryGeneration;
  // As the page's own hand-off does: the page that stayed on screen leaves no history entry.
  std::string script = "location.replace(" + nlohmann::json(*_retry.pending()).dump() + ")";
  [view evaluateJavaScript:ns_string(script) completionHandler:nil];
}

// Every frame comes here, the main frame and sub-frames alike.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)action
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  bool clicked = action.navigationType == WKNavigationTypeLinkActivated;
  if (clicked) _clickedURL = std_string(action.request.URL.absoluteString ?: @"");
  if (@available(macOS 11.3, *)) {
    // Downloads are WebKit's to decide, not the policy's; a frame inside the page may not start
    // one without the user's click.
    if (action.shouldPerformDownload)
      return decisionHandler(action.sourceFrame.isMainFrame || clicked ? WKNavigationActionPolicyDownload
                                                                       : WKNavigationActionPolicyCancel);
  }
  bool allow = may_navigate_to(action) && allowed(_policy, action);
  // A request for a new window (no target frame) is judged like any navigation but never opens one.
  decisionHandler(allow && action.targetFrame ? WKNavigationActionPolicyAllow
                                              : WKNavigationActionPolicyCancel);
}

// A download comes from the page the user sees or from the user's own click: a frame inside the
// page may not fill the downloads folder on its own. One click, one download.
- (bool)mayDownload:(WKNavigationResponse*)navigationResponse {
  if (navigationResponse.isForMainFrame) return true;
  std::string address = std_string(navigationResponse.response.URL.absoluteString ?: @"");
  if (_clickedURL.empty() || _clickedURL != address) return false;
  _clickedURL.clear();
  return true;
}

// What the view cannot show, or what the server marks as an attachment, is downloaded, as WebKit
// does on its own elsewhere; the navigation policy has judged the navigation already.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  NSHTTPURLResponse* http = [navigationResponse.response isKindOfClass:[NSHTTPURLResponse class]]
                                ? (NSHTTPURLResponse*)navigationResponse.response
                                : nil;
  NSString* disposition = [http valueForHTTPHeaderField:@"Content-Disposition"];  // any letter case
  bool attachment = [disposition.lowercaseString hasPrefix:@"attachment"];
  if (@available(macOS 11.3, *)) {
    if (attachment || !navigationResponse.canShowMIMEType)
      return decisionHandler([self mayDownload:navigationResponse] ? WKNavigationResponsePolicyDownload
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

// window.open() arrives here only; it is judged, and no second window is made.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)action
                    windowFeatures:(WKWindowFeatures*)features {
  (void)allowed(_policy, action);
  return nil;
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
  CocoaWindow(NSWindow* window, WSWebView* view, WSNavigation* navigation, std::function<void()> gone)
      : window_(window), view_(view), navigation_(navigation), gone_(std::move(gone)) {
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
    if (NSURL* address = url_from(uri)) [view_ loadRequest:[NSURLRequest requestWithURL:address]];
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
    NSMenu* shown = make_page_menu(menu, std::move(chosen), nullptr);
    WSWebView* view = view_;
    // Page coordinates count from the top left of the view.
    NSPoint point = NSMakePoint(at.x, view.isFlipped ? at.y : NSHeight(view.bounds) - at.y);
    // The menu tracks in a loop of its own: after the reply, not inside WebKit's callback.
    dispatch_async(dispatch_get_main_queue(), ^{
      [shown popUpMenuPositioningItem:nil atLocation:point inView:view];
    });
    return {};
  }

  // A macOS window has no menu bar of its own: the page's menu becomes the application's, and the
  // system fills the menus that play a role.
  Result<> set_menu_bar(const detail::MenuSnapshot& menu, detail::MenuChosen chosen) override {
    PageMenuRoles roles;
    NSApp.mainMenu = make_page_menu(menu, std::move(chosen), &roles);
    if (roles.windows) NSApp.windowsMenu = roles.windows;
    if (roles.help) NSApp.helpMenu = roles.help;
    return {};
  }

 private:
  NSWindow* window_;
  WSWebView* view_;
  WSNavigation* navigation_;
  WSWindowDelegate* delegate_ = nil;
  std::function<void()> gone_;
  bool closed_ = false;
};

WKWebViewConfiguration* web_configuration(App& app) {
  WKWebViewConfiguration* setup = [[WKWebViewConfiguration alloc] init];
  // The system's persistent store: the panel's cookies and storage survive a restart.
  setup.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
  // The intro starts its sound on its own.
  setup.mediaTypesRequiringUserActionForPlayback = WKAudiovisualMediaTypeNone;
  [setup setURLSchemeHandler:[[WSLocalScheme alloc] initWithAssets:&app.context().assets]
                forURLScheme:ns_string(kLocalScheme)];
  attach_page_bridge(app, setup.userContentController);
  return setup;
}

WSWebView* make_web_view(App& app, const WindowConfig& config) {
  WSWebView* view = [[WSWebView alloc] initWithFrame:NSMakeRect(0, 0, config.width, config.height)
                                       configuration:web_configuration(app)];
  view.label = ns_string(config.label);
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

}  // namespace

Result<std::unique_ptr<detail::NativeWindow>> make_window(App& app, const WindowConfig& config,
                                                          std::function<void()> gone) {
  NSURL* start = url_from(config.url);
  if (!start) return fail("the start address is not a URL: " + config.url);
  NSWindow* window = make_ns_window(config);
  if (!window) return fail("the system did not create the window");
  WSWebView* view = make_web_view(app, config);
  if (!view) return fail("the system did not create the web view");
  window.contentView = view;  // fills the content area and follows its size
  [window center];

  auto native = std::make_unique<CocoaWindow>(
      window, view, [[WSNavigation alloc] initWithPolicy:config.navigation_policy app:&app], std::move(gone));
  [window makeKeyAndOrderFront:nil];
  [window makeFirstResponder:view];
  [view loadRequest:[NSURLRequest requestWithURL:start]];
  return native;
}

}  // namespace webshell::cocoa
