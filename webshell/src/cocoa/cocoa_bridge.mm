// The page bridge on Cocoa. Pages call window.<global_name>.invoke(operation, args); the call
// reaches a script message handler with reply, and the shared bridge host decides it from what
// WebKit itself reports: the calling frame's security origin and the web view it came from.
#include <nlohmann/json.hpp>
#include <string>

#include "../link_listener_script.h"
#include "cocoa_platform.h"

namespace webshell::cocoa {

namespace {

using detail::Json;

// The message handler's name in window.webkit.messageHandlers.
constexpr std::string_view kChannel = "webshell";

// The page side: a frozen object with invoke(), and the listener that hands new-window links to
// the opener. Built-ins are captured before any page script runs, so a page that replaces them
// only fools itself. A refusal rejects with its message, as on the other platforms.
constexpr std::string_view kInstaller = R"js(
(function (channelName, name, linkOrigins) {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[channelName];
  if (!channel) return;
  const post = channel.postMessage.bind(channel), then = Promise.prototype.then;
  const stringify = JSON.stringify, parse = JSON.parse, Reply = Promise, Address = URL;
  const invoke = (operation, args) => {
    const text = stringify(args === undefined ? {} : args);
    const sent = post({operation: String(operation), args: text === undefined ? "null" : text});
    return then.call(sent, (reply) => parse(reply),
                     (error) => Reply.reject(error && error.message !== undefined ? error.message : error));
  };
  Object.defineProperty(window, name, {value: Object.freeze({invoke}), enumerable: false});
  if (!linkOrigins.includes(location.origin)) return;
  /* link listener */
})
)js";

// "scheme://host[:port]"; "null" for an opaque origin (about:blank, data:).
std::string origin_text(WKSecurityOrigin* origin) {
  std::string scheme = std_string(origin.protocol), host = std_string(origin.host);
  if (scheme.empty() || host.empty()) return "null";
  std::string text = scheme + "://" + host;
  if (origin.port != 0) text += ":" + std::to_string(origin.port);
  return text;
}

}  // namespace

}  // namespace webshell::cocoa

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

@interface WSBridgeHandler : NSObject <WKScriptMessageHandlerWithReply>
- (instancetype)initWithHost:(webshell::detail::BridgeHost*)host;
- (void)forget;
@end

@implementation WSBridgeHandler {
  webshell::detail::BridgeHost* _host;
}

- (instancetype)initWithHost:(webshell::detail::BridgeHost*)host {
  if ((self = [super init])) _host = host;
  return self;
}

// The label comes from the web view and the origin from the frame, as WebKit reports them; the
// page's own words count for nothing.
- (void)userContentController:(WKUserContentController*)controller
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:(void (^)(id reply, NSString* errorMessage))reply {
  NSDictionary* body = [message.body isKindOfClass:[NSDictionary class]] ? message.body : nil;
  id operation = body[@"operation"];
  id args = body[@"args"];
  if (!_host || ![operation isKindOfClass:[NSString class]] || ![args isKindOfClass:[NSString class]])
    return reply(nil, @"malformed bridge message");
  WKWebView* view = message.webView;
  std::string label = [view isKindOfClass:[WSWebView class]] ? std_string(((WSWebView*)view).label) : "";
  std::string origin = webshell::cocoa::origin_text(message.frameInfo.securityOrigin);
  auto result = _host->invoke(label, origin, std_string(operation), std_string(args));
  if (!result) return reply(nil, ns_string(result.error().message));
  reply(ns_string(webshell::detail::BridgeHost::reply_text(*result)), nil);
}

- (void)forget {
  _host = nullptr;
}

@end

namespace webshell::cocoa {

PageBridge::PageBridge(App& app)
    : app_(app), host_(app, [app = &app](const std::string& label, const std::string& script) {
        if (WSWebView* view = parts_of(*app, label).view)
          [view evaluateJavaScript:ns_string(script) completionHandler:nil];
      }) {
  handler_ = [[WSBridgeHandler alloc] initWithHost:&host_];
  add_general_operations(host_);
  add_menu_operations(host_);
  add_window_operations(host_);
}

// Web views may outlive the bridge by a turn of the loop; their handler then answers nothing.
PageBridge::~PageBridge() { [handler_ forget]; }

void PageBridge::attach(WKUserContentController* content) {
  const BridgeConfig& config = app_.context().bridge;
  WKContentWorld* world = [WKContentWorld pageWorld];
  // Every frame gets the bridge; which calls go through is decided per call.
  std::string source = with_link_listener(kInstaller) + "(" + Json(std::string(kChannel)).dump() + ", " +
                       Json(config.global_name).dump() + ", " + Json(link_listener_origins(config)).dump() +
                       ");";
  [content addUserScript:[[WKUserScript alloc] initWithSource:ns_string(source)
                                                injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                             forMainFrameOnly:NO
                                               inContentWorld:world]];
  [content addScriptMessageHandlerWithReply:handler_ contentWorld:world name:ns_string(kChannel)];
}

}  // namespace webshell::cocoa
