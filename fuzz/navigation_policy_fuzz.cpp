// Navigation targets come from pages. Whatever the page asks for, only what the user may open
// reaches the system opener, nothing that leaves for the browser also loads here, and a rewritten
// sign-in address keeps exactly one query pair.
#include <url/url.h>

#include <cstdlib>

#include "navigation_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto target = url::parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!target) return 0;
  // The first byte says how the navigation came.
  webshell::NavigationRequest request{*target, static_cast<webshell::Frame>(data[0] % 3), (data[0] & 4) != 0,
                                      (data[0] & 8) != 0};
  constexpr zodozu::NavigationSites sites{"https://api.zunivela.com.br", "zunivela.com.br",
                                          "https://accounts.google.com", "app://localhost"};
  auto decision = zodozu::decide_navigation(request, sites);
  if (!decision.open_in_browser) return 0;
  if (decision.allow) std::abort();  // what leaves for the browser never also loads here
  if (request.frame != webshell::Frame::kMain && !request.user_initiated) std::abort();
  auto opened = url::parse(*decision.open_in_browser);
  if (!opened) std::abort();
  auto scheme = opened->scheme();
  if (scheme != "https" && scheme != "http" && scheme != "mailto" && scheme != "tel") std::abort();
  if (decision.starts_sign_in &&
      opened->query() != std::optional<std::string_view>(zodozu::kReturnMarkerQuery))
    std::abort();
  return 0;
}
