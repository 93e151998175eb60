/*
 * Answers what a page asks of its window: script dialogs, file pickers and the context menu.
 * PageRequests receives the view's signals and puts each request to a decision (dialogs_,
 * pickers_, detail::context_menu); a dialog or picker that gets no plan is refused at once. A plan
 * becomes a ScriptDialogWindow or a FileChooser, at most one of each at a time, whose callback
 * returns through close_dialog or close_picker and frees it. The engine's request is held by
 * reference until it is answered. Who asks for a dialog arrives earlier, as a user message, and
 * waits in next_asker_.
 */
#include "gtk_page_requests.h"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "../context_menu.h"
#include "bridge_protocol.h"
#include "gtk_menu.h"

namespace webshell::gtk {

namespace {

using detail::ContextAction;
using detail::DialogKind;

// A steady clock, so that setting the system's time neither stretches nor shortens the intervals
// the decisions measure.
std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

DialogKind kind_of(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return DialogKind::kAlert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return DialogKind::kConfirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return DialogKind::kPrompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return DialogKind::kLeave;
  }
  // Reached only by a value the enum does not name; an alert needs no answer beyond being closed.
  return DialogKind::kAlert;
}

// GTK's text functions require UTF-8, so each invalid byte sequence is replaced by U+FFFD: "a", a
// stray 0xFF and "b" come out as three characters. Null becomes the empty string.
std::string valid_text(const char* text) {
  if (!text) return "";
  g_autofree char* valid = g_utf8_make_valid(text, -1);
  return valid;
}

// Sets the answer without closing the dialog. An alert has nothing to set. A dismissed prompt
// keeps its text unset, which script sees as null, while an accepted empty field gives "".
void tell_page(WebKitScriptDialog* dialog, DialogKind kind, const detail::DialogAnswer& answer) {
  if (kind == DialogKind::kConfirm || kind == DialogKind::kLeave)
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.accepted);
  if (kind == DialogKind::kPrompt && answer.accepted)
    webkit_script_dialog_prompt_set_text(dialog, answer.text.c_str());
}

// Folds the engine's stock actions into the kinds the menu's decision knows. Separators are told
// apart first, since they carry no stock action to switch on.
ContextAction action_of(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return ContextAction::kSeparator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return ContextAction::kCopy;
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return ContextAction::kCut;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return ContextAction::kPaste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return ContextAction::kPasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return ContextAction::kDelete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return ContextAction::kSelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return ContextAction::kCopyLinkAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return ContextAction::kCopyImage;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      return ContextAction::kSpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      return ContextAction::kNoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      return ContextAction::kIgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return ContextAction::kLearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return ContextAction::kInputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      return ContextAction::kUnicode;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return ContextAction::kEmoji;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      return ContextAction::kOpenLink;
    // The same kind as a plain open, unlike images, frames and media below; a menu with both link
    // items therefore yields kOpenLink twice, told apart only by position.
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return ContextAction::kOpenLink;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return ContextAction::kOpenInNewWindow;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      return ContextAction::kDownload;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return ContextAction::kHistory;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return ContextAction::kInspect;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
      return ContextAction::kCopyAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
      return ContextAction::kMediaControl;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
      return ContextAction::kFormatting;
    // Also takes the actions a newer engine may add, so an unknown item never passes for a known
    // one.
    default:
      return ContextAction::kOther;
  }
}

// An item of the window's own that runs an editing command in the view.
WebKitContextMenuItem* editing_item(WebKitWebView* view, const char* name, const char* command,
                                    const std::string& label, bool enabled) {
  g_autoptr(GSimpleAction) action = g_simple_action_new(name, nullptr);
  g_simple_action_set_enabled(action, enabled);
  // The action owns a copy of the command's name and frees it when it goes, so the handler can
  // read it however late the item is chosen.
  g_object_set_data_full(G_OBJECT(action), "webshell-command", g_strdup(command), g_free);
  // Tied to the view: GLib drops the handler when the view is finalized, so an action that
  // outlives it runs nothing.
  g_signal_connect_object(
      action, "activate", G_CALLBACK(+[](GSimpleAction* action, GVariant*, gpointer view) {
        auto* command = static_cast<const char*>(g_object_get_data(G_OBJECT(action), "webshell-command"));
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(view), command);
      }),
      view, GConnectFlags{});
  // The item holds a reference of its own; the one dropped on return is only this function's.
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr);
}

// The window's own keys for Close and Quit (those it takes before the page does) work while the
// dialog is up, as they do over the page: they act on the window.
void mirror_shell_keys(GtkWindow* dialog, GtkWindow* parent) {
  GtkEventController* mirror = gtk_shortcut_controller_new();
  g_autoptr(GListModel) controllers = gtk_widget_observe_controllers(GTK_WIDGET(parent));
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    // g_list_model_get_item() hands over a reference, here and in the inner loop, so each item is
    // released at the end of its round.
    g_autoptr(GtkEventController) controller = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i));
    // The capture phase is what marks keys taken before the page; shortcut controllers in other
    // phases are left out.
    if (!GTK_IS_SHORTCUT_CONTROLLER(controller) ||
        gtk_event_controller_get_propagation_phase(controller) != GTK_PHASE_CAPTURE)
      continue;
    auto* shortcuts = G_LIST_MODEL(controller);
    for (guint j = 0; j < g_list_model_get_n_items(shortcuts); ++j) {
      g_autoptr(GtkShortcut) shortcut = GTK_SHORTCUT(g_list_model_get_item(shortcuts, j));
      GtkShortcutAction* action = gtk_shortcut_get_action(shortcut);
      // Only a named action can be repeated from another window, as its name is all that is needed
      // to activate it on the parent.
      if (!GTK_IS_NAMED_ACTION(action)) continue;
      // The parent is looked up when the key is pressed, not captured, so a dialog that has lost
      // its parent returns FALSE and the key goes on. The callback action owns the copied name and
      // frees it with g_free.
      auto* on_parent = gtk_callback_action_new(
          +[](GtkWidget* dialog, GVariant*, gpointer name) -> gboolean {
            GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
            return parent &&
                   gtk_widget_activate_action(GTK_WIDGET(parent), static_cast<const char*>(name), nullptr);
          },
          g_strdup(gtk_named_action_get_action_name(GTK_NAMED_ACTION(action))), g_free);
      // gtk_shortcut_new() takes over both arguments, but the trigger is only borrowed from the
      // parent's shortcut, hence the extra reference.
      gtk_shortcut_controller_add_shortcut(
          GTK_SHORTCUT_CONTROLLER(mirror),
          gtk_shortcut_new(GTK_SHORTCUT_TRIGGER(g_object_ref(gtk_shortcut_get_trigger(shortcut))),
                           on_parent));
    }
  }
  // The same phase as on the parent, so that these keys come before the dialog's text field. The
  // widget then takes over the controller, which is why it is not released here.
  gtk_event_controller_set_propagation_phase(mirror, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(GTK_WIDGET(dialog), mirror);
}

}  // namespace

// A page's dialog: heading, the page's message as plain text, a text field for a prompt, the offer
// to stop further dialogs when the plan has one, and its buttons. Return takes the default button,
// Escape and the window's close button the other one.
class ScriptDialogWindow {
 public:
  using Answered = std::function<void(bool accepted, std::string text, bool stop)>;

  // The dialog is on screen when the constructor returns. `answered` runs at most once, whether
  // through a button, Escape, the close button or the window's destruction.
  ScriptDialogWindow(GtkWindow* parent, const detail::DialogPlan& plan, Answered answered)
      : answered_(std::move(answered)) {
    // GTK keeps its own reference to a toplevel window and drops it on destruction. This one keeps
    // the object valid after that, so the destructor can still disconnect from it.
    window_.reset(GTK_WINDOW(g_object_ref_sink(
        g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr))));
    GtkWindow* window = window_.get();
    gtk_window_set_title(window, plan.title.c_str());
    gtk_window_set_transient_for(window, parent);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_destroy_with_parent(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_default_size(window, 420, -1);
    // One of the application's windows, as the desktop groups them.
    if (GtkApplication* application = gtk_window_get_application(parent))
      gtk_window_set_application(window, application);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    // The four setters share one signature, so one loop gives every side the same margin.
    for (auto set : {gtk_widget_set_margin_top, gtk_widget_set_margin_bottom, gtk_widget_set_margin_start,
                     gtk_widget_set_margin_end})
      set(box, 18);
    gtk_window_set_child(window, box);
    gtk_box_append(GTK_BOX(box), heading(plan.title));
    gtk_box_append(GTK_BOX(box), message(plan.message));
    if (plan.input) {
      entry_ = gtk_entry_new();
      gtk_editable_set_text(GTK_EDITABLE(entry_), plan.text.c_str());
      // Return in the field activates the window's default widget, which is the accept button set
      // below.
      gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
      gtk_box_append(GTK_BOX(box), entry_);
    }
    if (!plan.stop.empty()) {
      stop_ = gtk_check_button_new_with_label(plan.stop.c_str());
      gtk_box_append(GTK_BOX(box), stop_);
    }
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    gtk_box_append(GTK_BOX(box), buttons);
    // No label, no second button: an alert's single button accepts, while Escape and the close
    // button still answer false.
    if (!plan.cancel.empty()) add_button(buttons, plan.cancel, false);
    GtkWidget* accept = add_button(buttons, plan.accept, true);
    gtk_widget_add_css_class(accept, "suggested-action");
    gtk_window_set_default_widget(window, accept);

    // Left in the default bubble phase, so the focused widget sees Escape first, unlike the
    // mirrored keys.
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType{}),
                         gtk_callback_action_new(
                             +[](GtkWidget*, GVariant*, gpointer self) -> gboolean {
                               static_cast<ScriptDialogWindow*>(self)->answer(false);
                               return TRUE;
                             },
                             this, nullptr)));
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
    mirror_shell_keys(window, parent);
    // TRUE keeps GTK from destroying the window itself: that is left to the destructor, once the
    // owner lets go in response to the answer. After answer() this object may be gone, so nothing
    // here touches it again.
    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                       static_cast<ScriptDialogWindow*>(self)->answer(false);
                       return TRUE;
                     }),
                     this);
    // Gone with the window it belongs to: the page is told it was dismissed.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* self = static_cast<ScriptDialogWindow*>(data);
                       // Set before answering, because the answer can delete this object and its
                       // destructor must not destroy the window a second time.
                       self->destroyed_ = true;
                       self->answer(false);
                     }),
                     this);
    // Focus on the button (or the field), not on the message, which would come up selected.
    gtk_window_set_focus(window, entry_ ? entry_ : accept);
    gtk_window_present(window);
  }

  ~ScriptDialogWindow() {
    // Disconnected first: gtk_window_destroy() emits "destroy", whose handler would otherwise call
    // back into an object already being destroyed.
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    if (!destroyed_) gtk_window_destroy(window_.get());
  }
  ScriptDialogWindow(const ScriptDialogWindow&) = delete;
  ScriptDialogWindow& operator=(const ScriptDialogWindow&) = delete;

 private:
  static GtkWidget* heading(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_widget_add_css_class(label, "heading");
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    PangoAttrList* bold = pango_attr_list_new();
    // The list takes over the attribute, and the label takes its own reference to the list, so
    // only the list is released here.
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), bold);
    pango_attr_list_unref(bold);
    return label;
  }

  // Plain text, never markup; a long one scrolls.
  static GtkWidget* message(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    // Breaks inside a word when there is no other place, so a long address without spaces wraps
    // instead of widening the dialog.
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    GtkWidget* scroller = gtk_scrolled_window_new();
    // Never scrolls sideways, which makes the label wrap to the width. The height follows the text
    // up to 320 pixels, and beyond that a vertical scroll bar appears.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 320);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), label);
    return scroller;
  }

  GtkWidget* add_button(GtkWidget* box, const std::string& label, bool accepts) {
    GtkWidget* button = gtk_button_new_with_label(label.c_str());
    // The answer travels on the button as an integer stored in a pointer, so one handler serves
    // both buttons; a missing value would read as 0, false.
    g_object_set_data(G_OBJECT(button), "webshell-accepts", GINT_TO_POINTER(accepts));
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer self) {
                       bool accepts =
                           GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "webshell-accepts"));
                       static_cast<ScriptDialogWindow*>(self)->answer(accepts);
                     }),
                     this);
    gtk_box_append(GTK_BOX(box), button);
    return button;
  }

  // Once; what runs after it may delete this.
  void answer(bool accepted) {
    // Emptied before the call, so an answer that leads to another one, such as through the
    // window's destruction, finds nothing to run. The local copy also keeps the callable alive
    // when it deletes this object and the member with it.
    auto answered = std::exchange(answered_, nullptr);
    if (!answered) return;
    std::string text = entry_ ? gtk_editable_get_text(GTK_EDITABLE(entry_)) : "";
    bool stop = stop_ && gtk_check_button_get_active(GTK_CHECK_BUTTON(stop_));
    answered(accepted, std::move(text), stop);
  }

  Owned<GtkWindow> window_;
  bool destroyed_ = false;
  GtkWidget* entry_ = nullptr;  // owned by the window
  // Null when the plan offers no way to stop further dialogs; the answer then carries false.
  GtkWidget* stop_ = nullptr;
  // Empty once the dialog is answered.
  Answered answered_;
};

// The system's file chooser for one request of a file field. GtkFileDialog (GTK 4.10) replaces
// GtkFileChooserNative; Debian 12 has GTK 4.8, where only this one exists.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
class FileChooser {
 public:
  using Closed = std::function<void()>;

  // Opens at once and holds the request, since the answer comes after the engine's signal has
  // returned. `closed` runs only when the user responds, not when this object is destroyed first.
  FileChooser(GtkWindow* parent, WebKitFileChooserRequest* request, const detail::PickerPlan& plan,
              const std::string& cancel, Closed closed)
      : request_(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))), closed_(std::move(closed)) {
    // A native dialog is not a widget and has no floating reference: the new object is already
    // owned, so it is not sunk as the dialog window is.
    chooser_.reset(gtk_file_chooser_native_new(
        plan.title.c_str(), parent,
        plan.directories ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        plan.accept.c_str(), cancel.c_str()));
    auto* chooser = GTK_FILE_CHOOSER(chooser_.get());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, plan.multiple);
    // Null when the field names no types; the chooser then has no filters and lists everything.
    if (GtkFileFilter* page = webkit_file_chooser_request_get_mime_types_filter(request);
        page && !plan.page_filter.empty()) {
      gtk_file_filter_set_name(page, plan.page_filter.c_str());
      gtk_file_chooser_add_filter(chooser, page);
      g_autoptr(GtkFileFilter) all = gtk_file_filter_new();
      gtk_file_filter_set_name(all, plan.all_files.c_str());
      gtk_file_filter_add_pattern(all, "*");
      gtk_file_chooser_add_filter(chooser, all);
      // Starts on the page's types, but the second filter lets the user choose any file, so those
      // types are a preference and no guarantee.
      gtk_file_chooser_set_filter(chooser, page);
    }
    g_signal_connect(chooser_.get(), "response", G_CALLBACK(on_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
  }

  // Still open: the field gets no file.
  ~FileChooser() {
    g_signal_handlers_disconnect_by_data(chooser_.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser_.get()));
    // Empty once on_response has taken it, so a request is never answered twice.
    if (request_) webkit_file_chooser_request_cancel(request_.get());
  }
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

 private:
  // Only files on this machine's file system reach the page (a portal gives such paths too).
  static void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* self = static_cast<FileChooser*>(data);
    // Taken out first: from here on this function owes the answer, and the destructor no longer
    // cancels.
    auto request = std::move(self->request_);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
      g_autoptr(GListModel) files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
      for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
        g_autoptr(GFile) file = G_FILE(g_list_model_get_item(files, i));
        g_autofree char* path = g_file_get_path(file);
        // g_file_get_path() gives null for a file without a local path, such as one on some remote
        // locations; it is left out while the others still go through.
        if (path) paths.emplace_back(path);
      }
    }
    // Covers a dismissed chooser as well as an accepted one where no file had a path.
    if (paths.empty()) {
      webkit_file_chooser_request_cancel(request.get());
    } else {
      // The engine expects an array ended by null: two files give {"/a", "/b", nullptr}. The
      // pointers borrow from `paths`, which must stay unchanged until the call below.
      std::vector<const char*> list;
      for (const auto& path : paths) list.push_back(path.c_str());
      list.push_back(nullptr);
      webkit_file_chooser_request_select_files(request.get(), list.data());
    }
    // Moved to a local because the callback destroys this object, and with it the member that
    // would otherwise be running.
    if (auto closed = std::exchange(self->closed_, nullptr)) closed();  // may delete self
  }

  Owned<GtkFileChooserNative> chooser_;
  Owned<WebKitFileChooserRequest> request_;  // until answered
  Closed closed_;
};
G_GNUC_END_IGNORE_DEPRECATIONS

PageRequests::PageRequests(GtkWindow* window, WebKitWebView* view, const PageRequestTexts& texts,
                           std::string own_name)
    : window_(window),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      texts_(texts),
      dialogs_(texts, std::move(own_name)),
      pickers_(texts) {
  // Every handler gets `this` as its data, which lets the destructor drop them all with one call.
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), this);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_message), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  // The user's own input in the view: what lets a file field open the picker.
  GtkEventController* input = gtk_event_controller_legacy_new();
  // The capture phase sees the event before the web view does, so the time of a click is noted
  // before the page can react by opening a file field.
  gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
  g_signal_connect(input, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
                     auto type = gdk_event_get_event_type(event);
                     // Only the start of an action counts: pointer motion, scrolling and releases
                     // do not.
                     if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN)
                       static_cast<PageRequests*>(self)->pickers_.user_acted(now());
                     return FALSE;  // the page gets the event as ever
                   }),
                   this);
  // gtk_widget_add_controller() takes over the original reference. The second one keeps the
  // controller valid for the destructor even if the view has dropped it.
  input_.reset(GTK_EVENT_CONTROLLER(g_object_ref(input)));
  gtk_widget_add_controller(GTK_WIDGET(view), input);
}

PageRequests::~PageRequests() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(input_.get(), this);
  // A view already disposed has let go of its controllers, and removing one that is not on the
  // widget is an error in GTK.
  if (gtk_event_controller_get_widget(input_.get()) == GTK_WIDGET(view_.get()))
    gtk_widget_remove_controller(GTK_WIDGET(view_.get()), input_.get());
  // Requests still open are answered before the members go: destroying the picker cancels its
  // request, and the dialog gets the answer for one nobody responded to.
  picker_.reset();
  close_dialog(detail::ScriptDialogs::unanswered(current_kind_), false);
}

gboolean PageRequests::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves other messages to other handlers. One with this name is always consumed, but with
  // parameters of the wrong type it changes nothing.
  if (g_strcmp0(webkit_user_message_get_name(message), kDialogAskerMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kDialogAskerType))) return TRUE;
  const char* origin = nullptr;
  gboolean main_frame = FALSE;
  // The & borrows the string from the variant, so there is nothing to free. kDialogAskerType has
  // to agree with this format, since the check above is what makes the read valid.
  g_variant_get(parameters, "(&sb)", &origin, &main_frame);
  static_cast<PageRequests*>(data)->next_asker_ = detail::DialogAsker{origin, main_frame != FALSE};
  return TRUE;
}

gboolean PageRequests::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<PageRequests*>(data);
  DialogKind kind = kind_of(dialog);
  // A page being left asks through the engine, not a script call: no one names it.
  auto asker = std::exchange(self->next_asker_, std::nullopt);
  // An empty asker stands for an unknown one. A leave dialog discards even a name that was
  // waiting.
  if (kind == DialogKind::kLeave || !asker) asker = detail::DialogAsker{};
  std::string message = valid_text(webkit_script_dialog_get_message(dialog));
  // The default text is read for prompts only, as the engine's getter accepts no other kind.
  std::string default_text =
      kind == DialogKind::kPrompt ? valid_text(webkit_script_dialog_prompt_get_default_text(dialog)) : "";
  // One at a time: the engine asks for the next only once this one is answered.
  auto plan = self->dialog_ ? std::nullopt : self->dialogs_.asked(kind, *asker, message, default_text, now());
  if (!plan) {
    tell_page(dialog, kind, detail::ScriptDialogs::unanswered(kind));
    return TRUE;  // the engine closes it as this returns
  }
  // The dialog stays open after TRUE is returned, because show_dialog takes a reference to it; the
  // page's script waits until close_dialog.
  self->show_dialog(dialog, *plan, *asker);
  return TRUE;
}

void PageRequests::show_dialog(WebKitScriptDialog* dialog, const detail::DialogPlan& plan,
                               detail::DialogAsker asker) {
  // Stored before the window is built, as the window's callback ends in close_dialog, which does
  // nothing without current_.
  current_ = webkit_script_dialog_ref(dialog);
  current_kind_ = plan.kind;
  current_asker_ = std::move(asker);
  dialog_ =
      std::make_unique<ScriptDialogWindow>(window_, plan, [this](bool accepted, std::string text, bool stop) {
        close_dialog({accepted, std::move(text)}, stop);
      });
}

// The one way a shown dialog ends, whether by the user, a lost web process or the destructor.
// Without a current dialog it does nothing.
void PageRequests::close_dialog(const detail::DialogAnswer& answer, bool stop) {
  if (!current_) return;
  // Cleared before anything else, so a nested call finds no dialog and returns.
  WebKitScriptDialog* dialog = std::exchange(current_, nullptr);
  // The answer has to be set before closing, since closing is what sends it to the page; the
  // reference from show_dialog goes last.
  tell_page(dialog, current_kind_, answer);
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  dialogs_.answered(current_asker_, stop, now());
  // Last, because this may delete the window whose answer() is still running further up the stack;
  // that function touches no member after its callback.
  dialog_.reset();
}

gboolean PageRequests::on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto* self = static_cast<PageRequests*>(data);
  const char* const* types = webkit_file_chooser_request_get_mime_types(request);
  detail::FileRequest asked{.multiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE,
                            .directories = false,  // WebKitGTK does not say whether a field takes folders
                            .limited = types && types[0]};
  // A second request while a chooser is open is refused without asking pickers_, and its field
  // gets no file.
  auto plan = self->picker_ ? std::nullopt : self->pickers_.asked(asked, now());
  if (!plan) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  // The callback may hold a bare pointer, because the chooser belongs to this object and cannot
  // outlive it.
  self->picker_ = std::make_unique<FileChooser>(self->window_, request, *plan, self->texts_.cancel,
                                                [self] { self->close_picker(); });
  return TRUE;
}

// Runs from inside the chooser's response handler and deletes that chooser, so the handler does
// nothing after it.
void PageRequests::close_picker() {
  pickers_.closed();
  picker_.reset();
}

// The engine's menu, kept where it works in the window and rebuilt in the decision's order. A menu
// with nothing left is not shown.
gboolean PageRequests::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                       gpointer data) {
  auto* self = static_cast<PageRequests*>(data);
  // The references keep the items alive when the menu is emptied below. Both lists run in step:
  // for Copy and Reload, actions is {kCopy, kHistory}, and an entry with engine_item 0 puts
  // items[0], Copy, back.
  std::vector<Owned<WebKitContextMenuItem>> items;
  std::vector<ContextAction> actions;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    items.emplace_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(entry)));
    actions.push_back(action_of(entry));
  }
  WebKitEditorState* editor = webkit_web_view_get_editor_state(view);
  detail::ContextFacts facts{.editable = webkit_hit_test_result_context_is_editable(hit) != FALSE,
                             .can_undo = editor && webkit_editor_state_is_undo_available(editor),
                             .can_redo = editor && webkit_editor_state_is_redo_available(editor)};
  auto entries = detail::context_menu(actions, facts);
  // TRUE tells the engine that the menu is dealt with, so none opens.
  if (entries.empty()) return TRUE;
  // The engine has put the menu's popover on the view by now; it fills and opens it after this.
  name_popover_menu_items(GTK_WIDGET(view));
  webkit_context_menu_remove_all(menu);
  for (const auto& entry : entries) {
    // Tests whether there is an index, not its value, so item 0 counts too. An entry without one
    // is made here if it is a separator, undo or redo, and otherwise skipped.
    if (entry.engine_item)
      webkit_context_menu_append(menu, items[*entry.engine_item].get());
    else if (entry.action == ContextAction::kSeparator)
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    else if (entry.action == ContextAction::kUndo)
      webkit_context_menu_append(
          menu, editing_item(view, "undo", WEBKIT_EDITING_COMMAND_UNDO, self->texts_.undo, entry.enabled));
    else if (entry.action == ContextAction::kRedo)
      webkit_context_menu_append(
          menu, editing_item(view, "redo", WEBKIT_EDITING_COMMAND_REDO, self->texts_.redo, entry.enabled));
  }
  // FALSE lets the engine show its menu, now with the entries put in above.
  return FALSE;
}

// A word of who asks holds only for the dialog that follows it at once.
void PageRequests::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageRequests*>(data);
  self->next_asker_.reset();
  // Only at the commit does the new document replace the old one; a load that has merely started
  // may still fail and leave the page in place.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  self->dialogs_.page_loaded(uri ? uri : "");
}

// The page that asked is gone: so is its dialog.
void PageRequests::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                             gpointer data) {
  auto* self = static_cast<PageRequests*>(data);
  self->next_asker_.reset();
  // Answered although no page is left to hear it: this releases the engine's dialog and takes the
  // window down. It does nothing when no dialog is up.
  self->close_dialog(detail::ScriptDialogs::unanswered(self->current_kind_), false);
  // Destroying the chooser cancels the request but does not run its callback, so pickers_ is told
  // separately, even when no chooser was open.
  self->picker_.reset();
  self->pickers_.closed();
}

}  // namespace webshell::gtk
