#pragma once
// What pages may invoke through the bridge: the set configured in config.json at build time.
#include <webshell/bridge.h>

namespace zodozu {

// Held by the window labelled exactly "main" and by pages of the local origin only.
webshell::PermissionSet page_permissions();

}  // namespace zodozu
