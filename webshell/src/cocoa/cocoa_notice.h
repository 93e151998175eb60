#pragma once
// A small notice over the web view: a line of text, an action and a close button where it has
// them, drawn by AppKit on top of the page (the page itself is untouched) and announced to
// VoiceOver. Main thread.
#import <Cocoa/Cocoa.h>

#include <functional>

#include "../platform.h"

@class WSNotice;

namespace webshell::cocoa {

class NoticeOverlay {
 public:
  // `over` is the view the notice sits on, at its top middle.
  explicit NoticeOverlay(NSView* over);
  ~NoticeOverlay();
  NoticeOverlay(const NoticeOverlay&) = delete;
  NoticeOverlay& operator=(const NoticeOverlay&) = delete;

  void show(const Notice& notice, std::function<void(detail::NoticeAnswer)> answered);
  void hide();

 private:
  __weak NSView* over_;
  WSNotice* view_ = nil;
};

}  // namespace webshell::cocoa
