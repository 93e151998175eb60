#include "permission_table.h"

#include <array>

namespace webshell::detail {

namespace {

// Staff keep the panel open for hours and rely on it to say when something arrives: its
// notifications are granted, and it may keep the screen awake and show a board full screen. Nothing
// else a panel needs; a refusal comes at once, with no question for the user.
constexpr std::array kRows{
    PermissionRow{PagePermission::kNotifications, "notifications", true, false},
    PermissionRow{PagePermission::kGeolocation, "geolocation", false, false},
    PermissionRow{PagePermission::kCamera, "camera", false, false},
    PermissionRow{PagePermission::kMicrophone, "microphone", false, false},
    PermissionRow{PagePermission::kScreenCapture, "display-capture", false, false},
    PermissionRow{PagePermission::kClipboardRead, "clipboard-read", false, true},
    PermissionRow{PagePermission::kPointerLock, "", false, true},
    PermissionRow{PagePermission::kFullscreen, "", true, false},
    PermissionRow{PagePermission::kStorageAccess, "storage-access", false, true},
    PermissionRow{PagePermission::kDeviceInfo, "", false, false},
    PermissionRow{PagePermission::kMediaKeys, "", false, false},
    PermissionRow{PagePermission::kScreenWakeLock, "screen-wake-lock", true, false},
    PermissionRow{PagePermission::kMediaPlugins, "", false, false},
    PermissionRow{PagePermission::kOther, "", false, true},
};

}  // namespace

std::span<const PermissionRow> permission_table() { return kRows; }

const PermissionRow& permission_row(PagePermission kind) { return kRows[static_cast<std::size_t>(kind)]; }

PagePermission permission_of_query(std::string_view name) {
  if (name.empty()) return PagePermission::kOther;
  for (const auto& row : kRows)
    if (row.query_name == name) return row.kind;
  return PagePermission::kOther;
}

PermissionAnswer permission_answer(PagePermission kind, bool top_holds_grants, Frame frame) {
  const auto& row = permission_row(kind);
  if (!row.granted_to_page || !top_holds_grants || frame == Frame::kSub) return PermissionAnswer::kDeny;
  if (row.frame_asks_alone && frame != Frame::kMain) return PermissionAnswer::kDeny;
  return PermissionAnswer::kGrant;
}

PermissionState permission_state(PagePermission kind, bool top_holds_grants) {
  const auto& row = permission_row(kind);
  return row.granted_to_page && top_holds_grants && !row.frame_asks_alone ? PermissionState::kGranted
                                                                          : PermissionState::kDenied;
}

}  // namespace webshell::detail
