// One application window: a GtkWindow holding the web view with its command bridge. Main thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/webkit/application.h"
#include "shell/webkit/bridge.h"

namespace ombry::shell::webkit {

class Window {
 public:
  struct Options {
    WindowConfig config;
    WebKitWebContext* context = nullptr;
    InvokeFn invoke;
    std::span<const std::unique_ptr<Plugin>> plugins;
    bool controlled_by_automation = false;  // test builds under WebDriver
    std::function<void()> on_destroyed;
  };

  explicit Window(Options options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Null once the window has been destroyed.
  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  void show_and_load();

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_close_request(WebKitWebView*, gpointer self);

  WindowConfig config_;
  std::function<void()> on_destroyed_;
  std::unique_ptr<Bridge> bridge_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace ombry::shell::webkit
