#pragma once
// Names the document behind each script dialog (see dialog_askers.cpp).
#include <webkit/webkit-web-process-extension.h>

namespace webshell::gtk {

// Called once, as the extension starts in a new web process.
void name_dialog_askers();

}  // namespace webshell::gtk
