#include "cocoa_notice.h"

#include <utility>

#include "cocoa_platform.h"

using webshell::cocoa::ns_string;

// Dark, as the system's heads-up displays are, whatever the page shows beneath.
using webshell::detail::NoticeAnswer;

@interface WSNotice : NSVisualEffectView
- (instancetype)initWithNotice:(const webshell::Notice&)notice
                      answered:(std::function<void(NoticeAnswer)>)answered;
@end

@implementation WSNotice {
  std::function<void(NoticeAnswer)> _answered;
  NSTextField* _label;
  NSButton* _button;  // nil without an action
  NSButton* _close;   // nil when it cannot be closed
}

- (instancetype)initWithNotice:(const webshell::Notice&)notice
                      answered:(std::function<void(NoticeAnswer)>)answered {
  if (!(self = [super initWithFrame:NSZeroRect])) return nil;
  _answered = std::move(answered);
  self.material = NSVisualEffectMaterialHUDWindow;
  self.blendingMode = NSVisualEffectBlendingModeWithinWindow;
  self.state = NSVisualEffectStateActive;
  NSString* text = ns_string(notice.text);
  _label = [NSTextField labelWithString:text];
  [self addSubview:_label];
  if (!notice.action.empty()) {
    _button = [NSButton buttonWithTitle:ns_string(notice.action) target:self action:@selector(choose:)];
    [self addSubview:_button];
  }
  if (!notice.close.empty()) {
    NSImage* cross = [NSImage imageWithSystemSymbolName:@"xmark"
                               accessibilityDescription:ns_string(notice.close)];
    _close = [NSButton buttonWithImage:cross target:self action:@selector(close:)];
    _close.bordered = NO;
    _close.toolTip = ns_string(notice.close);
    [self addSubview:_close];
  }
  [self layOut];
  // VoiceOver says it as it appears.
  NSAccessibilityPostNotificationWithUserInfo(
      self, NSAccessibilityAnnouncementRequestedNotification,
      @{NSAccessibilityAnnouncementKey : text, NSAccessibilityPriorityKey : @(NSAccessibilityPriorityHigh)});
  return self;
}

- (void)layOut {
  [_label sizeToFit];
  CGFloat x = 16, height = _label.frame.size.height;
  for (NSButton* button in @[ _button ?: NSNull.null, _close ?: NSNull.null ]) {
    if (![button isKindOfClass:[NSButton class]]) continue;
    [button sizeToFit];
    height = MAX(height, button.frame.size.height);
  }
  height += 16;
  [_label setFrameOrigin:NSMakePoint(x, (height - _label.frame.size.height) / 2)];
  x += _label.frame.size.width + 16;
  for (NSButton* button in @[ _button ?: NSNull.null, _close ?: NSNull.null ]) {
    if (![button isKindOfClass:[NSButton class]]) continue;
    [button setFrameOrigin:NSMakePoint(x, (height - button.frame.size.height) / 2)];
    x += button.frame.size.width + 8;
  }
  [self setFrameSize:NSMakeSize(x, height)];
}

// The answer may show another notice, so it runs from a copy.
- (void)choose:(id)sender {
  if (auto answered = _answered) answered(NoticeAnswer::kAction);
}

- (void)close:(id)sender {
  if (auto answered = _answered) answered(NoticeAnswer::kClosed);
}

@end

namespace webshell::cocoa {

NoticeOverlay::NoticeOverlay(NSView* over) : over_(over) {}

NoticeOverlay::~NoticeOverlay() { hide(); }

void NoticeOverlay::show(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered) {
  hide();
  NSView* over = over_;
  if (!over) return;
  view_ = [[WSNotice alloc] initWithNotice:notice answered:std::move(answered)];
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
