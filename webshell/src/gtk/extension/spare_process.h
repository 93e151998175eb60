#pragma once
// A web process WebKit starts in advance and never uses ends itself (see spare_process.cpp).
#include <webkit/webkit-web-process-extension.h>

namespace webshell::gtk {

// Called once, as the extension starts in a new web process.
void end_when_unused(WebKitWebProcessExtension* extension);

}  // namespace webshell::gtk
