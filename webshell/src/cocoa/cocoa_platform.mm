#include "cocoa_platform.h"

#include <csignal>
#include <utility>

#include "../app_impl.h"
#include "cocoa_menu.h"
#include "webshell/deep_link_intake.h"

namespace {

// A get-URL event carries one URL as its direct object; a list is taken in order all the same.
std::vector<std::string> urls_of(NSAppleEventDescriptor* event) {
  NSAppleEventDescriptor* direct = [event paramDescriptorForKeyword:keyDirectObject];
  std::vector<std::string> urls;
  auto add = [&urls](NSAppleEventDescriptor* descriptor) {
    if (NSString* text = descriptor.stringValue) urls.push_back(webshell::cocoa::std_string(text));
  };
  if (direct.descriptorType == typeAEList) {
    for (NSInteger i = 1; i <= direct.numberOfItems; ++i) add([direct descriptorAtIndex:i]);
  } else if (direct) {
    add(direct);
  }
  return urls;
}

}  // namespace

@interface WSAppDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithPlatform:(webshell::cocoa::CocoaPlatform*)platform;
@end

@implementation WSAppDelegate {
  webshell::cocoa::CocoaPlatform* _platform;
}

- (instancetype)initWithPlatform:(webshell::cocoa::CocoaPlatform*)platform {
  if ((self = [super init])) _platform = platform;
  return self;
}

// Registered before launching finishes so that the URL a launch was made for is received too; no
// deep-link handler exists yet then, so the intake only remembers it.
- (void)applicationWillFinishLaunching:(NSNotification*)notification {
  [[NSAppleEventManager sharedAppleEventManager] setEventHandler:self
                                                     andSelector:@selector(handleGetURLEvent:withReplyEvent:)
                                                   forEventClass:kInternetEventClass
                                                      andEventID:kAEGetURL];
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  _platform->launching_finished();
}

// Closing the only window ends the application.
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
  return YES;
}

// A click on the Dock icon gets the system's own handling only while a window is visible, so a
// minimised window stays minimised.
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)visible {
  return visible;
}

// Said explicitly, or AppKit logs a warning about restorable state at every start.
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)sender {
  return YES;
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  _platform->terminating();
}

// Apple events arrive on the main thread.
- (void)handleGetURLEvent:(NSAppleEventDescriptor*)event withReplyEvent:(NSAppleEventDescriptor*)reply {
  _platform->open_urls(urls_of(event));
}

@end

namespace webshell::cocoa {

CocoaPlatform::~CocoaPlatform() {
  for (dispatch_source_t source : signal_sources_) dispatch_source_cancel(source);
  if (NSApp && NSApp.delegate == delegate_) NSApp.delegate = nil;
}

Result<> CocoaPlatform::init(App& app) {
  app_ = &app;
  if (![NSApplication sharedApplication]) return fail("cannot create the application object");
  // A bundle is a regular application anyway; a bare executable run from a shell needs telling.
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
  // The menu bar is ours alone: no tab items added to it by the system.
  NSWindow.allowsAutomaticWindowTabbing = NO;
  delegate_ = [[WSAppDelegate alloc] initWithPlatform:this];
  NSApp.delegate = delegate_;
  quit_on_signals();
  return {};
}

void CocoaPlatform::install_menu_bar(App& app, detail::MenuSnapshot bar) {
  install_main_menu(bar, app.context().identity);
}

// SIGTERM and SIGINT end the run loop like a quit, so the exit clean-up still runs.
void CocoaPlatform::quit_on_signals() {
  for (int number : {SIGTERM, SIGINT}) {
    std::signal(number, SIG_IGN);
    dispatch_source_t source = dispatch_source_create(
        DISPATCH_SOURCE_TYPE_SIGNAL, static_cast<uintptr_t>(number), 0, dispatch_get_main_queue());
    if (!source) continue;
    dispatch_source_set_event_handler(source, ^{
      quit(0);
    });
    dispatch_resume(source);
    signal_sources_.push_back(source);
  }
}

int CocoaPlatform::run(std::function<void()> launched) {
  launched_ = std::move(launched);
  @autoreleasepool {
    [NSApp run];
  }
  return status_;
}

void CocoaPlatform::launching_finished() {
  // A launch from Finder is activated by the system; one from a shell is not.
  [NSApp activateIgnoringOtherApps:YES];
  if (auto once = std::exchange(launched_, nullptr)) once();
}

// Closing the last window, the Quit item and the system's own quit (logout, shutdown) all end in
// -[NSApplication terminate:], which exits the process itself after this notification: the exit
// clean-up runs here. Letting it exit keeps a logout from being refused by us.
void CocoaPlatform::terminating() {
  if (app_) app_->impl().finish_facilities(*app_);
}

void CocoaPlatform::open_urls(const std::vector<std::string>& urls) {
  if (auto* intake = app_ ? app_->facility<DeepLinkIntake>() : nullptr) intake->deliver_arguments(urls);
}

// quit() ends -[NSApplication run] instead, so that run() returns the status (101 after a failed
// setup step) and the portable code does the clean-up.
void CocoaPlatform::quit(int status) {
  post([this, status] {
    status_ = status;
    [NSApp stop:nil];
    // stop: is noticed after the next event; this one wakes the loop up.
    NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                       location:NSZeroPoint
                                  modifierFlags:0
                                      timestamp:0
                                   windowNumber:0
                                        context:nil
                                        subtype:0
                                          data1:0
                                          data2:0];
    [NSApp postEvent:wake atStart:YES];
  });
}

void CocoaPlatform::post(std::function<void()> task) {
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  dispatch_async(dispatch_get_main_queue(), ^{
    (*shared)();
  });
}

Result<std::unique_ptr<detail::NativeWindow>> CocoaPlatform::create_window(App& app,
                                                                           const WindowConfig& config,
                                                                           std::function<void()> gone) {
  return make_window(*this, app, config, std::move(gone));
}

}  // namespace webshell::cocoa

namespace webshell::detail {
std::unique_ptr<Platform> make_platform() { return std::make_unique<cocoa::CocoaPlatform>(); }
}  // namespace webshell::detail
