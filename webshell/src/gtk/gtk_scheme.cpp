/*
 * Serves the application's bundled assets to web views through a custom URI scheme. Registration
 * ties the scheme to a web context, and each request is then answered from memory with the status,
 * type and body that the portable code picks.
 */
#include "gtk_scheme.h"

#include "../local_scheme.h"

namespace webshell::gtk {

namespace {

void serve_local(WebKitURISchemeRequest* request, gpointer user_data) {
  auto response = detail::local_response(*static_cast<const Assets*>(user_data),
                                         webkit_uri_scheme_request_get_uri(request));
  const auto& body = response.body;
  // Copies the body, because WebKit may read the stream after this function and its response are
  // gone.
  g_autoptr(GBytes) bytes = g_bytes_new(body.bytes.data(), body.bytes.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.bytes.size()));
  webkit_uri_scheme_response_set_status(answer, response.status, response.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(answer, body.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, answer);
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, const Assets& assets) {
  std::string scheme(kLocalScheme);
  // The context keeps only the address and no destroy callback, so the assets must outlive every
  // request. The handler restores the const.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local, const_cast<Assets*>(&assets),
                                         nullptr);
  // Local: remote pages may neither load nor navigate to it. Secure: a secure context.
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace webshell::gtk
