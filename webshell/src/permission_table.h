#pragma once
// What the window answers when a page asks for one of the engine's powerful features, and what
// navigator.permissions.query() reports of it: one table for both platforms, decided without asking
// the user, so that a query never says "prompt" for a question nobody will be shown. A grant is
// only ever for the top-level page on the addresses the window gives its grants to (the service's
// site), never for a frame: a kind that a frame of another site could ask for on its own is only
// granted where the platform names the asking frame as the top-level page. Pure.
#include <optional>
#include <span>
#include <string_view>

#include "webshell/window.h"

namespace webshell::detail {

enum class PagePermission {
  kNotifications,  // Notification.requestPermission(), new Notification()
  kGeolocation,
  kCamera,
  kMicrophone,
  kScreenCapture,   // getDisplayMedia()
  kClipboardRead,   // navigator.clipboard.read() of what another program copied
  kPointerLock,     // element.requestPointerLock()
  kFullscreen,      // element.requestFullscreen()
  kStorageAccess,   // document.requestStorageAccess() from a frame of another site
  kDeviceInfo,      // the names of cameras and microphones (enumerateDevices())
  kMediaKeys,       // encrypted media (requestMediaKeySystemAccess())
  kScreenWakeLock,  // navigator.wakeLock.request("screen")
  kMediaPlugins,    // installing missing media codecs
  kOther,           // anything the engine adds later, and unknown query names
};

enum class PermissionAnswer { kGrant, kDeny };

struct PermissionRow {
  PagePermission kind;
  std::string_view query_name;  // its name for navigator.permissions.query(); empty: none
  bool granted_to_page;         // to the top-level page on the addresses that hold the grants
  // Whether a frame of another site may ask without the top-level page's leave (the engine's
  // permissions policy keeps the others to the top-level page's own origin, or to frames it names).
  bool frame_asks_alone;
};

// Every kind, in the order of PagePermission.
std::span<const PermissionRow> permission_table();

const PermissionRow& permission_row(PagePermission kind);

// The kind a query name stands for; kOther for a name the table does not know.
PagePermission permission_of_query(std::string_view name);

// The answer to a request of `kind` while the top-level page is one that holds the window's grants
// (`top_holds_grants`) or not, from `frame` as the platform names it (kUnknown where it cannot).
PermissionAnswer permission_answer(PagePermission kind, bool top_holds_grants, Frame frame);

// What navigator.permissions.query() reports: "granted" or "denied", never "prompt".
enum class PermissionState { kGranted, kDenied };
PermissionState permission_state(PagePermission kind, bool top_holds_grants);

}  // namespace webshell::detail
