#include "local_scheme.h"

#include <url/url.h>

namespace webshell::detail {

namespace {

bool is_local(std::string_view scheme, std::string_view host) {
  return scheme == kLocalScheme && host == "localhost";
}

}  // namespace

LocalResponse local_response(const Assets& assets, std::string_view url) {
  auto parsed = url::parse(url);
  if (parsed && parsed->hostname() == "localhost")
    if (auto body = assets.load(parsed->pathname())) return {200, std::move(*body)};
  return {404, {"text/plain", "Not Found"}};
}

bool on_local_origin(std::string_view url) {
  auto parsed = url::parse(url);
  return parsed && is_local(parsed->scheme(), parsed->hostname());
}

bool requested_by_local_page(std::string_view main_document, std::optional<std::string_view> origin_header) {
  return on_local_origin(main_document) && (!origin_header || *origin_header == kLocalOrigin);
}

bool may_navigate_to(std::string_view target, std::string_view source_scheme, std::string_view source_host) {
  if (!on_local_origin(target) || source_scheme.empty()) return true;
  return is_local(source_scheme, source_host);
}

}  // namespace webshell::detail
