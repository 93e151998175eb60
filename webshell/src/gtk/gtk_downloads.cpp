#include "gtk_downloads.h"

#include "../download_place.h"
#include "../window_controller.h"
#include "gtk_platform.h"

namespace webshell::gtk {

namespace {

constexpr char kFailed[] = "webshell-download-failed";

// Downloads go to the user's downloads folder under a name of their own: left to itself WebKit
// would refuse a second download of the same name.
gboolean place_download(WebKitDownload* download, const char* suggested, gpointer) {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  g_autofree char* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  auto path = detail::download_destination(special ? special : fallback, suggested ? suggested : "");
  if (!path) {
    webkit_download_cancel(download);  // nowhere to save: reported as failed
    return TRUE;
  }
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

// The file's name as far as it is known: where it was being saved, else what the server named it.
std::string name_of(WebKitDownload* download) {
  if (const char* destination = webkit_download_get_destination(download)) {
    g_autofree char* name = g_path_get_basename(destination);
    return name;
  }
  WebKitURIResponse* response = webkit_download_get_response(download);
  const char* suggested = response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
  return suggested ? suggested : "";
}

// "failed" comes before "finished", which every download ends with.
void on_failed(WebKitDownload* download, GError*, gpointer) {
  g_object_set_data(G_OBJECT(download), kFailed, GINT_TO_POINTER(1));
}

void on_finished(WebKitDownload* download, gpointer) {
  auto* view = webkit_download_get_web_view(download);
  auto* controller = view ? window_controller_of(view) : nullptr;
  if (!controller) return;  // its window is gone
  const char* destination = webkit_download_get_destination(download);
  if (g_object_get_data(G_OBJECT(download), kFailed) || !destination)
    controller->download_failed(name_of(download));
  else
    controller->download_finished(destination);
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  if (!window_accepts_download(download)) return webkit_download_cancel(download);
  g_signal_connect(download, "decide-destination", G_CALLBACK(place_download), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void handle_downloads(WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), nullptr);
}

bool becomes_download(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  auto* headers =
      webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(decision));
  g_autofree char* disposition = nullptr;
  if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  return g_ascii_strcasecmp(disposition, "attachment") == 0;
}

std::string requesting_origin(WebKitDownload* download) {
  auto* request = webkit_download_get_request(download);
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri && g_str_has_prefix(uri, "blob:")) return detail::standard_origin_of(uri);
  auto* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referrer ? detail::standard_origin_of(referrer) : "null";
}

}  // namespace webshell::gtk
