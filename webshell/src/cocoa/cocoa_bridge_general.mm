// Bridge operations that need AppKit outside windows and menus: how the program was packaged, the
// Finder, the standard folders, and images decoded by the system.
#include <map>

#include "cocoa_platform.h"

namespace webshell::cocoa {

namespace {

using detail::BridgeCall;
using detail::Json;
using detail::text_arg;

Result<Json> bundle_type(BridgeCall&) {
  return [NSBundle.mainBundle.bundlePath hasSuffix:@".app"] ? Json("app") : Json();
}

Result<Json> reveal_item_in_dir(BridgeCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  NSString* file = ns_string(*path);
  if (!file || !file.absolutePath) return fail("the path must be absolute");
  if (![[NSFileManager defaultManager] fileExistsAtPath:file]) return fail("no such file: " + *path);
  [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:@[ [NSURL fileURLWithPath:file] ]];
  return Json();
}

std::string user_folder(NSSearchPathDirectory which) {
  NSArray<NSString*>* found = NSSearchPathForDirectoriesInDomains(which, NSUserDomainMask, YES);
  return found.count ? std_string(found.firstObject) : "";
}

// Standard base folders as macOS names them, and the application's own inside them.
Result<Json> resolve_directory(BridgeCall& call) {
  auto name = text_arg(call.args, "directory");
  if (!name) return std::unexpected(name.error());
  const std::string id = call.app.context().identity.identifier;
  const std::string support = user_folder(NSApplicationSupportDirectory);
  const std::string caches = user_folder(NSCachesDirectory);
  const std::string library = user_folder(NSLibraryDirectory);
  const std::string executable =
      std_string(NSBundle.mainBundle.executablePath.stringByDeletingLastPathComponent);
  const std::map<std::string, std::string, std::less<>> folders = {
      {"home", std_string(NSHomeDirectory())},
      {"config", support},
      {"data", support},
      {"local_data", support},
      {"cache", caches},
      {"temp", std_string(NSTemporaryDirectory())},
      {"app_config", support + "/" + id},
      {"app_data", support + "/" + id},
      {"app_local_data", support + "/" + id},
      {"app_cache", caches + "/" + id},
      {"app_log", library + "/Logs/" + id},
      {"executable", executable},
      {"resource", std_string(NSBundle.mainBundle.resourcePath)},
      {"desktop", user_folder(NSDesktopDirectory)},
      {"document", user_folder(NSDocumentDirectory)},
      {"download", user_folder(NSDownloadsDirectory)},
      {"music", user_folder(NSMusicDirectory)},
      {"picture", user_folder(NSPicturesDirectory)},
      {"public", user_folder(NSSharedPublicDirectory)},
      {"video", user_folder(NSMoviesDirectory)},
  };
  // No per-user runtime or templates folder exists on macOS.
  if (*name == "runtime" || *name == "template") return fail("this system has no " + *name + " folder");
  auto found = folders.find(*name);
  if (found == folders.end()) return fail("unknown directory \"" + *name + "\"");
  if (found->second.empty()) return fail("this user has no " + *name + " folder");
  return found->second;
}

// Any format the system reads, drawn into 8-bit RGBA and handed to pages with straight alpha.
Result<Json> keep_decoded(BridgeCall& call, NSData* data) {
  NSBitmapImageRep* source = data ? [NSBitmapImageRep imageRepWithData:data] : nil;
  if (!source) return fail("cannot decode the image: unknown format");
  NSInteger width = source.pixelsWide, height = source.pixelsHigh;
  if (width <= 0 || height <= 0 || width > Image::kLargestSide || height > Image::kLargestSide)
    return fail("the size is out of range");
  NSBitmapImageRep* target = [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                                     pixelsWide:width
                                                                     pixelsHigh:height
                                                                  bitsPerSample:8
                                                                samplesPerPixel:4
                                                                       hasAlpha:YES
                                                                       isPlanar:NO
                                                                 colorSpaceName:NSDeviceRGBColorSpace
                                                                    bytesPerRow:width * 4
                                                                   bitsPerPixel:32];
  NSGraphicsContext* context = target ? [NSGraphicsContext graphicsContextWithBitmapImageRep:target] : nil;
  if (!context) return fail("cannot decode the image: no drawing context");
  [NSGraphicsContext saveGraphicsState];
  [NSGraphicsContext setCurrentContext:context];
  [source drawInRect:NSMakeRect(0, 0, width, height)];
  [context flushGraphics];
  [NSGraphicsContext restoreGraphicsState];
  const unsigned char* pixels = target.bitmapData;
  Image image{static_cast<int>(width), static_cast<int>(height), {pixels, pixels + width * height * 4}};
  // Drawing leaves premultiplied pixels behind.
  detail::unpremultiply(image.rgba);
  return call.host.resources().add(std::move(image));
}

Result<Json> image_from_bytes(BridgeCall& call) {
  auto bytes = detail::bytes_arg(call.args, "bytes");
  if (!bytes) return std::unexpected(bytes.error());
  return keep_decoded(call, [NSData dataWithBytes:bytes->data() length:bytes->size()]);
}

Result<Json> image_from_path(BridgeCall& call) {
  auto path = text_arg(call.args, "path");
  if (!path) return std::unexpected(path.error());
  NSData* data = [NSData dataWithContentsOfFile:ns_string(*path)];
  if (!data) return fail("cannot read the image: " + *path);
  return keep_decoded(call, data);
}

}  // namespace

void add_general_operations(detail::BridgeHost& host) {
  host.add("app.bundle_type", bundle_type);
  host.add("opener.reveal_item_in_dir", reveal_item_in_dir);
  host.add("path.resolve_directory", resolve_directory);
  host.add("image.from_bytes", image_from_bytes);
  host.add("image.from_path", image_from_path);
}

}  // namespace webshell::cocoa
