#include "load_errors.h"

#include <url/url.h>

namespace webshell::detail {

LoadErrorKind load_error_kind(LoadFailure failure, Connectivity connectivity) {
  if (connectivity == Connectivity::kPortal) return LoadErrorKind::kCaptivePortal;
  switch (failure) {
    case LoadFailure::kCertificate:
      return LoadErrorKind::kCertificate;
    case LoadFailure::kServer:
      return LoadErrorKind::kServerError;
    case LoadFailure::kNoConnection:
      break;
  }
  return LoadErrorKind::kOffline;
}

std::optional<std::string> portal_probe_address(std::string_view failed) {
  auto parsed = url::parse(failed);
  if (!parsed || (parsed->scheme() != "https" && parsed->scheme() != "http") || parsed->hostname().empty())
    return std::nullopt;
  return "http://" + std::string(parsed->hostname()) + "/";
}

std::string with_value(std::string_view text, std::string_view value) {
  auto at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at)) + std::string(value) + std::string(text.substr(at + 2));
}

}  // namespace webshell::detail
