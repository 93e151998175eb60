/*
 * Decides whether a request gets a picker, spending the recorded action, then fills the plan from
 * request and texts.
 */
#include "file_picker.h"

namespace webshell::detail {

std::optional<PickerPlan> FilePickers::asked(const FileRequest& request, Clock::time_point now) {
  bool clicked = last_action_ && now >= *last_action_ && now - *last_action_ <= kGestureLasts;
  // Cleared before the refusal below, so a request refused while a picker is open also needs a new
  // action next time.
  last_action_.reset();
  if (!clicked || open_) return std::nullopt;
  open_ = true;
  PickerPlan plan;
  plan.accept = texts_.choose;
  plan.multiple = request.multiple;
  plan.directories = request.directories;
  plan.title = request.directories ? texts_.choose_folder
               : plan.multiple     ? texts_.choose_files
                                   : texts_.choose_file;
  if (request.limited && !request.directories) {
    plan.page_filter = texts_.accepted_files;
    plan.all_files = texts_.all_files;
  }
  return plan;
}

}  // namespace webshell::detail
