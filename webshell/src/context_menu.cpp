#include "context_menu.h"

#include <algorithm>

namespace webshell::detail {

namespace {

bool edits(MenuAction action) {
  switch (action) {
    case MenuAction::kCut:
    case MenuAction::kCopy:
    case MenuAction::kPaste:
    case MenuAction::kPasteAsPlainText:
    case MenuAction::kDelete:
    case MenuAction::kSelectAll:
      return true;
    default:
      return false;
  }
}

// Drops separators at either end and any that follow another.
std::vector<ContextEntry> tidied(const std::vector<ContextEntry>& entries) {
  std::vector<ContextEntry> result;
  for (const auto& entry : entries) {
    bool separator = entry.action == MenuAction::kSeparator;
    if (separator && (result.empty() || result.back().action == MenuAction::kSeparator)) continue;
    result.push_back(entry);
  }
  if (!result.empty() && result.back().action == MenuAction::kSeparator) result.pop_back();
  return result;
}

}  // namespace

bool kept_in_context_menu(MenuAction action) {
  switch (action) {
    case MenuAction::kSeparator:
    case MenuAction::kCopy:
    case MenuAction::kCut:
    case MenuAction::kPaste:
    case MenuAction::kPasteAsPlainText:
    case MenuAction::kDelete:
    case MenuAction::kSelectAll:
    case MenuAction::kUndo:
    case MenuAction::kRedo:
    case MenuAction::kCopyLinkAddress:
    case MenuAction::kCopyImage:
    case MenuAction::kSpellingGuess:
    case MenuAction::kNoGuessesFound:
    case MenuAction::kIgnoreSpelling:
    case MenuAction::kLearnSpelling:
    case MenuAction::kInputMethods:
    case MenuAction::kUnicode:
    case MenuAction::kEmoji:
      return true;
    case MenuAction::kOther:
    case MenuAction::kOpenLink:
    case MenuAction::kOpenInNewWindow:
    case MenuAction::kDownload:
    case MenuAction::kHistory:
    case MenuAction::kInspect:
    case MenuAction::kCopyAddress:
    case MenuAction::kMediaControl:
    case MenuAction::kFormatting:
    case MenuAction::kSearchOrShare:
      return false;
  }
  return false;
}

std::vector<ContextEntry> context_menu(std::span<const MenuAction> items, const ContextFacts& facts) {
  std::vector<ContextEntry> entries;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (kept_in_context_menu(items[i])) entries.push_back({items[i], i, true});

  bool has_undo = std::ranges::any_of(entries, [](const ContextEntry& entry) {
    return entry.action == MenuAction::kUndo || entry.action == MenuAction::kRedo;
  });
  if (facts.editable && !has_undo) {
    // Before the field's editing items, as a text field's own menu has them; else at the end.
    auto at = std::ranges::find_if(entries, [](const ContextEntry& entry) { return edits(entry.action); });
    std::vector<ContextEntry> added{{MenuAction::kSeparator, std::nullopt, true},
                                    {MenuAction::kUndo, std::nullopt, facts.can_undo},
                                    {MenuAction::kRedo, std::nullopt, facts.can_redo},
                                    {MenuAction::kSeparator, std::nullopt, true}};
    entries.insert(at, added.begin(), added.end());
  }
  auto result = tidied(entries);
  // Nothing left but what says nothing can be done: no menu.
  bool empty = std::ranges::all_of(result, [](const ContextEntry& entry) {
    return entry.action == MenuAction::kSeparator || entry.action == MenuAction::kNoGuessesFound;
  });
  if (empty) result.clear();
  return result;
}

}  // namespace webshell::detail
