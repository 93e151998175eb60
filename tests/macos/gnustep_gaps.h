// Syntax check only, never used on a Mac: forced in before each file of the Cocoa backend. It
// declares the parts of AppKit, Foundation, Apple events and libdispatch that the backend uses and
// GNUstep lacks or spells in the older way, as Apple's headers for macOS 11 to 14 declare them.
#pragma once
#import <Cocoa/Cocoa.h>
#import <GNUstepGUI/GSVersion.h>

#include <stdint.h>

#pragma clang assume_nonnull begin

// Availability annotations (os/availability.h); they only matter to Apple's compiler.
#define API_AVAILABLE(...)

// Apple events (CoreServices): four-character codes, given in hex.
typedef uint32_t FourCharCode;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef FourCharCode AEKeyword;
typedef FourCharCode DescType;
enum : uint32_t {
  kInternetEventClass = 0x4755524C,  // 'GURL'
  kAEGetURL = 0x4755524C,            // 'GURL'
  keyDirectObject = 0x2D2D2D2D,      // '----'
  typeAEList = 0x6C697374,           // 'list'
};

@interface NSAppleEventDescriptor (AppleDeclared)
- (nullable NSAppleEventDescriptor*)paramDescriptorForKeyword:(AEKeyword)keyword;
- (nullable NSAppleEventDescriptor*)descriptorAtIndex:(NSInteger)index;
@property(readonly) DescType descriptorType;
@property(readonly) NSInteger numberOfItems;
@property(nullable, readonly, copy) NSString* stringValue;
@end

@interface NSAppleEventManager (AppleDeclared)
+ (NSAppleEventManager*)sharedAppleEventManager;
- (void)setEventHandler:(id)handler
            andSelector:(SEL)handleEventSelector
          forEventClass:(AEEventClass)eventClass
             andEventID:(AEEventID)eventID;
@end

// libdispatch, with dispatch objects as Objective-C objects as under ARC on a Mac.
@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_source <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_object>* dispatch_object_t;
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
typedef NSObject<OS_dispatch_source>* dispatch_source_t;
typedef void (^dispatch_block_t)(void);
typedef const struct dispatch_source_type_s* dispatch_source_type_t;
extern "C" {
extern const struct dispatch_source_type_s _dispatch_source_type_signal;
dispatch_queue_t dispatch_get_main_queue(void);
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, uintptr_t mask,
                                         dispatch_queue_t _Nullable queue);
void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t _Nullable handler);
void dispatch_source_cancel(dispatch_source_t source);
void dispatch_resume(dispatch_object_t object);
typedef uint64_t dispatch_time_t;
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
}
#define DISPATCH_TIME_NOW (0ull)
#ifndef NSEC_PER_SEC
#define NSEC_PER_SEC 1000000000ull
#endif
#ifndef NSEC_PER_MSEC
#define NSEC_PER_MSEC 1000000ull
#endif
#define DISPATCH_SOURCE_TYPE_SIGNAL (&_dispatch_source_type_signal)

// The names AppKit has used since macOS 10.12; GNUstep's GUI library has them too from 0.32 on
// (Debian 13), not in 0.29 (Debian 12).
#define WS_GNUSTEP_HAS_NEWER_NAMES (GNUSTEP_GUI_MAJOR_VERSION > 0 || GNUSTEP_GUI_MINOR_VERSION >= 32)
#if !WS_GNUSTEP_HAS_NEWER_NAMES
static const NSEventModifierFlags NSEventModifierFlagShift = NSShiftKeyMask;
static const NSEventModifierFlags NSEventModifierFlagControl = NSControlKeyMask;
static const NSEventModifierFlags NSEventModifierFlagOption = NSAlternateKeyMask;
static const NSEventModifierFlags NSEventModifierFlagCommand = NSCommandKeyMask;
static const NSEventType NSEventTypeApplicationDefined = NSApplicationDefined;
#endif

typedef NSString* NSAboutPanelOptionKey;
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName;
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationVersion;

@interface NSApplication (AppleDeclared)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@property(readonly, getter=isHidden) BOOL hidden;
@property(nullable, strong) NSMenu* helpMenu;
@end

@interface NSWindow (AppleDeclared)
@property(class) BOOL allowsAutomaticWindowTabbing;
@property(readonly, strong) NSAppearance* effectiveAppearance;  // NSAppearanceCustomization
@property(readonly, getter=isKeyWindow) BOOL keyWindow;
@property(readonly, getter=isZoomed) BOOL zoomed;
@property(getter=isRestorable) BOOL restorable;
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
@property(readonly, getter=isVisible) BOOL visible;
@property(readonly, getter=isMiniaturized) BOOL miniaturized;
- (void)endSheet:(NSWindow*)sheetWindow returnCode:(NSModalResponse)returnCode;  // 10.9
@end

@interface NSMenuItem (AppleDeclared)
+ (NSMenuItem*)separatorItem;
@property(readonly, getter=isSeparatorItem) BOOL separatorItem;
@property(nullable, copy) NSString* identifier;  // NSUserInterfaceItemIdentification
@end

static const NSEventMask NSEventMaskLeftMouseDown = NSLeftMouseDownMask;
static const NSEventMask NSEventMaskRightMouseDown = NSRightMouseDownMask;
static const NSEventMask NSEventMaskOtherMouseDown = NSOtherMouseDownMask;
static const NSEventMask NSEventMaskKeyDown = NSKeyDownMask;

@interface NSEvent (AppleDeclared)
+ (nullable id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                            handler:(NSEvent* _Nullable (^)(NSEvent* event))block;  // 10.6
+ (void)removeMonitor:(id)eventMonitor;
@end

@interface NSAlert (AppleDeclared)
@property(nullable, strong) NSView* accessoryView;
@property BOOL showsSuppressionButton;
@property(nullable, readonly, strong) NSButton* suppressionButton;
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^_Nullable)(NSModalResponse returnCode))handler;  // 10.9
@end

@interface NSView (AppleDeclared)
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event;  // 10.11
@property(nullable, copy) NSString* accessibilityLabel;        // NSAccessibility, macOS 10.10
@end

@interface NSMenu (AppleDeclared)
- (BOOL)popUpMenuPositioningItem:(nullable NSMenuItem*)item
                      atLocation:(NSPoint)location
                          inView:(nullable NSView*)view;
- (void)removeAllItems;  // 10.6
@end

// NSURLError.h codes GNUstep's Foundation 1.28 lacks (1.31 has them), with Apple's values.
#if GNUSTEP_BASE_MAJOR_VERSION == 1 && GNUSTEP_BASE_MINOR_VERSION < 31
enum {
  NSURLErrorCannotDecodeRawData = -1015,
  NSURLErrorCannotDecodeContentData = -1016,
  NSURLErrorCannotParseResponse = -1017,
  NSURLErrorClientCertificateRequired = -1206,
};
#endif

@interface NSHTTPURLResponse (AppleDeclared)
- (nullable NSString*)valueForHTTPHeaderField:(NSString*)field;  // macOS 10.15
@end

@interface NSScreen (AppleDeclared)
@property(readonly, copy) NSString* localizedName;
@end

@interface NSTextField (AppleDeclared)
+ (instancetype)labelWithString:(NSString*)stringValue;  // macOS 10.12
@end

@interface NSButton (AppleDeclared)
+ (instancetype)buttonWithTitle:(NSString*)title
                         target:(nullable id)target
                         action:(nullable SEL)action;  // 10.12
+ (instancetype)buttonWithImage:(NSImage*)image
                         target:(nullable id)target
                         action:(nullable SEL)action;  // 10.12
@end

@interface NSImage (AppleDeclared)
+ (nullable instancetype)imageWithSystemSymbolName:(NSString*)name
                          accessibilityDescription:(nullable NSString*)description;  // 11.0
@end

static const NSVisualEffectMaterial NSVisualEffectMaterialHUDWindow = (NSVisualEffectMaterial)13;  // 10.14

#if !WS_GNUSTEP_HAS_NEWER_NAMES
static const NSBitmapFormat NSBitmapFormatAlphaNonpremultiplied = NSAlphaNonpremultipliedBitmapFormat;
#endif
static const NSSearchPathDirectory NSSharedPublicDirectory = (NSSearchPathDirectory)21;

@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@end

@interface NSWorkspace (AppleDeclared)
- (void)activateFileViewerSelectingURLs:(NSArray<NSURL*>*)fileURLs;
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:
        (void (^_Nullable)(NSRunningApplication* _Nullable app, NSError* _Nullable error))completionHandler;
@end

@interface NSString (AppleDeclared)
@property(readonly, getter=isAbsolutePath) BOOL absolutePath;
@end

#pragma clang assume_nonnull end
