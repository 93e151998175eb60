#include "context_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using webshell::detail::context_menu;
using webshell::detail::ContextAction;
using webshell::detail::ContextEntry;
using webshell::detail::ContextFacts;
using A = ContextAction;

// The menu as the actions it shows, engine items by position ("3:copy"), added ones without.
std::vector<std::string> shown(const std::vector<ContextEntry>& entries) {
  auto name = [](ContextAction action) -> std::string {
    switch (action) {
      case A::kSeparator:
        return "-";
      case A::kCopy:
        return "copy";
      case A::kCut:
        return "cut";
      case A::kPaste:
        return "paste";
      case A::kDelete:
        return "delete";
      case A::kSelectAll:
        return "select all";
      case A::kUndo:
        return "undo";
      case A::kRedo:
        return "redo";
      case A::kCopyLinkAddress:
        return "copy link";
      case A::kCopyImage:
        return "copy image";
      case A::kSpellingGuess:
        return "guess";
      case A::kNoGuessesFound:
        return "no guesses";
      case A::kIgnoreSpelling:
        return "ignore";
      case A::kLearnSpelling:
        return "learn";
      case A::kEmoji:
        return "emoji";
      case A::kUnicode:
        return "unicode";
      default:
        return "?";
    }
  };
  std::vector<std::string> result;
  for (const auto& entry : entries) {
    std::string text = name(entry.action);
    if (entry.engine_item) text = std::to_string(*entry.engine_item) + ":" + text;
    if (!entry.enabled) text += " (off)";
    result.push_back(text);
  }
  return result;
}

}  // namespace

// The engine's menus as WebKitGTK proposes them, and what the window shows of each.
TEST(ContextMenu, OnlyWhatWorksInTheWindowStays) {
  struct Case {
    const char* place;
    std::vector<ContextAction> engine;
    ContextFacts facts;
    std::vector<std::string> menu;
  } cases[] = {
      {"a link", {A::kOpenLink, A::kOpenInNewWindow, A::kDownload, A::kCopyLinkAddress}, {}, {"3:copy link"}},
      {"an image", {A::kOpenInNewWindow, A::kDownload, A::kCopyImage, A::kCopyAddress}, {}, {"2:copy image"}},
      {"a linked image",
       {A::kOpenLink, A::kOpenInNewWindow, A::kDownload, A::kCopyLinkAddress, A::kSeparator,
        A::kOpenInNewWindow, A::kDownload, A::kCopyImage, A::kCopyAddress},
       {},
       {"3:copy link", "4:-", "7:copy image"}},
      {"the page", {A::kHistory, A::kHistory, A::kHistory, A::kSeparator, A::kInspect}, {}, {}},
      {"a selection on the page",
       {A::kCopy, A::kSeparator, A::kHistory, A::kHistory, A::kInspect},
       {},
       {"0:copy"}},
      {"a text field",
       {A::kCut, A::kCopy, A::kPaste, A::kDelete, A::kSeparator, A::kSelectAll, A::kEmoji, A::kSeparator,
        A::kUnicode},
       {.editable = true, .can_undo = true, .can_redo = false},
       {"undo", "redo (off)", "-", "0:cut", "1:copy", "2:paste", "3:delete", "4:-", "5:select all", "6:emoji",
        "7:-", "8:unicode"}},
      {"a misspelt word",
       {A::kSpellingGuess, A::kSpellingGuess, A::kSeparator, A::kIgnoreSpelling, A::kLearnSpelling,
        A::kSeparator, A::kCut, A::kCopy, A::kPaste, A::kDelete, A::kSeparator, A::kSelectAll},
       {.editable = true},
       {"0:guess", "1:guess", "2:-", "3:ignore", "4:learn", "5:-", "undo (off)", "redo (off)", "-", "6:cut",
        "7:copy", "8:paste", "9:delete", "10:-", "11:select all"}},
      {"a word without guesses",
       {A::kNoGuessesFound, A::kSeparator, A::kIgnoreSpelling, A::kLearnSpelling},
       {.editable = true},
       {"0:no guesses", "1:-", "2:ignore", "3:learn", "-", "undo (off)", "redo (off)"}},
      {"media",
       {A::kMediaControl, A::kMediaControl, A::kSeparator, A::kOpenInNewWindow, A::kDownload},
       {},
       {}},
      {"a field the engine can undo in",
       {A::kUndo, A::kRedo, A::kSeparator, A::kCut},
       {.editable = true},
       {"0:undo", "1:redo", "2:-", "3:cut"}},
      {"nothing to offer but no guesses", {A::kNoGuessesFound, A::kSeparator, A::kOther}, {}, {}},
      {"formatting and searching",
       {A::kFormatting, A::kSearchOrShare, A::kOther, A::kSeparator, A::kCopy},
       {},
       {"4:copy"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(context_menu(c.engine, c.facts)), c.menu) << c.place;
}
