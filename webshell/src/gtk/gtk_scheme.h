#pragma once
// The local scheme on WebKitGTK. Main thread.
#include <webkit/webkit.h>

#include "webshell/assets.h"

namespace webshell::gtk {

// Serves the built-in pages on the local origin of `context`, which WebKit keeps from remote pages.
void register_local_scheme(WebKitWebContext* context, const Assets& assets);

}  // namespace webshell::gtk
