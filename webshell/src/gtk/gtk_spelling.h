#pragma once
// Spell checking that reads its dictionaries only once the user may type. Reading Brazilian
// Portuguese's hunspell dictionary takes about a quarter of a CPU-second and keeps 26 MB in the
// process for good; a window that is only watched never needs it. No Cocoa counterpart: macOS
// checks spelling itself. Main thread.
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

namespace webshell::gtk {

class Spelling {
 public:
  Spelling(WebKitWebContext* context, std::vector<std::string> languages)
      : context_(context), languages_(std::move(languages)) {}

  // Turns checking on in `languages` (nothing when there are none); once.
  void start();
  bool started() const { return started_ || languages_.empty(); }

 private:
  WebKitWebContext* context_;  // the platform's, which outlives every window
  std::vector<std::string> languages_;
  bool started_ = false;
};

// Starts `spelling` at the first key pressed in `view` or when the pointer first moves onto a field
// of its page: before the page has any text of the user's to check.
void start_spelling_before_typing(WebKitWebView* view, std::shared_ptr<Spelling> spelling);

}  // namespace webshell::gtk
