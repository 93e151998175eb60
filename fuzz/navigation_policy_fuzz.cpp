// Navigation targets come from pages. Whatever the page asks for, only web addresses may reach
// the system opener, and a rewritten sign-in address keeps exactly one query pair.
#include <url/url.h>

#include <cstdlib>

#include "navigation_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto target = url::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!target) return 0;
  auto decision = zodozu::decide_navigation(*target, "https://accounts.google.com");
  if (!decision.open_in_browser) return 0;
  if (decision.allow) std::abort();  // what leaves for the browser never also loads here
  auto opened = url::parse(*decision.open_in_browser);
  if (!opened || (opened->scheme() != "https" && opened->scheme() != "http")) std::abort();
  if (opened->href().find(zodozu::kSignInPathMarker) != std::string::npos &&
      opened->href().find(zodozu::kReturnPathMarker) == std::string::npos &&
      opened->query() != std::optional<std::string_view>(zodozu::kReturnMarkerQuery))
    std::abort();
  return 0;
}
