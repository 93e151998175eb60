#pragma once
// Why the top-level page could not be shown, told apart from what the platform says of the failure
// and of the network, and what the window does about each kind: only a page that failed for want of
// a network is tried again by itself; the others say what happened and wait for the user. Pure.
#include <optional>
#include <string>
#include <string_view>

namespace webshell::detail {

// What the engine reports of a failed load of the top-level page.
enum class LoadFailure {
  kNoConnection,  // no answer at all: no network, a name that does not resolve, a refused or lost connection
  kCertificate,   // the server's certificate is not valid for the address
  kServer,        // the server answered, with an error (a status of 500 or more) or something unreadable
};

// What the system says of the network as the load failed (GNetworkMonitor's connectivity).
enum class Connectivity {
  kUnknown,  // the system does not say (macOS: the path monitor names no captive portal)
  kNone,     // no network, or one that reaches only this machine
  kLimited,  // a network without a route to the internet
  kPortal,   // a network that wants a sign-in (a captive portal) before it lets traffic through
  kFull,
};

enum class LoadErrorKind {
  kOffline,        // tried again, at growing intervals and when the network comes back
  kCertificate,    // never shown past: its own notice, tried again only on the user's click
  kCaptivePortal,  // a notice that opens the network's sign-in page in the browser
  kServerError,    // a notice, tried again only on the user's click
};

// A portal takes every connection over, so anything that failed behind one is the portal's doing
// (a certificate that does not match, a connection it dropped), not the service's.
LoadErrorKind load_error_kind(LoadFailure failure, Connectivity connectivity);

// Whether the window tries the page again by itself.
inline bool retried_by_itself(LoadErrorKind kind) { return kind == LoadErrorKind::kOffline; }

// An HTTP status of the top-level page's response that the window reports as a server error.
inline bool is_server_error(int status) { return status >= 500 && status <= 599; }

// Where the browser is sent to sign in to a captive portal: the plain-HTTP form of the address that
// failed, which any portal answers with its sign-in page (an HTTPS address cannot be intercepted
// without a certificate error). Nothing for an address that is not a web one.
std::optional<std::string> portal_probe_address(std::string_view failed);

// `text` with its first "{}" replaced by `value` (a file's name, a status code).
std::string with_value(std::string_view text, std::string_view value);

}  // namespace webshell::detail
