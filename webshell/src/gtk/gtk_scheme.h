#pragma once
// The local scheme and downloads on WebKitGTK. Main thread.
#include <webkit/webkit.h>

#include <string>

#include "webshell/assets.h"

namespace webshell::gtk {

// Serves the built-in pages on the local origin of `context`, which WebKit keeps from remote pages.
void register_local_scheme(WebKitWebContext* context, const Assets& assets);

// Downloads of `session` that the window which started them vouches for go to the user's
// downloads folder; others are cancelled.
void handle_downloads(WebKitNetworkSession* session);

// Whether WebKit would save this response rather than show it: an attachment, or what the view
// cannot show.
bool becomes_download(WebKitResponsePolicyDecision* decision);

// The origin of the document that asked for `download`: a blob's own, else its referrer's.
std::string requesting_origin(WebKitDownload* download);

}  // namespace webshell::gtk
