#include "webshell/bridge.h"

#include <fnmatch.h>
#include <url/url.h>

#include <algorithm>

namespace webshell {

namespace {

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns,
                             [&](const std::string& pattern) { return glob_matches(pattern, text); });
}

Result<> check_opener_scope(const OpenerScope& scope, const nlohmann::json& args) {
  const auto* url = args.is_object() && args.contains("url") ? &args["url"] : nullptr;
  if (!url || !url->is_string()) return fail("opener.open_url needs a \"url\" text");
  const auto& text = url->get_ref<const std::string&>();
  if (any_matches(scope.deny, text) || !any_matches(scope.allow, text))
    return fail("the URL " + in_quotes(text) + " is outside the opener scope");
  return {};
}

}  // namespace

std::vector<std::string> link_listener_origins(const BridgeConfig& config) {
  if (!config.links_to_opener || !config.permissions.operations.contains(kOpenUrlOperation)) return {};
  return config.permissions.origins;
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  return ::fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), 0) == 0;
}

std::string origin_of(std::string_view url_text) {
  auto parsed = url::parse(url_text);
  if (!parsed) return "null";
  std::string_view href = parsed->href();
  std::string_view scheme = parsed->scheme();
  std::string_view rest = href.substr(scheme.size() + 1);
  if (scheme.empty() || !rest.starts_with("//")) return "null";
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return "null";
  return std::string(scheme) + "://" + std::string(authority);
}

Result<> decide(const PermissionSet& permissions, std::string_view operation, std::string_view window_label,
                std::string_view origin, const nlohmann::json& args) {
  std::string refused = "operation " + in_quotes(operation) + " refused: ";
  if (!permissions.operations.contains(operation)) return fail(refused + "not in the permission set");
  if (!any_matches(permissions.windows, window_label))
    return fail(refused + "window " + in_quotes(window_label) + " holds no permission");
  if (std::ranges::find(permissions.origins, origin) == permissions.origins.end())
    return fail(refused + "origin " + in_quotes(origin) + " holds no permission");
  if (operation == kOpenUrlOperation)
    if (auto in_scope = check_opener_scope(permissions.opener_scope, args); !in_scope)
      return fail(refused + in_scope.error().message);
  return {};
}

}  // namespace webshell
