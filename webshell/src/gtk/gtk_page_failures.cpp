/*
 * Passes two WebKitGTK signals on to the window's controller, which is itself the signals' data,
 * and sorts a load's error by its domain alone.
 */
#include "gtk_page_failures.h"

namespace webshell::gtk {

namespace {

// The page is never shown past a certificate that is not valid; TRUE: no other failure follows.
gboolean on_tls_errors(WebKitWebView*, char* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer data) {
  // Without an address nothing is reported, yet the failure still counts as handled.
  if (uri) static_cast<detail::WindowController*>(data)->load_failed(uri, detail::LoadFailure::kCertificate);
  return TRUE;
}

void on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer data) {
  static_cast<detail::WindowController*>(data)->responsiveness_changed(
      webkit_web_view_get_is_web_process_responsive(view) != FALSE);
}

}  // namespace

void report_page_failures(WebKitWebView* view, detail::WindowController& controller) {
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), &controller);
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), &controller);
}

void stop_reporting_page_failures(WebKitWebView* view, detail::WindowController& controller) {
  // Matches by the data pointer, so it drops every handler on the view that has this controller as
  // its data.
  g_signal_handlers_disconnect_by_data(view, &controller);
}

detail::LoadFailure failure_of(const GError* error) {
  if (error->domain == G_TLS_ERROR) return detail::LoadFailure::kCertificate;
  if (error->domain == SOUP_SESSION_ERROR) return detail::LoadFailure::kServer;
  // Any other domain ends here, G_IO_ERROR and G_RESOLVER_ERROR among them.
  return detail::LoadFailure::kNoConnection;
}

}  // namespace webshell::gtk
