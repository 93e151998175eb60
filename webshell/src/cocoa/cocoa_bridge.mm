// The page bridge on Cocoa. Pages call window.<global_name>.invoke(operation, args); the call
// reaches a script message handler with reply, and is decided by the permission set from what
// WebKit itself reports: the calling frame's security origin and the web view it came from.
#include "cocoa_platform.h"

#ifdef WEBSHELL_COCOA_BRIDGE

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "../link_listener_script.h"
#include "webshell/deep_link_intake.h"
#include "webshell/opener.h"

namespace webshell::cocoa {

namespace {

using Json = nlohmann::json;

// The message handler's name in window.webkit.messageHandlers.
constexpr std::string_view kChannel = "webshell";
// The version of this window-shell layer, as pages see it.
constexpr std::string_view kShellVersion = "0.1.0";

// The page side: a frozen object with invoke(), and the listener that hands new-window links to
// the opener. Built-ins are captured before any page script runs, so a page that replaces them
// only fools itself. A refusal rejects with its message, as on the other platforms.
constexpr std::string_view kInstaller = R"js(
(function (channelName, name, linksToOpener) {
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
  if (!linksToOpener) return;
  /* link listener */
})
)js";

using Operation = Result<Json> (*)(App& app, const Json& args);
using OperationTable = std::map<std::string, Operation, std::less<>>;

Result<std::string> text_arg(const Json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    return fail(std::string("needs a \"") + key + "\" text");
  return args[key].get<std::string>();
}

Result<Json> open_url(App& app, const Json& args) {
  auto url = text_arg(args, "url");
  if (!url) return std::unexpected(url.error());
  auto* opener = app.facility<Opener>();
  if (!opener) return fail("this application has no opener");
  if (auto opened = opener->open(*url); !opened) return std::unexpected(opened.error());
  return Json();
}

Result<Json> reveal_item_in_dir(App&, const Json& args) {
  auto path = text_arg(args, "path");
  if (!path) return std::unexpected(path.error());
  NSString* file = ns_string(*path);
  if (!file.absolutePath) return fail("the path must be absolute");
  if (![[NSFileManager defaultManager] fileExistsAtPath:file]) return fail("no such file: " + *path);
  [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:@[ [NSURL fileURLWithPath:file] ]];
  return Json();
}

Result<Json> latest_deep_link(App& app, const Json&) {
  auto* intake = app.facility<DeepLinkIntake>();
  auto urls = intake ? Json::parse(intake->latest(), nullptr, false) : Json::array();
  return urls.is_array() && !urls.empty() ? urls : Json();
}

OperationTable operations() {
  return {
      {"app.name", [](App& app, const Json&) -> Result<Json> { return app.context().identity.name; }},
      {"app.version", [](App& app, const Json&) -> Result<Json> { return app.context().identity.version; }},
      {"app.identifier",
       [](App& app, const Json&) -> Result<Json> { return app.context().identity.identifier; }},
      {"app.bundle_type",
       [](App&, const Json&) -> Result<Json> {
         return [NSBundle.mainBundle.bundlePath hasSuffix:@".app"] ? Json("app") : Json();
       }},
      {"app.shell_version", [](App&, const Json&) -> Result<Json> { return std::string(kShellVersion); }},
      {"app.supports_multiple_windows", [](App&, const Json&) -> Result<Json> { return true; }},
      {"deeplink.get_current", latest_deep_link},
      {std::string(kOpenUrlOperation), open_url},
      {"opener.reveal_item_in_dir", reveal_item_in_dir},
  };
}

// "scheme://host[:port]"; "null" for an opaque origin (about:blank, data:).
std::string origin_text(WKSecurityOrigin* origin) {
  std::string scheme = std_string(origin.protocol), host = std_string(origin.host);
  if (scheme.empty() || host.empty()) return "null";
  std::string text = scheme + "://" + host;
  if (origin.port != 0) text += ":" + std::to_string(origin.port);
  return text;
}

// Decides the call by the permission set, then carries it out.
Result<Json> invoke(App& app, const OperationTable& table, const std::string& operation,
                    const std::string& args_text, const std::string& label, const std::string& origin) {
  auto args = Json::parse(args_text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return fail("the arguments are not JSON");
  if (auto allowed = decide(app.context().bridge.permissions, operation, label, origin, args); !allowed)
    return std::unexpected(allowed.error());
  auto found = table.find(operation);
  if (found == table.end()) return fail(operation + ": unsupported on this platform");
  return found->second(app, args);
}

}  // namespace

}  // namespace webshell::cocoa

using webshell::cocoa::Json;
using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

@interface WSBridgeHandler : NSObject <WKScriptMessageHandlerWithReply>
- (instancetype)initWithApp:(webshell::App*)app;
@end

@implementation WSBridgeHandler {
  webshell::App* _app;
  webshell::cocoa::OperationTable _operations;
}

- (instancetype)initWithApp:(webshell::App*)app {
  if ((self = [super init])) {
    _app = app;
    _operations = webshell::cocoa::operations();
  }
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
  if (![operation isKindOfClass:[NSString class]] || ![args isKindOfClass:[NSString class]])
    return reply(nil, @"malformed bridge message");
  WKWebView* view = message.webView;
  std::string label = [view isKindOfClass:[WSWebView class]] ? std_string(((WSWebView*)view).label) : "";
  std::string origin = webshell::cocoa::origin_text(message.frameInfo.securityOrigin);
  std::string name = std_string(operation);
  webshell::Result<Json> result = webshell::fail("the call failed");
  try {
    result = webshell::cocoa::invoke(*_app, _operations, name, std_string(args), label, origin);
  } catch (const std::exception& error) {  // never across WebKit's callback
    result = webshell::fail(name + ": " + error.what());
  }
  if (!result) return reply(nil, ns_string(result.error().message));
  reply(ns_string(result->dump(-1, ' ', false, Json::error_handler_t::replace)), nil);
}

@end

namespace webshell::cocoa {

void attach_bridge(App& app, WKUserContentController* content) {
  const BridgeConfig& config = app.context().bridge;
  if (config.global_name.empty()) return;
  WKContentWorld* world = [WKContentWorld pageWorld];
  // Every frame gets the bridge; which calls go through is decided per call.
  std::string source = webshell::with_link_listener(kInstaller) + "(" + Json(std::string(kChannel)).dump() +
                       ", " + Json(config.global_name).dump() + ", " +
                       (config.links_to_opener ? "true" : "false") + ");";
  [content addUserScript:[[WKUserScript alloc] initWithSource:ns_string(source)
                                                injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                             forMainFrameOnly:NO
                                               inContentWorld:world]];
  [content addScriptMessageHandlerWithReply:[[WSBridgeHandler alloc] initWithApp:&app]
                               contentWorld:world
                                       name:ns_string(kChannel)];
}

}  // namespace webshell::cocoa

#endif  // WEBSHELL_COCOA_BRIDGE
