// One application window: a GtkWindow holding the web view with its command bridge, and its close:
// every close request first lets the page send its pending saves. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/webkit/application.h"
#include "shell/webkit/bridge.h"
#include "shell/webkit/caret_rest.h"

namespace ombry::shell::webkit {

class Window {
 public:
  struct Options {
    WindowConfig config;
    WebKitWebContext* context = nullptr;
    InvokeFn invoke;
    std::span<const std::unique_ptr<Plugin>> plugins;
    bool controlled_by_automation = false;  // test builds under WebDriver
    // Calls `done` on the main loop once the commands the page sent so far have been answered.
    std::function<void(std::function<void()> done)> after_commands;
    std::function<void()> on_destroyed;
  };

  // Sent to the page when the window was asked to close; the page answers with the command below
  // once its pending saves are out.
  static constexpr const char* kCloseRequestedEvent = "window-close-requested";
  static constexpr const char* kReadyToCloseCommand = "window.ready_to_close";
  // How long a close waits for the page at most: a page that never answers (still loading, hung)
  // must not keep the window open.
  static constexpr std::chrono::milliseconds kCloseBound{3000};

  explicit Window(Options options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Null once the window has been destroyed.
  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  void show_and_load();

  // The window manager's close, the page's window.close(), an automation session's close and
  // SIGTERM all come here. The window is destroyed once the page has answered and the commands it
  // sent before have run, or after kCloseBound; at once when no page of ours can answer.
  void request_close();

 private:
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_close_request(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_close_bound(gpointer self);
  void page_ready_to_close();
  void destroy_now();

  WindowConfig config_;
  std::function<void(std::function<void()>)> after_commands_;
  std::function<void()> on_destroyed_;
  // Held by callbacks that may outlive the window.
  std::shared_ptr<Window*> self_ = std::make_shared<Window*>(this);
  std::unique_ptr<Bridge> bridge_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<CaretRest> caret_rest_;
  bool closing_ = false;
  bool page_gone_ = false;
  guint close_bound_ = 0;
};

}  // namespace ombry::shell::webkit
