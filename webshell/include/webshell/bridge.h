#pragma once
// The page bridge: pages call window.<global_name>.invoke(operation, args) and get a promise.
// Which calls go through is decided from what the shell itself knows of the calling frame (its
// window's label and its origin), never from anything the page sends.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "webshell/result.h"

namespace webshell {

// Glob patterns over the whole URL text that a page may ask the opener to open.
struct OpenerScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;  // wins over allow
};

struct PermissionSet {
  std::set<std::string, std::less<>> operations;  // "group.operation", lower case
  std::vector<std::string> windows;               // glob patterns over window labels
  std::vector<std::string> origins;               // exact origins, e.g. "app://localhost"
  OpenerScope opener_scope;
};

struct BridgeConfig {
  std::string global_name;  // empty: no bridge in pages
  PermissionSet permissions = {};
  // Pages that may use opener.open_url also get a click listener that hands new-window links
  // (target "_blank", or Control/Shift held) of web, mail and phone schemes to it.
  bool links_to_opener = false;
};

// The origins whose pages get the link-click listener: those that hold opener.open_url. Any other
// page keeps its links to itself, so the listener never swallows a click it cannot act on.
std::vector<std::string> link_listener_origins(const BridgeConfig& config);

inline constexpr std::string_view kOpenUrlOperation = "opener.open_url";

// Pure. Decides one invocation, in this order: the operation is in the set; the window label
// matches one of the window patterns; the origin is one of the origins; for opener.open_url,
// args["url"] is inside the opener scope. A refusal is an error of kind kRefused whose message
// says why.
Result<> decide(const PermissionSet& permissions, std::string_view operation, std::string_view window_label,
                std::string_view origin, const nlohmann::json& args);
// The part of decide() that needs no arguments: a caller refused here never has them parsed.
Result<> decide_caller(const PermissionSet& permissions, std::string_view operation,
                       std::string_view window_label, std::string_view origin);
// The part that reads them: the opener scope, for opener.open_url only.
Result<> decide_arguments(const PermissionSet& permissions, std::string_view operation,
                          const nlohmann::json& args);

// fnmatch without FNM_PATHNAME: '*' also crosses '/'.
bool glob_matches(std::string_view pattern, std::string_view text);

// "scheme://host[:port]" of an absolute hierarchical URL; "null" for anything else
// (about:blank, data:, blob:, text that does not parse).
std::string origin_of(std::string_view url_text);

// The origin a call is judged by, from what the backend reports of the calling frame: the origin
// of its URL, and "null" when the platform's own security origin for the frame says otherwise.
// So a frame that inherits its parent's origin (about:blank, srcdoc) or has none of its own
// (data:, blob:) never holds a permission, on any platform.
std::string caller_origin(std::string_view frame_url, const std::string* security_origin);

}  // namespace webshell
