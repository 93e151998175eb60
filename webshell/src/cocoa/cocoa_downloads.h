#pragma once
// Downloads on WKWebView: where they are saved, and what the window says when one ends. Main thread.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "../window_controller.h"

namespace webshell::cocoa {

// A delegate that saves downloads in the user's Downloads folder under a name of their own and
// tells `controller` (which outlives it) when each has finished or failed; nil where the system
// has no downloads API. Downloads hold their delegate weakly.
id make_download_delegate(detail::WindowController* controller);

}  // namespace webshell::cocoa
