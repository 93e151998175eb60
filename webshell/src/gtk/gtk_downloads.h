#pragma once
// Downloads on WebKitGTK: where they are saved, which are let through, and what the window says
// when one ends. Main thread.
#include <webkit/webkit.h>

#include <string>

namespace webshell::gtk {

// Downloads of `session` that the window which started them vouches for go to the user's
// downloads folder, and the window says when each has finished or failed; others are cancelled.
void handle_downloads(WebKitNetworkSession* session);

// Whether WebKit would save this response rather than show it: an attachment, or what the view
// cannot show.
bool becomes_download(WebKitResponsePolicyDecision* decision);

// The origin of the document that asked for `download`: a blob's own, else its referrer's.
std::string requesting_origin(WebKitDownload* download);

}  // namespace webshell::gtk
