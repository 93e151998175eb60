/*
 * Builds the menu in passes over one list: filter the engine's items, insert Undo and Redo where
 * an editable place lacks both, tidy the separators, then empty a menu that offers nothing.
 * Tidying comes after the insertion because both earlier passes can leave separators side by side
 * or at an end.
 */
#include "context_menu.h"

#include <algorithm>

namespace webshell::detail {

namespace {

// Marks where Undo and Redo go in. They are not listed themselves, since the search runs only when
// the menu has neither.
bool edits(ContextAction action) {
  switch (action) {
    case ContextAction::kCut:
    case ContextAction::kCopy:
    case ContextAction::kPaste:
    case ContextAction::kPasteAsPlainText:
    case ContextAction::kDelete:
    case ContextAction::kSelectAll:
      return true;
    default:
      return false;
  }
}

// Drops separators at either end and any that follow another.
std::vector<ContextEntry> tidied(const std::vector<ContextEntry>& entries) {
  std::vector<ContextEntry> result;
  for (const auto& entry : entries) {
    bool separator = entry.action == ContextAction::kSeparator;
    // Compares with the last entry kept, so separators also merge when the items between them were
    // filtered out.
    if (separator && (result.empty() || result.back().action == ContextAction::kSeparator)) continue;
    result.push_back(entry);
  }
  // One removal is enough: the loop never leaves two separators together.
  if (!result.empty() && result.back().action == ContextAction::kSeparator) result.pop_back();
  return result;
}

}  // namespace

bool kept_in_context_menu(ContextAction action) {
  switch (action) {
    case ContextAction::kSeparator:
    case ContextAction::kCopy:
    case ContextAction::kCut:
    case ContextAction::kPaste:
    case ContextAction::kPasteAsPlainText:
    case ContextAction::kDelete:
    case ContextAction::kSelectAll:
    case ContextAction::kUndo:
    case ContextAction::kRedo:
    case ContextAction::kCopyLinkAddress:
    case ContextAction::kCopyImage:
    case ContextAction::kSpellingGuess:
    case ContextAction::kNoGuessesFound:
    case ContextAction::kIgnoreSpelling:
    case ContextAction::kLearnSpelling:
    case ContextAction::kInputMethods:
    case ContextAction::kUnicode:
    case ContextAction::kEmoji:
      return true;
    case ContextAction::kOther:
    case ContextAction::kOpenLink:
    case ContextAction::kOpenInNewWindow:
    case ContextAction::kDownload:
    case ContextAction::kHistory:
    case ContextAction::kInspect:
    case ContextAction::kCopyAddress:
    case ContextAction::kMediaControl:
    case ContextAction::kFormatting:
    case ContextAction::kSearchOrShare:
      return false;
  }
  // Reached only by a value that is no enumerator; without a default above, a compiler can warn
  // when a new action is not sorted.
  return false;
}

std::vector<ContextEntry> context_menu(std::span<const ContextAction> items, const ContextFacts& facts) {
  std::vector<ContextEntry> entries;
  // The index counts the engine's items, dropped ones included: kOpenLink, kCopy leaves kCopy with
  // engine_item 1.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (kept_in_context_menu(items[i])) entries.push_back({items[i], i, true});

  bool has_undo = std::ranges::any_of(entries, [](const ContextEntry& entry) {
    return entry.action == ContextAction::kUndo || entry.action == ContextAction::kRedo;
  });
  if (facts.editable && !has_undo) {
    // Before the field's editing items, as a text field's own menu has them; else at the end.
    auto at = std::ranges::find_if(entries, [](const ContextEntry& entry) { return edits(entry.action); });
    // Separators on both sides suit any position. Before kCut in kCopyImage, kSeparator, kCut they
    // give two in a row, which tidying makes one.
    std::vector<ContextEntry> added{{ContextAction::kSeparator, std::nullopt, true},
                                    {ContextAction::kUndo, std::nullopt, facts.can_undo},
                                    {ContextAction::kRedo, std::nullopt, facts.can_redo},
                                    {ContextAction::kSeparator, std::nullopt, true}};
    entries.insert(at, added.begin(), added.end());
  }
  auto result = tidied(entries);
  // Nothing left but what says nothing can be done: no menu.
  bool empty = std::ranges::all_of(result, [](const ContextEntry& entry) {
    // An editable place never ends up empty here, since Undo or Redo is present even when
    // disabled.
    return entry.action == ContextAction::kSeparator || entry.action == ContextAction::kNoGuessesFound;
  });
  if (empty) result.clear();
  return result;
}

}  // namespace webshell::detail
