// Small RAII and thread helpers over GLib. gobject_ptr and run_on_main may be used from any
// thread; what runs inside run_on_main runs on the main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glib-object.h>

namespace ombry::shell::webkit {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference (for objects the caller does not own).
template <typename T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

// Runs `task` on the default main context (at once when already there).
void run_on_main(std::function<void()> task);

}  // namespace ombry::shell::webkit
