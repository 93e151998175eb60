#pragma once
// Page script shared by every backend's bridge installer: the listener that hands new-window links
// (target "_blank", or Control/Shift held) of web, mail and phone schemes to the opener.
#include <string>
#include <string_view>

namespace webshell {

inline constexpr std::string_view kLinkListenerMark = "/* link listener */";

// Statements that expect `invoke` and `Address` (the URL constructor, captured before any page
// script runs) in scope.
inline constexpr std::string_view kLinkListenerScript = R"js(
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => String(node.nodeName).toUpperCase() === "A");
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let address;
    try {
      address = new Address(link.href);
    } catch {
      return;
    }
    if (!["http:", "https:", "mailto:", "tel:"].includes(address.protocol)) return;
    event.preventDefault();
    invoke("opener.open_url", {url: address.href}).catch(() => {});
  }, false);
)js";

// The installer's text with the listener in place of its mark.
inline std::string with_link_listener(std::string_view installer) {
  std::string text(installer);
  if (auto at = text.find(kLinkListenerMark); at != std::string::npos)
    text.replace(at, kLinkListenerMark.size(), kLinkListenerScript);
  return text;
}

}  // namespace webshell
