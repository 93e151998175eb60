// The other floor: GTK 3 + WebKitGTK 4.1 and nothing else, as bare_window.c is for GTK 4 +
// WebKitGTK 6.0. The web processes are sandboxed, as 6.0 always has them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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

  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bench", serve_page, page, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
  gtk_main();
  return 0;
}
