#pragma once
// The page bridge's transport on Cocoa: WebKit's script messages with reply, to the shared bridge host.
#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include "webshell/app.h"

namespace webshell::cocoa {

// Gives the pages of web views made with `content` the bridge, whose
// calls reach the application's bridge host. Before the web view exists; main thread.
void attach_page_bridge(App& app, WKUserContentController* content);

}  // namespace webshell::cocoa
