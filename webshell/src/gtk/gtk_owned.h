#pragma once
// An owning pointer to a GObject, for members and return values where g_autoptr cannot go. No
// Cocoa counterpart: ARC owns Objective-C objects there.
#include <glib-object.h>

#include <memory>

namespace webshell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using Owned = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already holds.
template <class T>
Owned<T> adopt(T* object) {
  return Owned<T>(object);
}

}  // namespace webshell::gtk
