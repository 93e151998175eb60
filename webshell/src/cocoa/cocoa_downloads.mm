// Downloads on WKWebView.
#include "cocoa_downloads.h"

#include <string>

#include "../download_place.h"
#include "cocoa_platform.h"

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

// Saves downloads in the user's Downloads folder under a name of their own, never over a file, and
// says how each ended.
API_AVAILABLE(macos(11.3))
@interface WSDownloads : NSObject <WKDownloadDelegate>
- (instancetype)initWithController:(webshell::detail::WindowController*)controller;
@end

@implementation WSDownloads {
  webshell::detail::WindowController* _controller;  // owned by the window, which outlives this delegate
  NSMapTable<WKDownload*, NSString*>* _paths;       // where each download under way is saved
}

- (instancetype)initWithController:(webshell::detail::WindowController*)controller {
  if ((self = [super init])) {
    _controller = controller;
    _paths = [NSMapTable weakToStrongObjectsMapTable];
  }
  return self;
}

- (void)download:(WKDownload*)download
    decideDestinationUsingResponse:(NSURLResponse*)response
                 suggestedFilename:(NSString*)suggestedFilename
                 completionHandler:(void (^)(NSURL* destination))completionHandler {
  NSString* folder =
      NSSearchPathForDirectoriesInDomains(NSDownloadsDirectory, NSUserDomainMask, YES).firstObject;
  auto path = webshell::detail::download_destination(std_string(folder), std_string(suggestedFilename));
  if (!path) {
    _controller->download_failed(std_string(suggestedFilename));
    return completionHandler(nil);  // nil cancels it
  }
  [_paths setObject:ns_string(*path) forKey:download];
  completionHandler([NSURL fileURLWithPath:ns_string(*path)]);
}

- (void)downloadDidFinish:(WKDownload*)download {
  NSString* path = [_paths objectForKey:download];
  [_paths removeObjectForKey:download];
  if (path) _controller->download_finished(std_string(path));
}

- (void)download:(WKDownload*)download didFailWithError:(NSError*)error resumeData:(NSData*)resumeData {
  NSString* path = [_paths objectForKey:download];
  [_paths removeObjectForKey:download];
  _controller->download_failed(path ? std_string(path.lastPathComponent)
                                    : std_string(download.originalRequest.URL.lastPathComponent));
}

@end

namespace webshell::cocoa {

id make_download_delegate(detail::WindowController* controller) {
  if (@available(macOS 11.3, *)) return [[WSDownloads alloc] initWithController:controller];
  return nil;
}

}  // namespace webshell::cocoa
