// The reference window: GTK 4 + WebKitGTK and nothing else. One 1280x800 window shows the
// intro page from a custom scheme; no menu, no single instance, no policies, no settings.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

static void serve_page(WebKitURISchemeRequest* request, gpointer page) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(page);
  webkit_uri_scheme_request_finish(request, stream, (gint64)g_bytes_get_size(page), "text/html");
  g_object_unref(stream);
}

int main(int argc, char** argv) {
  gchar* text = NULL;
  gsize size = 0;
  if (argc != 2 || !g_file_get_contents(argv[1], &text, &size, NULL)) {
    g_printerr("usage: %s PAGE.html\n", argv[0]);
    return 2;
  }
  GBytes* page = g_bytes_new_take(text, size);

  gtk_init();
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "bench", serve_page, page, NULL);
  GMainLoop* loop = g_main_loop_new(NULL, FALSE);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  gtk_window_present(GTK_WINDOW(window));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
  g_main_loop_run(loop);
  return 0;
}
