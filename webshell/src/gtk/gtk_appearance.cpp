/*
 * Keeps GTK's dark-theme setting in step with the desktop's colour scheme over D-Bus. The
 * constructor notes the toolkit's own preference and asks for the session bus; once that arrives,
 * one subscription and one read of the current value are started. Both answers end in the same
 * step, which unwraps the value, weighs it against the noted preference and writes the GTK
 * setting. The callbacks carry a bare pointer to the object, so destruction cancels the pending
 * calls and drops the subscription.
 */
#include "gtk_appearance.h"

namespace webshell::gtk {

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kNamespace[] = "org.freedesktop.appearance";
constexpr char kKey[] = "color-scheme";

// Read (the method every version has) wraps the value in a variant once more; SettingChanged does
// not.
std::optional<detail::ColorScheme> scheme_of(GVariant* value) {
  // The extra reference lets the loop release each layer alike while the caller keeps its own. A
  // value from Read goes round twice (variant, variant, number); one from SettingChanged is
  // already the bare number and skips the loop.
  g_autoptr(GVariant) inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return detail::color_scheme_from_portal(g_variant_get_uint32(inner));
}

}  // namespace

DesktopAppearance::DesktopAppearance(GtkSettings* settings)
    : settings_(GTK_SETTINGS(g_object_ref(settings))), cancellable_(g_cancellable_new()) {
  // g_object_get writes a gboolean, which is an int, so it needs a local of that type rather than
  // the address of the bool member.
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  toolkit_prefers_dark_ = dark;
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus, this);
}

DesktopAppearance::~DesktopAppearance() {
  g_cancellable_cancel(cancellable_.get());
  // The id is still 0 if the bus never came, and then bus_ is empty too.
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

// Cancelled calls still call back, after the object has gone: nothing of it is touched then.
void DesktopAppearance::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) return;  // no session bus: GTK's own setting stays
  auto* self = static_cast<DesktopAppearance*>(data);
  self->bus_ = adopt(bus);
  // Subscribed before reading, so a change made meanwhile is not lost.
  self->subscription_ =
      g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPortalPath, kNamespace,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_changed, self, nullptr);
  g_dbus_connection_call(bus, kPortal, kPortalPath, kSettings, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_.get(), on_read, self);
}

void DesktopAppearance::on_read(GObject* bus, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (!reply) return;  // no portal, or none with this setting
  g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
  static_cast<DesktopAppearance*>(data)->take(value);
}

void DesktopAppearance::on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  // "&s" lends a pointer into the parameters, so key is not freed; "v" hands out a new reference,
  // which the autoptr releases. The namespace needs no check here, because the subscription
  // filters on it as first argument.
  g_variant_get(parameters, "(&s&sv)", nullptr, &key, &value);
  if (g_strcmp0(key, kKey) == 0) static_cast<DesktopAppearance*>(data)->take(value);
}

void DesktopAppearance::take(GVariant* value) {
  // The preference noted at construction is used, not the property's present value: the next line
  // overwrites that property, so an earlier dark answer would otherwise pass for the toolkit's own
  // wish.
  bool dark = detail::prefers_dark(scheme_of(value), toolkit_prefers_dark_);
  g_object_set(settings_.get(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace webshell::gtk
