#pragma once
// The page side of a bridge carried by WebKit's script messages with reply
// (window.webkit.messageHandlers), as the Cocoa backend's transport uses them. The GTK backend
// installs its bridge from a web-process extension instead.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "link_listener_script.h"
#include "webshell/bridge.h"

namespace webshell::detail {

// A frozen object with invoke(), and the listener that hands new-window links to the opener.
// Built-ins are captured before any page script runs, so a page that replaces them only fools
// itself. A refusal rejects with its message, as on the other platforms.
inline constexpr std::string_view kMessageBridgeInstaller = R"js(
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

// The script every frame runs at document start: the installer called with the message
// handler's name `channel` and the application's settings.
inline std::string message_bridge_script(std::string_view channel, const BridgeConfig& config) {
  using nlohmann::json;
  return with_link_listener(kMessageBridgeInstaller) + "(" + json(std::string(channel)).dump() + ", " +
         json(config.global_name).dump() + ", " + json(link_listener_origins(config)).dump() + ");";
}

// "scheme://host[:port]" of a security origin as WebKit reports it in parts; "null" for an
// opaque one (no scheme or no host).
inline std::string origin_from_parts(std::string_view scheme, std::string_view host, int port) {
  if (scheme.empty() || host.empty()) return "null";
  std::string text = std::string(scheme) + "://" + std::string(host);
  if (port != 0) text += ":" + std::to_string(port);
  return text;
}

}  // namespace webshell::detail
