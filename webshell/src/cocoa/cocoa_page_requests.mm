#include "cocoa_page_requests.h"

#include <chrono>
#include <utility>
#include <vector>

#include "../context_menu.h"
#include "../file_picker.h"
#include "cocoa_platform.h"

using webshell::cocoa::ns_string;
using webshell::cocoa::std_string;
using webshell::detail::ContextAction;

namespace webshell::cocoa {

namespace {

std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

// "null" for a document with no origin of its own (a sandboxed or data: frame).
std::string origin_text(WKSecurityOrigin* origin) {
  if (!origin || origin.protocol.length == 0) return "null";
  std::string text = std_string(origin.protocol) + "://" + std_string(origin.host);
  if (origin.port != 0) text += ":" + std::to_string(origin.port);
  return text;
}

detail::DialogAsker asker_of(WKFrameInfo* frame) {
  if (!frame) return {};
  return {origin_text(frame.securityOrigin), frame.isMainFrame == YES};
}

// WebKit names some items of its menu (WKMenuItemIdentifier…, as it sets them) and leaves the rest
// with their action's number as tag (the values of WebKit's menu item tags, WebMenuItemTag…).
ContextAction action_of(NSMenuItem* item) {
  if (item.separatorItem) return ContextAction::kSeparator;
  static NSDictionary<NSString*, NSNumber*>* const identified = @{
    @"WKMenuItemIdentifierCopy" : @(static_cast<int>(ContextAction::kCopy)),
    @"WKMenuItemIdentifierPaste" : @(static_cast<int>(ContextAction::kPaste)),
    @"WKMenuItemIdentifierCopyLink" : @(static_cast<int>(ContextAction::kCopyLinkAddress)),
    @"WKMenuItemIdentifierCopyImage" : @(static_cast<int>(ContextAction::kCopyImage)),
    @"WKMenuItemIdentifierCopyMediaLink" : @(static_cast<int>(ContextAction::kCopyAddress)),
    @"WKMenuItemIdentifierOpenLink" : @(static_cast<int>(ContextAction::kOpenLink)),
    @"WKMenuItemIdentifierOpenLinkInNewWindow" : @(static_cast<int>(ContextAction::kOpenLink)),
    @"WKMenuItemIdentifierOpenImageInNewWindow" : @(static_cast<int>(ContextAction::kOpenInNewWindow)),
    @"WKMenuItemIdentifierOpenFrameInNewWindow" : @(static_cast<int>(ContextAction::kOpenInNewWindow)),
    @"WKMenuItemIdentifierOpenMediaInNewWindow" : @(static_cast<int>(ContextAction::kOpenInNewWindow)),
    @"WKMenuItemIdentifierDownloadLinkedFile" : @(static_cast<int>(ContextAction::kDownload)),
    @"WKMenuItemIdentifierDownloadImage" : @(static_cast<int>(ContextAction::kDownload)),
    @"WKMenuItemIdentifierDownloadMedia" : @(static_cast<int>(ContextAction::kDownload)),
    @"WKMenuItemIdentifierGoBack" : @(static_cast<int>(ContextAction::kHistory)),
    @"WKMenuItemIdentifierGoForward" : @(static_cast<int>(ContextAction::kHistory)),
    @"WKMenuItemIdentifierReload" : @(static_cast<int>(ContextAction::kHistory)),
    @"WKMenuItemIdentifierInspectElement" : @(static_cast<int>(ContextAction::kInspect)),
    @"WKMenuItemIdentifierShowHideMediaControls" : @(static_cast<int>(ContextAction::kMediaControl)),
    @"WKMenuItemIdentifierToggleFullScreen" : @(static_cast<int>(ContextAction::kMediaControl)),
    @"WKMenuItemIdentifierToggleEnhancedFullScreen" : @(static_cast<int>(ContextAction::kMediaControl)),
    @"WKMenuItemIdentifierLookUp" : @(static_cast<int>(ContextAction::kSearchOrShare)),
    @"WKMenuItemIdentifierSearchWeb" : @(static_cast<int>(ContextAction::kSearchOrShare)),
    @"WKMenuItemIdentifierShareMenu" : @(static_cast<int>(ContextAction::kSearchOrShare)),
    @"WKMenuItemIdentifierSpeechMenu" : @(static_cast<int>(ContextAction::kSearchOrShare)),
    @"WKMenuItemIdentifierTranslate" : @(static_cast<int>(ContextAction::kSearchOrShare)),
  };
  if (NSString* identifier = item.identifier) {
    NSNumber* known = identified[identifier];
    return known ? static_cast<ContextAction>(known.intValue) : ContextAction::kOther;
  }
  switch (item.tag) {
    case 13:  // WebMenuItemTagCut
      return ContextAction::kCut;
    case 15:  // WebMenuItemTagSpellingGuess
      return ContextAction::kSpellingGuess;
    case 16:  // WebMenuItemTagNoGuessesFound
      return ContextAction::kNoGuessesFound;
    case 17:  // WebMenuItemTagIgnoreSpelling
      return ContextAction::kIgnoreSpelling;
    case 18:  // WebMenuItemTagLearnSpelling
      return ContextAction::kLearnSpelling;
    default:
      return ContextAction::kOther;
  }
}

// Sent along the responder chain to the web view, which undoes in the field it edits.
NSMenuItem* editing_item(const std::string& title, SEL action, bool enabled) {
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:ns_string(title) action:action keyEquivalent:@""];
  item.enabled = enabled;
  return item;
}

}  // namespace

struct PageRequests::State {
  State(const PageRequestTexts& texts, std::string own_name)
      : texts(texts), dialogs(texts, std::move(own_name)), pickers(texts) {}
  PageRequestTexts texts;
  detail::ScriptDialogs dialogs;
  detail::FilePickers pickers;
  __weak NSWindow* window;
  __weak WKWebView* view;
  NSWindow* sheet = nil;  // the alert or panel on the window
  id monitor = nil;       // the user's input in the window
};

PageRequests::PageRequests(NSWindow* window, WKWebView* view, const PageRequestTexts& texts,
                           std::string own_name)
    : state_(std::make_shared<State>(texts, std::move(own_name))) {
  state_->window = window;
  state_->view = view;
  std::weak_ptr<State> weak = state_;
  state_->monitor =
      [NSEvent addLocalMonitorForEventsMatchingMask:NSEventMaskLeftMouseDown | NSEventMaskRightMouseDown |
                                                    NSEventMaskOtherMouseDown | NSEventMaskKeyDown
                                            handler:^NSEvent*(NSEvent* event) {
                                              auto state = weak.lock();
                                              if (state && event.window == state->window)
                                                state->pickers.user_acted(now());
                                              return event;
                                            }];
}

void PageRequests::close() {
  if (!state_) return;
  [NSEvent removeMonitor:state_->monitor];
  NSWindow* window = state_->window;
  NSWindow* sheet = state_->sheet;
  state_.reset();  // the sheet's handler finds no state and only answers the page
  if (window && sheet) [window endSheet:sheet returnCode:NSModalResponseAbort];
}

void PageRequests::page_loaded(const std::string& url) {
  if (state_) state_->dialogs.page_loaded(url);
}

void PageRequests::run_dialog(detail::DialogKind kind, WKFrameInfo* frame, NSString* message,
                              NSString* default_text, void (^done)(const detail::DialogAnswer& answer)) {
  if (!state_) return done(detail::ScriptDialogs::unanswered(kind));
  detail::DialogAsker asker = asker_of(frame);
  NSWindow* window = state_->window;
  auto plan = window && !state_->sheet
                  ? state_->dialogs.asked(kind, asker, std_string(message), std_string(default_text), now())
                  : std::nullopt;
  if (!plan) return done(detail::ScriptDialogs::unanswered(kind));

  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = ns_string(plan->title);
  alert.informativeText = ns_string(plan->message);
  [alert addButtonWithTitle:ns_string(plan->accept)];  // the first: Return
  if (!plan->cancel.empty()) [alert addButtonWithTitle:ns_string(plan->cancel)].keyEquivalent = @"\033";
  NSTextField* field = nil;
  if (plan->input) {
    field = [[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 300, 24)];
    field.stringValue = ns_string(plan->text);
    alert.accessoryView = field;
  }
  if (!plan->stop.empty()) {
    alert.showsSuppressionButton = YES;
    alert.suppressionButton.title = ns_string(plan->stop);
  }
  std::weak_ptr<State> weak = state_;
  state_->sheet = alert.window;
  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
                  detail::DialogAnswer answer{.accepted = response == NSAlertFirstButtonReturn,
                                              .text = field ? std_string(field.stringValue) : std::string()};
                  if (auto state = weak.lock()) {
                    state->sheet = nil;
                    bool stop = alert.suppressionButton.state == NSControlStateValueOn;
                    state->dialogs.answered(asker, stop, now());
                  }
                  done(answer.accepted ? answer : detail::ScriptDialogs::unanswered(kind));
                }];
  if (field) state_->sheet.initialFirstResponder = field;
}

void PageRequests::run_open_panel(WKOpenPanelParameters* parameters, void (^done)(NSArray<NSURL*>* urls)) {
  detail::FileRequest request{.multiple = parameters.allowsMultipleSelection == YES,
                              .directories = parameters.allowsDirectories == YES};
  if (!state_) return done(nil);
  NSWindow* window = state_->window;
  auto plan = window && !state_->sheet ? state_->pickers.asked(request, now()) : std::nullopt;
  if (!plan) return done(nil);
  // WebKit tells nothing of the field's accept attribute here: every file can be chosen.
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  panel.message = ns_string(plan->title);
  panel.prompt = ns_string(plan->accept);
  panel.canChooseFiles = !plan->directories;
  panel.canChooseDirectories = plan->directories;
  panel.allowsMultipleSelection = plan->multiple;
  std::weak_ptr<State> weak = state_;
  state_->sheet = panel;
  [panel beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
                  if (auto state = weak.lock()) {
                    state->sheet = nil;
                    state->pickers.closed();
                  }
                  done(response == NSModalResponseOK ? panel.URLs : nil);
                }];
}

// WebKit's menu, kept where it works in the window and rebuilt in the decision's order; a field's
// menu (one with Cut or Paste) gets Undo and Redo.
void PageRequests::filter_menu(NSMenu* menu) {
  if (!state_) return;
  NSArray<NSMenuItem*>* items = [menu.itemArray copy];
  std::vector<ContextAction> actions;
  bool editable = false;
  for (NSMenuItem* item in items) {
    actions.push_back(action_of(item));
    editable = editable || actions.back() == ContextAction::kCut || actions.back() == ContextAction::kPaste;
  }
  WKWebView* view = state_->view;
  NSUndoManager* undo = view.undoManager;
  detail::ContextFacts facts{
      .editable = editable, .can_undo = undo.canUndo == YES, .can_redo = undo.canRedo == YES};
  auto entries = detail::context_menu(actions, facts);
  [menu removeAllItems];
  for (const auto& entry : entries) {
    if (entry.engine_item)
      [menu addItem:items[*entry.engine_item]];
    else if (entry.action == ContextAction::kSeparator)
      [menu addItem:[NSMenuItem separatorItem]];
    else if (entry.action == ContextAction::kUndo)
      [menu addItem:editing_item(state_->texts.undo, @selector(undo:), entry.enabled)];
    else if (entry.action == ContextAction::kRedo)
      [menu addItem:editing_item(state_->texts.redo, @selector(redo:), entry.enabled)];
  }
}

}  // namespace webshell::cocoa
