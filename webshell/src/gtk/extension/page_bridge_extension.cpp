// Loaded by WebKit into every web process. Gives each frame's page the bridge object and, when
// asked, the link-click listener. Each call goes to the shell with the URI of the frame that
// made it, read here from WebKit, so the shell never has to believe the page about who it is. It
// also tells the shell of each request of the top-level page's navigations as it leaves, with who
// started it, cancels any request for an address only the shell loads that the shell did not make,
// and names the document behind each script dialog (dialog_askers.cpp).
// No Cocoa counterpart: WKWebView gives script messages with reply (cocoa_bridge.mm) instead.
#include <webkit/webkit-web-process-extension.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "../../link_listener_script.h"
#include "../../shell_only.h"
#include "../bridge_protocol.h"
#include "../gtk_owned.h"
#include "dialog_askers.h"
#include "spare_process.h"

namespace {

using webshell::gtk::kInvokeMessage;
using webshell::gtk::kInvokeType;
using webshell::gtk::kReplyType;
using webshell::gtk::kSettingsType;
using webshell::gtk::kTopLevelRequestMessage;
using webshell::gtk::kTopLevelRequestType;

struct Settings {
  std::string global_name;
  std::vector<std::string> link_origins;  // pages of these origins get the link-click listener
  std::vector<std::string> origins;       // that may hold a permission
  std::vector<std::string> shell_only;    // address prefixes only the shell loads
};

// "scheme://host[:port]" of a frame's URI; "null" when it has no host (about:blank, data:).
std::string origin_of_uri(const char* uri) {
  g_autoptr(GUri) parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!parsed || !g_uri_get_host(parsed) || !*g_uri_get_host(parsed)) return "null";
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + g_uri_get_host(parsed);
  if (int port = g_uri_get_port(parsed); port != -1) origin += ":" + std::to_string(port);
  return origin;
}

// The page side: a frozen object with invoke(), and the listener that hands new-window links to
// the opener. Built-ins are captured now, so a page that replaces them only fools itself.
constexpr char kInstaller[] = R"js(
(function (send, name, linksToOpener) {
  "use strict";
  const stringify = JSON.stringify, parse = JSON.parse, Reply = Promise, Address = URL;
  const invoke = (operation, args) => new Reply((resolve, reject) => {
    const text = stringify(args === undefined ? {} : args);
    send(String(operation), text === undefined ? "null" : text, (reply) => resolve(parse(reply)), reject);
  });
  Object.defineProperty(window, name, {value: Object.freeze({invoke}), enumerable: false});
  if (!linksToOpener) return;
  /* link listener */
})
)js";

// Which frame a bridge belongs to; weak, since the frame may go before its script's functions.
struct FrameLink {
  GWeakRef page;
  GWeakRef frame;
  const Settings* settings;
};

using webshell::gtk::Owned;

struct PendingCall {
  Owned<JSCValue> resolve;
  Owned<JSCValue> reject;
};

// A call made for its effect: its result goes unused.
void discard(JSCValue* result) { Owned<JSCValue> unused(result); }

void settle(JSCValue* callback, const char* text) {
  discard(jsc_value_function_call(callback, G_TYPE_STRING, text, G_TYPE_NONE));
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  g_autoptr(GError) error = nullptr;
  g_autoptr(WebKitUserMessage) reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kReplyType))) {
    gboolean ok = FALSE;
    const char* text = nullptr;
    g_variant_get(parameters, "(b&s)", &ok, &text);
    settle(ok ? call->resolve.get() : call->reject.get(), text);
  } else {
    settle(call->reject.get(), error ? error->message : "the shell gave no answer");
  }
  delete call;
}

// True when the running script belongs to the frame's current document, not to one it left.
bool is_current_document(WebKitFrame* frame) {
  g_autoptr(JSCContext) current = webkit_frame_get_js_context(frame);
  return current == jsc_context_get_current();
}

void on_invoke(const char* operation, const char* args, JSCValue* resolve, JSCValue* reject, gpointer data) {
  auto* link = static_cast<FrameLink*>(data);
  g_autoptr(WebKitWebPage) page = static_cast<WebKitWebPage*>(g_weak_ref_get(&link->page));
  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&link->frame));
  if (!page || !frame || !is_current_document(frame)) return settle(reject, "the calling page is gone");
  const char* uri = webkit_frame_get_uri(frame);
  // A caller the shell will refuse unread need not have its arguments carried there.
  const auto& origins = link->settings->origins;
  if (std::find(origins.begin(), origins.end(), origin_of_uri(uri)) == origins.end()) args = "{}";
  if (!g_utf8_validate(operation, -1, nullptr) || !g_utf8_validate(args, -1, nullptr))
    return settle(reject, "the call is not valid text");
  auto* message = webkit_user_message_new(
      kInvokeMessage,
      g_variant_new(kInvokeType, operation, args, uri ? uri : "", webkit_frame_is_main_frame(frame)));
  auto* call = new PendingCall{Owned<JSCValue>(JSC_VALUE(g_object_ref(resolve))),
                               Owned<JSCValue>(JSC_VALUE(g_object_ref(reject)))};
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, call);
}

void forget_link(gpointer data) {
  auto* link = static_cast<FrameLink*>(data);
  g_weak_ref_clear(&link->page);
  g_weak_ref_clear(&link->frame);
  delete link;
}

void install(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
  const auto* settings = static_cast<const Settings*>(data);
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* link = new FrameLink;
  link->settings = settings;
  g_weak_ref_init(&link->page, page);
  g_weak_ref_init(&link->frame, frame);
  g_autoptr(JSCValue) send =
      jsc_value_new_function(context, nullptr, G_CALLBACK(on_invoke), link, forget_link, G_TYPE_NONE, 4,
                             G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  static const std::string source = webshell::with_link_listener(kInstaller);
  g_autoptr(JSCValue) installer = jsc_context_evaluate(context, source.c_str(), -1);
  bool links = std::ranges::find(settings->link_origins, origin_of_uri(webkit_frame_get_uri(frame))) !=
               settings->link_origins.end();
  discard(jsc_value_function_call(installer, JSC_TYPE_VALUE, send, G_TYPE_STRING,
                                  settings->global_name.c_str(), G_TYPE_BOOLEAN, links, G_TYPE_NONE));
  jsc_context_clear_exception(context);
}

// What the engine itself says of a request, in headers no page can set (Fetch Metadata).
struct FetchMetadata {
  std::string mode, dest, site;

  explicit FetchMetadata(WebKitURIRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    auto read = [headers](const char* name) {
      const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
      return std::string(value ? value : "");
    };
    mode = read("Sec-Fetch-Mode");
    dest = read("Sec-Fetch-Dest");
    site = read("Sec-Fetch-Site");
  }
  // A navigation of the top-level page: WebKit gives "document" to the top-level browsing context's
  // navigations only (a frame's are "iframe", a script's fetch "empty").
  bool top_level_navigation() const { return mode == "navigate" && dest == "document"; }
  // The shell's own load (webkit_web_view_load_uri, a reload it made): no document started it.
  bool by_user_agent() const { return top_level_navigation() && site == "none"; }
};

// Runs for every request of the page, in the web process, before it leaves. Frames, scripts and
// images alike come here with nothing else saying which: only the engine's own headers tell.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected,
                         gpointer data) {
  const char* target = webkit_uri_request_get_uri(request);
  if (!target) return FALSE;
  FetchMetadata metadata(request);
  const auto* settings = static_cast<const Settings*>(data);
  if (settings && webshell::detail::is_shell_only(target, settings->shell_only) && !metadata.by_user_agent())
    return TRUE;
  if (metadata.top_level_navigation() && g_utf8_validate(target, -1, nullptr) &&
      g_utf8_validate(metadata.site.c_str(), -1, nullptr))
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(
            kTopLevelRequestMessage,
            g_variant_new(kTopLevelRequestType, target, redirected != nullptr, metadata.site.c_str())),
        nullptr, nullptr, nullptr);
  return FALSE;
}

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer settings) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), settings);
}

std::vector<std::string> strings_of(GVariantIter* iter) {
  std::vector<std::string> result;
  for (const char* text = nullptr; g_variant_iter_next(iter, "&s", &text);) result.emplace_back(text);
  return result;
}

// The shell's settings; null without them. Lives as long as the web process.
const Settings* settings_from(const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE(kSettingsType))) return nullptr;
  const char* name = nullptr;
  g_autoptr(GVariantIter) link_origins = nullptr;
  g_autoptr(GVariantIter) origins = nullptr;
  g_autoptr(GVariantIter) shell_only = nullptr;
  g_variant_get(data, "(&sasasas)", &name, &link_origins, &origins, &shell_only);
  return new Settings{name ? name : "", strings_of(link_origins), strings_of(origins),
                      strings_of(shell_only)};
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* extension, const GVariant* user_data) {
  const Settings* settings = settings_from(user_data);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), const_cast<Settings*>(settings));
  webshell::gtk::end_when_unused(extension);
  webshell::gtk::name_dialog_askers();
  if (settings && !settings->global_name.empty())
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(install),
                     const_cast<Settings*>(settings));
}
