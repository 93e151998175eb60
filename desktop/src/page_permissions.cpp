#include "page_permissions.h"

#include <webshell/assets.h>

#include "page_permissions_config.h"

namespace zodozu {

namespace {

template <std::size_t N>
std::vector<std::string> texts(const std::array<std::string_view, N>& values) {
  return {values.begin(), values.end()};
}

}  // namespace

webshell::PermissionSet page_permissions() {
  webshell::PermissionSet permissions;
  permissions.windows = texts(config::kPermittedWindows);
  permissions.opener_scope = {.allow = texts(config::kOpenerAllow), .deny = texts(config::kOpenerDeny)};
  for (const auto& operation : config::kPermittedOperations) permissions.operations.emplace(operation.name);
  for (auto origin : config::kPermittedOrigins)
    permissions.origins.emplace_back(origin == "local" ? webshell::kLocalOrigin : origin);
  return permissions;
}

}  // namespace zodozu
