#include "cocoa_notice.h"

#include <utility>

#include "cocoa_platform.h"

using webshell::cocoa::ns_string;

// Dark, as the system's heads-up displays are, whatever the page shows beneath.
@interface WSNotice : NSVisualEffectView
- (instancetype)initWithText:(NSString*)text action:(NSString*)action chosen:(std::function<void()>)chosen;
@end

@implementation WSNotice {
  std::function<void()> _chosen;
  NSTextField* _label;
  NSButton* _button;
}

- (instancetype)initWithText:(NSString*)text action:(NSString*)action chosen:(std::function<void()>)chosen {
  if (!(self = [super initWithFrame:NSZeroRect])) return nil;
  _chosen = std::move(chosen);
  self.material = NSVisualEffectMaterialHUDWindow;
  self.blendingMode = NSVisualEffectBlendingModeWithinWindow;
  self.state = NSVisualEffectStateActive;
  _label = [NSTextField labelWithString:text];
  _button = [NSButton buttonWithTitle:action target:self action:@selector(choose:)];
  [self addSubview:_label];
  [self addSubview:_button];
  [self layOut];
  // VoiceOver says it as it appears.
  NSAccessibilityPostNotificationWithUserInfo(
      self, NSAccessibilityAnnouncementRequestedNotification,
      @{NSAccessibilityAnnouncementKey : text, NSAccessibilityPriorityKey : @(NSAccessibilityPriorityHigh)});
  return self;
}

- (void)layOut {
  [_label sizeToFit];
  [_button sizeToFit];
  NSSize label = _label.frame.size, button = _button.frame.size;
  CGFloat height = MAX(label.height, button.height) + 16;
  [self setFrameSize:NSMakeSize(16 + label.width + 16 + button.width + 8, height)];
  [_label setFrameOrigin:NSMakePoint(16, (height - label.height) / 2)];
  [_button setFrameOrigin:NSMakePoint(16 + label.width + 16, (height - button.height) / 2)];
}

- (void)choose:(id)sender {
  // The action may show another notice, so it runs from a copy.
  if (auto chosen = _chosen) chosen();
}

@end

namespace webshell::cocoa {

NoticeOverlay::NoticeOverlay(NSView* over) : over_(over) {}

NoticeOverlay::~NoticeOverlay() { hide(); }

void NoticeOverlay::show(const Notice& notice, std::function<void()> chosen) {
  hide();
  NSView* over = over_;
  if (!over) return;
  view_ = [[WSNotice alloc] initWithText:ns_string(notice.text)
                                  action:ns_string(notice.action)
                                  chosen:std::move(chosen)];
  NSRect bounds = over.bounds;
  NSSize size = view_.frame.size;
  CGFloat top = over.isFlipped ? 16 : bounds.size.height - size.height - 16;
  [view_ setFrameOrigin:NSMakePoint((bounds.size.width - size.width) / 2, top)];
  // Stays at the top middle as the window is resized.
  view_.autoresizingMask =
      NSViewMinXMargin | NSViewMaxXMargin | (over.isFlipped ? NSViewMaxYMargin : NSViewMinYMargin);
  [over addSubview:view_ positioned:NSWindowAbove relativeTo:nil];
}

void NoticeOverlay::hide() {
  [view_ removeFromSuperview];
  view_ = nil;
}

}  // namespace webshell::cocoa
