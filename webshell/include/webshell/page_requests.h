#pragma once
// The texts the window draws itself when a page asks it for something: a dialog, a file, its
// context menu. They are in the application's language (see WindowConfig::page_texts); "{site}"
// stands for the name of the site that asks.
#include <string>

namespace webshell {

struct PageRequestTexts {
  // The heading of a page's alert, confirm or prompt: from the page itself or a frame of its own
  // origin, from a frame of another origin, or from a page the platform does not name.
  std::string says = "{site} says";
  std::string embedded_says = "An embedded page at {site} says";
  std::string unknown_says = "A page says";
  std::string ok = "OK";
  std::string cancel = "Cancel";
  // Offered once dialogs come in quick succession from one site: no more of them until the page
  // loads again.
  std::string stop_dialogs = "Don't let this site show more dialogs";
  // Asked when the user leaves a page that wants to be kept (beforeunload); browsers do not show
  // the page's own words here, and neither does the window.
  std::string leave_title = "Leave this page?";
  std::string leave_message = "Changes you made may not be saved.";
  std::string leave = "Leave";
  std::string stay = "Stay";
  // The file picker a page's file field opens.
  std::string choose_file = "Choose a file";
  std::string choose_files = "Choose files";
  std::string choose_folder = "Choose a folder";
  std::string choose = "Choose";
  std::string accepted_files = "Files the page accepts";
  std::string all_files = "All files";
  // Items the window adds to a text field's context menu where the engine has none.
  std::string undo = "Undo";
  std::string redo = "Redo";
};

}  // namespace webshell
