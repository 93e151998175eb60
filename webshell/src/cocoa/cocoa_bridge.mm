// The page bridge's transport on Cocoa. Pages call window.<global_name>.invoke(operation, args); the
// call reaches a script message handler with reply, and the shared bridge host decides it from what
// WebKit itself reports: the calling frame's URL and security origin, and the web view it came from.
#include <string>

#include "../bridge_host.h"
#include "../message_bridge_script.h"
#include "cocoa_bridge.h"
#include "cocoa_platform.h"

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

@interface WSBridgeHandler : NSObject <WKScriptMessageHandlerWithReply>
- (instancetype)initWithApp:(webshell::App*)app;
@end

@implementation WSBridgeHandler {
  webshell::App* _app;
}

- (instancetype)initWithApp:(webshell::App*)app {
  if ((self = [super init])) _app = app;
  return self;
}

// The label comes from the web view, the frame's URL and origin from WebKit; the page's own words
// count for nothing.
- (void)userContentController:(WKUserContentController*)controller
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:(void (^)(id reply, NSString* errorMessage))reply {
  NSDictionary* body = [message.body isKindOfClass:[NSDictionary class]] ? message.body : nil;
  id operation = body[@"operation"];
  id args = body[@"args"];
  auto* host = webshell::detail::bridge_of(*_app);
  if (!host || ![operation isKindOfClass:[NSString class]] || ![args isKindOfClass:[NSString class]])
    return reply(nil, @"malformed bridge message");
  WKWebView* view = message.webView;
  WKFrameInfo* frame = message.frameInfo;
  webshell::detail::Caller caller{
      [view isKindOfClass:[WSWebView class]] ? std_string(((WSWebView*)view).label) : "",
      std_string(frame.request.URL.absoluteString),
      webshell::detail::origin_from_parts(std_string(frame.securityOrigin.protocol),
                                          std_string(frame.securityOrigin.host),
                                          static_cast<int>(frame.securityOrigin.port)),
      frame.mainFrame == YES};
  host->invoke(caller, std_string(operation), std_string(args),
               [reply](webshell::Result<webshell::detail::Json> result) {
                 if (!result) return reply(nil, ns_string(result.error().message));
                 reply(ns_string(webshell::detail::BridgeHost::reply_text(*result)), nil);
               });
}

@end

namespace webshell::cocoa {

// The message handler's name in window.webkit.messageHandlers.
constexpr std::string_view kChannel = "webshell";

void attach_page_bridge(App& app, WKUserContentController* content) {
  const BridgeConfig& config = app.context().bridge;
  if (config.global_name.empty()) return;
  WKContentWorld* world = [WKContentWorld pageWorld];
  // Every frame gets the bridge; which calls go through is decided per call.
  [content addUserScript:[[WKUserScript alloc]
                               initWithSource:ns_string(detail::message_bridge_script(kChannel, config))
                                injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                             forMainFrameOnly:NO
                               inContentWorld:world]];
  [content addScriptMessageHandlerWithReply:[[WSBridgeHandler alloc] initWithApp:&app]
                               contentWorld:world
                                       name:ns_string(kChannel)];
}

}  // namespace webshell::cocoa
