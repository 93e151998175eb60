// WebKitGTK's script-dialog signal carries no frame: the web process knows which document calls
// alert(), confirm() or prompt(), and the view is never told. So each frame's three functions are
// wrapped, before any script of its page runs, to tell the shell the origin of their document just
// before the engine's own dialog request leaves. Both go to the view over the same connection, in
// order, so the shell reads the latest of these as the asker of the dialog that follows. The origin
// is read in a world of our own, where the page's scripts cannot reach the engine's answer. A page
// that replaces the functions only replaces its own; one that reached the engine's function some
// other way would be named as no one, never as the panel.
#include "dialog_askers.h"

#include <string>

#include "../bridge_protocol.h"
#include "../gtk_owned.h"

namespace webshell::gtk {

namespace {

struct Frame {
  GWeakRef page;
  GWeakRef frame;
};

constexpr char kWrapper[] = R"js(
(function (announce) {
  "use strict";
  const apply = Reflect.apply, owns = Object.prototype.hasOwnProperty, describe = Object.getOwnPropertyDescriptor,
        define = Object.defineProperty, up = Object.getPrototypeOf, global = globalThis;
  for (const name of ["alert", "confirm", "prompt"]) {
    for (let holder = global; holder !== null; holder = up(holder)) {
      if (!apply(owns, holder, [name])) continue;
      const own = describe(holder, name), engine = own.value;
      if (typeof engine !== "function") continue;
      const wrapped = {[name](...args) { announce(); return apply(engine, global, args); }}[name];
      define(holder, name, {value: wrapped, writable: own.writable, enumerable: own.enumerable,
                            configurable: own.configurable});
    }
  }
})
)js";

// Our own world: the page's scripts never run in it, so what it reads of a document is the engine's.
WebKitScriptWorld* reading_world() {
  static WebKitScriptWorld* world = webkit_script_world_new();
  return world;
}

std::string origin_of(WebKitFrame* frame) {
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, reading_world());
  g_autoptr(JSCValue) origin = jsc_context_evaluate(context, "self.origin", -1);
  g_autofree char* text = origin && jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr;
  jsc_context_clear_exception(context);
  return text && g_utf8_validate(text, -1, nullptr) ? text : "";
}

void announce(gpointer data) {
  auto* link = static_cast<Frame*>(data);
  g_autoptr(WebKitWebPage) page = static_cast<WebKitWebPage*>(g_weak_ref_get(&link->page));
  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&link->frame));
  if (!page || !frame) return;
  std::string origin = origin_of(frame);
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(kDialogAskerMessage, g_variant_new(kDialogAskerType, origin.c_str(),
                                                                 webkit_frame_is_main_frame(frame))),
      nullptr, nullptr, nullptr);
}

void forget(gpointer data) {
  auto* link = static_cast<Frame*>(data);
  g_weak_ref_clear(&link->page);
  g_weak_ref_clear(&link->frame);
  delete link;
}

void wrap(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* link = new Frame;
  g_weak_ref_init(&link->page, page);
  g_weak_ref_init(&link->frame, frame);
  g_autoptr(JSCValue) announcer =
      jsc_value_new_function(context, nullptr, G_CALLBACK(announce), link, forget, G_TYPE_NONE, 0);
  g_autoptr(JSCValue) wrapper = jsc_context_evaluate(context, kWrapper, -1);
  Owned<JSCValue> done(jsc_value_function_call(wrapper, JSC_TYPE_VALUE, announcer, G_TYPE_NONE));
  jsc_context_clear_exception(context);
}

}  // namespace

void name_dialog_askers() {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(wrap), nullptr);
}

}  // namespace webshell::gtk
