#pragma once
// What the page's context menu offers: only what works in this window, which opens no second
// window, downloads nothing the page did not ask for, never moves through the history and has no
// inspector. The engine proposes its menu, each backend names every item's action, and this
// decides what stays, in the engine's order, with Undo and Redo added to a text field's menu and
// no stray separators. A menu left empty is not shown. Pure.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace webshell::detail {

// What an item of the engine's context menu does, as the backend reads it from the engine.
enum class ContextAction {
  kOther,  // anything not named below: never kept
  kSeparator,
  // Editing, in a field or of the selection.
  kCopy,
  kCut,
  kPaste,
  kPasteAsPlainText,
  kDelete,
  kSelectAll,
  kUndo,
  kRedo,
  // Of what was clicked.
  kCopyLinkAddress,
  kCopyImage,
  // The spell checker's, on a misspelt word in a field.
  kSpellingGuess,
  kNoGuessesFound,  // says so, disabled
  kIgnoreSpelling,
  kLearnSpelling,
  // The field's input methods: the system's, Unicode control characters, emoji.
  kInputMethods,
  kUnicode,
  kEmoji,
  // Never kept, named so that a backend says what each of its items is.
  kOpenLink,         // here, or in a new window
  kOpenInNewWindow,  // an image, a frame, a medium
  kDownload,         // a link, an image, a medium
  kHistory,          // back, forward, stop, reload
  kInspect,
  kCopyAddress,  // of an image or a medium: not among the window's items
  kMediaControl,
  kFormatting,
  kSearchOrShare,  // the web search, the dictionary, sharing: other programs' windows
};

// Whether an engine item with this action stays.
bool kept_in_context_menu(ContextAction action);

// What the engine says of the place clicked.
struct ContextFacts {
  bool editable = false;  // a text field or other editable content
  bool can_undo = false;  // where the backend cannot tell, true (the system then greys the item)
  bool can_redo = false;
};

// One item of the menu shown: one of the engine's (by its position in the engine's menu), or one
// the window adds (Undo, Redo, or a separator of its own).
struct ContextEntry {
  ContextAction action = ContextAction::kOther;
  std::optional<std::size_t> engine_item = {};
  bool enabled = true;  // for added items; an engine item keeps its own state
  bool operator==(const ContextEntry&) const = default;
};

// The menu to show for the engine's `items`, top to bottom; empty: show none.
std::vector<ContextEntry> context_menu(std::span<const ContextAction> items, const ContextFacts& facts);

}  // namespace webshell::detail
