#pragma once
// The local scheme on WKWebView. Main thread.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "webshell/assets.h"

namespace webshell::cocoa {

// Serves the built-in pages of `assets` on the local origin of web views
// made with `setup`, to local pages only.
void register_local_scheme(WKWebViewConfiguration* setup, const Assets& assets);

}  // namespace webshell::cocoa
