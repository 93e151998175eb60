// The local scheme on WKWebView.
#include <optional>

#include "../local_scheme.h"
#include "cocoa_platform.h"
#include "cocoa_scheme.h"

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;

// Serves the built-in pages on the local origin. A scheme handler of our own is not local to
// WebKit, so the gate that WebKit keeps elsewhere is kept here.
@interface WSLocalScheme : NSObject <WKURLSchemeHandler>
- (instancetype)initWithAssets:(const webshell::Assets*)assets;
@end

@implementation WSLocalScheme {
  const webshell::Assets* _assets;
}

- (instancetype)initWithAssets:(const webshell::Assets*)assets {
  if ((self = [super init])) _assets = assets;
  return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  NSURLRequest* request = task.request;
  NSString* origin = [request valueForHTTPHeaderField:@"Origin"];
  if (!webshell::detail::requested_by_local_page(
          std_string(request.mainDocumentURL.absoluteString),
          origin ? std::optional<std::string>(std_string(origin)) : std::nullopt))
    return [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                      code:NSURLErrorNoPermissionsToReadFile
                                                  userInfo:nil]];
  auto answer = webshell::detail::local_response(*_assets, std_string(request.URL.absoluteString));
  const auto& body = answer.body;
  NSDictionary<NSString*, NSString*>* headers = @{
    @"Content-Type" : ns_string(body.mime_type),
    @"Content-Length" : [NSString stringWithFormat:@"%zu", body.bytes.size()],
  };
  [task didReceiveResponse:[[NSHTTPURLResponse alloc] initWithURL:request.URL
                                                       statusCode:answer.status
                                                      HTTPVersion:@"HTTP/1.1"
                                                     headerFields:headers]];
  [task didReceiveData:[NSData dataWithBytes:body.bytes.data() length:body.bytes.size()]];
  [task didFinish];
}

// Every task is finished as soon as it starts: nothing to stop.
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
}

@end

namespace webshell::cocoa {

void register_local_scheme(WKWebViewConfiguration* setup, const Assets& assets) {
  [setup setURLSchemeHandler:[[WSLocalScheme alloc] initWithAssets:&assets]
                forURLScheme:ns_string(kLocalScheme)];
}

}  // namespace webshell::cocoa
