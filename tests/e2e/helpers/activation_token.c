// Prints a fresh activation token from the Wayland compositor (xdg-activation-v1), as a launcher
// asks for one to hand to the program it starts. Test helper; exits 1 when there is none.
#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

static struct xdg_activation_v1* activation;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
  (void)data, (void)version;
  if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
    activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_done(void* data, struct xdg_activation_token_v1* token, const char* text) {
  (void)token;
  snprintf(data, 512, "%s", text);
}

static const struct xdg_activation_token_v1_listener token_listener = {on_done};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) return 1;
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!activation) return 1;
  char text[512] = "";
  struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
  xdg_activation_token_v1_add_listener(token, &token_listener, text);
  xdg_activation_token_v1_set_app_id(token, "zunivela-painel");
  xdg_activation_token_v1_commit(token);
  while (!text[0] && wl_display_dispatch(display) >= 0) {
  }
  if (!text[0]) return 1;
  puts(text);
  wl_display_disconnect(display);
  return 0;
}
