/*
 * Answers WebKit's requests for the local scheme from the built-in assets, and gives each accepted
 * download a place on disk. Two functions register callbacks on a context and a session; from then
 * on WebKit drives the rest. A started download is first put to window_accepts_download, which can
 * come back here through requesting_origin, and only an accepted one gets the handler that picks
 * its path. becomes_download serves an earlier moment, when a window judges a response.
 */
#include "gtk_scheme.h"

#include "../download_place.h"
#include "../local_scheme.h"
#include "../window_controller.h"
#include "gtk_platform.h"

namespace webshell::gtk {

namespace {

void serve_local(WebKitURISchemeRequest* request, gpointer user_data) {
  auto response = detail::local_response(*static_cast<const Assets*>(user_data),
                                         webkit_uri_scheme_request_get_uri(request));
  const auto& body = response.body;
  // g_bytes_new copies the body, so WebKit can go on reading the stream after `response` is gone.
  g_autoptr(GBytes) bytes = g_bytes_new(body.bytes.data(), body.bytes.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.bytes.size()));
  webkit_uri_scheme_response_set_status(answer, response.status, response.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(answer, body.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer);
}

// Downloads go to the user's downloads folder under a name of their own: left to itself WebKit
// would refuse a second download of the same name.
gboolean place_download(WebKitDownload* download, const char* suggested, gpointer) {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  auto path = detail::download_destination(special ? special : fallback, suggested ? suggested : "");
  if (!path) {
    webkit_download_cancel(download);  // nowhere to save
    return TRUE;
  }
  // TRUE, here as after the cancel, tells WebKit the signal is handled, so its own choice of
  // destination does not run.
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  if (!window_accepts_download(download)) return webkit_download_cancel(download);
  g_signal_connect(download, "decide-destination", G_CALLBACK(place_download), nullptr);
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const Assets& assets) {
  std::string scheme(kLocalScheme);
  // WebKit keeps the address of `assets` and is given no destroy function, so the caller must keep
  // the object alive while this context can still request pages. The const_cast only fits the
  // gpointer parameter: serve_local reads it as const again.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local, const_cast<Assets*>(&assets),
                                         nullptr);
  // Local: remote pages may neither load nor navigate to it. Secure: a secure context.
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

void handle_downloads(WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

bool becomes_download(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  auto* headers =
      webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(decision));
  g_autofree char* disposition = nullptr;
  // Without headers or a disposition the response is shown. The comparison ignores case, so
  // "Attachment" counts and "inline" does not.
  if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

std::string requesting_origin(WebKitDownload* download) {
  auto* request = webkit_download_get_request(download);
  const char* uri = webkit_uri_request_get_uri(request);
  // Tested before the referrer because a blob address carries the origin that created it. With
  // neither to go by the answer is "null", the standard text of an opaque origin, not an empty
  // string.
  if (uri && g_str_has_prefix(uri, "blob:")) return detail::standard_origin_of(uri);
  auto* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referrer ? detail::standard_origin_of(referrer) : "null";
}

}  // namespace webshell::gtk
