#pragma once
// The local scheme and downloads on WKWebView. Main thread.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "webshell/assets.h"

namespace webshell::cocoa {

// Serves the built-in pages of `assets` on the local origin of web views
// made with `setup`, to local pages only.
void register_local_scheme(WKWebViewConfiguration* setup, const Assets& assets);
// A delegate that saves downloads in the user's Downloads folder under a name of their own; nil
// where the system has no downloads API. Downloads hold their delegate weakly.
id make_download_delegate();

}  // namespace webshell::cocoa
