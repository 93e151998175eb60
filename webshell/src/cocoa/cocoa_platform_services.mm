// What the Cocoa platform offers the portable code: screens, the cursor, decoding images, the
// standard folders, the Finder and the browser, timers and the network's return.
#import <Network/Network.h>

#include <memory>

#include "../bridge_host.h"
#include "../url_text.h"
#include "cocoa_platform.h"
#include "cocoa_window_state.h"

namespace webshell::cocoa {

namespace {

std::string user_folder(NSSearchPathDirectory which) {
  NSArray<NSString*>* found = NSSearchPathForDirectoriesInDomains(which, NSUserDomainMask, YES);
  return found.count ? std_string(found.firstObject) : "";
}

Result<std::string> existing(std::string folder) {
  if (folder.empty()) return fail("this user has none");
  return folder;
}

}  // namespace

NSBitmapImageRep* rgba_bitmap(NSInteger width, NSInteger height, NSBitmapFormat format) {
  return [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                 pixelsWide:width
                                                 pixelsHigh:height
                                              bitsPerSample:8
                                            samplesPerPixel:4
                                                   hasAlpha:YES
                                                   isPlanar:NO
                                             colorSpaceName:NSDeviceRGBColorSpace
                                               bitmapFormat:format
                                                bytesPerRow:width * 4
                                               bitsPerPixel:32];
}

detail::PlatformTraits CocoaPlatform::traits() const {
  return {.primary_is_command = true,
          .window_menu = false,
          .menu_roles = true,
          .application_hiding = true,
          .services_menu = true,
          .page_zoom_menu = false};
}

std::optional<std::string> CocoaPlatform::bundle_type() const {
  if ([NSBundle.mainBundle.bundlePath hasSuffix:@".app"]) return "app";
  return std::nullopt;
}

std::vector<detail::Screen> CocoaPlatform::screens() const {
  std::vector<detail::Screen> screens;
  for (NSScreen* screen in NSScreen.screens) screens.push_back(screen_from(screen));
  return screens;
}

Result<detail::Point> CocoaPlatform::cursor() const {
  NSPoint at = [NSEvent mouseLocation];
  CGFloat scale = NSScreen.mainScreen ? NSScreen.mainScreen.backingScaleFactor : 1;
  for (NSScreen* screen in NSScreen.screens)
    if (NSPointInRect(at, screen.frame)) scale = screen.backingScaleFactor;
  return top_left_of(NSMakeRect(at.x, at.y, 0, 0), scale);
}

// Any format the system reads, drawn into 8-bit RGBA and handed over with straight alpha.
Result<Image> CocoaPlatform::decode_image(std::span<const std::uint8_t> bytes) const {
  NSData* data = [NSData dataWithBytes:bytes.data() length:bytes.size()];
  NSBitmapImageRep* source = data ? [NSBitmapImageRep imageRepWithData:data] : nil;
  if (!source) return fail(ErrorKind::kBadArgument, "cannot decode the image: unknown format");
  NSInteger width = source.pixelsWide, height = source.pixelsHigh;
  if (width <= 0 || height <= 0 || width > Image::kLargestSide || height > Image::kLargestSide)
    return fail(ErrorKind::kBadArgument, "the size is out of range");
  // Premultiplied, as drawing leaves it.
  NSBitmapImageRep* target = rgba_bitmap(width, height, NSBitmapFormat{});
  NSGraphicsContext* context = target ? [NSGraphicsContext graphicsContextWithBitmapImageRep:target] : nil;
  if (!context) return fail("cannot decode the image: no drawing context");
  [NSGraphicsContext saveGraphicsState];
  [NSGraphicsContext setCurrentContext:context];
  [source drawInRect:NSMakeRect(0, 0, width, height)];
  [context flushGraphics];
  [NSGraphicsContext restoreGraphicsState];
  const unsigned char* pixels = target.bitmapData;
  Image image{static_cast<int>(width), static_cast<int>(height), {pixels, pixels + width * height * 4}};
  detail::unpremultiply(image.rgba);
  return image;
}

// Standard folders as macOS names them.
Result<std::string> CocoaPlatform::standard_folder(detail::Folder folder, std::string_view identifier) const {
  using enum detail::Folder;
  switch (folder) {
    case kHome:
      return std_string(NSHomeDirectory());
    case kConfig:
    case kData:
    case kLocalData:
      return existing(user_folder(NSApplicationSupportDirectory));
    case kCache:
      return existing(user_folder(NSCachesDirectory));
    case kTemp:
      return std_string(NSTemporaryDirectory());
    case kAppLog:
      return existing(user_folder(NSLibraryDirectory) + "/Logs/" + std::string(identifier));
    case kExecutable:
      return std_string(NSBundle.mainBundle.executablePath.stringByDeletingLastPathComponent);
    case kResource:
      return std_string(NSBundle.mainBundle.resourcePath);
    case kDesktop:
      return existing(user_folder(NSDesktopDirectory));
    case kDocument:
      return existing(user_folder(NSDocumentDirectory));
    case kDownload:
      return existing(user_folder(NSDownloadsDirectory));
    case kMusic:
      return existing(user_folder(NSMusicDirectory));
    case kPicture:
      return existing(user_folder(NSPicturesDirectory));
    case kPublic:
      return existing(user_folder(NSSharedPublicDirectory));
    case kVideo:
      return existing(user_folder(NSMoviesDirectory));
    case kRuntime:
    case kTemplate:
      break;  // no per-user runtime or templates folder exists on macOS
  }
  return fail(ErrorKind::kUnsupported, "this system has none");
}

void CocoaPlatform::reveal(App&, const std::string& path, std::function<void(Result<>)> done) {
  [[NSWorkspace sharedWorkspace]
      activateFileViewerSelectingURLs:@[ [NSURL fileURLWithPath:ns_string(path)] ]];
  done({});
}

NSURL* url_from(const std::string& text) {
  NSString* string = ns_string(text);
  if (!string) return nil;
  return [NSURL URLWithString:string] ?: [NSURL URLWithString:ns_string(detail::strict_url_text(text))];
}

// The user's default browser; the system answers on a queue of its own.
void CocoaPlatform::open_external(App&, const std::string& url, std::function<void(Result<>)> done) {
  NSURL* address = url_from(url);
  if (!address) return done(fail(ErrorKind::kBadArgument, "not a URL: " + url));
  auto finished = std::make_shared<std::function<void(Result<>)>>(std::move(done));
  [[NSWorkspace sharedWorkspace] openURL:address
                           configuration:[NSWorkspaceOpenConfiguration configuration]
                       completionHandler:^(NSRunningApplication*, NSError* error) {
                         Result<> outcome;
                         if (error) outcome = fail(std_string(error.localizedDescription));
                         dispatch_async(dispatch_get_main_queue(), ^{
                           (*finished)(outcome);
                         });
                       }];
}

namespace {

// A block on the main queue that does nothing once its handle has gone.
class MainQueueTimer final : public detail::Pending {
 public:
  MainQueueTimer(std::chrono::milliseconds delay, std::function<void()> task)
      : task_(std::make_shared<std::function<void()>>(std::move(task))) {
    std::weak_ptr<std::function<void()>> weak = task_;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delay.count()) * NSEC_PER_MSEC),
                   dispatch_get_main_queue(), ^{
                     if (auto task = weak.lock()) {
                       auto once = std::exchange(*task, nullptr);  // may drop this handle
                       if (once) once();
                     }
                   });
  }

 private:
  std::shared_ptr<std::function<void()>> task_;
};

// Network.framework's path monitor, reporting on the main queue.
class NetworkWatch final : public detail::Pending {
 public:
  explicit NetworkWatch(std::function<void()> back)
      : monitor_(nw_path_monitor_create()), back_(std::make_shared<std::function<void()>>(std::move(back))) {
    std::weak_ptr<std::function<void()>> weak = back_;
    nw_path_monitor_set_update_handler(monitor_, ^(nw_path_t path) {
      auto back = weak.lock();
      if (back && nw_path_get_status(path) == nw_path_status_satisfied) (*back)();
    });
    nw_path_monitor_set_queue(monitor_, dispatch_get_main_queue());
    nw_path_monitor_start(monitor_);
  }
  ~NetworkWatch() override { nw_path_monitor_cancel(monitor_); }

 private:
  nw_path_monitor_t monitor_;
  std::shared_ptr<std::function<void()>> back_;  // a report already queued finds it gone
};

}  // namespace

std::unique_ptr<detail::Pending> CocoaPlatform::after(std::chrono::milliseconds delay,
                                                      std::function<void()> task) {
  return std::make_unique<MainQueueTimer>(delay, std::move(task));
}

std::unique_ptr<detail::Pending> CocoaPlatform::watch_network(std::function<void()> back) {
  return std::make_unique<NetworkWatch>(std::move(back));
}

}  // namespace webshell::cocoa
