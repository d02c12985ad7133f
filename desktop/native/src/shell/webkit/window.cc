// Window creation and lifetime. Main thread only.
#include "shell/webkit/window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace ombry::shell::webkit {

// Builds the GTK window around the web view and runs its close as a short exchange with the page.
// request_close emits an event, the page's answer comes back through the bridge lambda to
// page_ready_to_close, and destroy_now ends it once the queued commands are done. A timer and the
// loss of the web process are the other ways to that end. closing_, page_gone_ and close_bound_
// carry the state between these callbacks, and on_destroy clears the pointers that the rest test
// for null.
Window::Window(Options options)
    : config_(std::move(options.config)),
      after_commands_(std::move(options.after_commands)),
      on_destroyed_(std::move(options.on_destroyed)),
      bridge_(std::make_unique<Bridge>([this, invoke = std::move(options.invoke)](std::string name, InvokeArgs args,
                                                                                  std::function<void(Answer)> reply) {
        // The page's answer to a close request is the window's own business.
        if (name == kReadyToCloseCommand) {
          // Answered first, because page_ready_to_close may destroy the view before it returns.
          reply(Json(nullptr));
          page_ready_to_close();
          return;
        }
        invoke(std::move(name), std::move(args), std::move(reply));
      })) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, config_.width, config_.height);
  GdkGeometry geometry{};
  geometry.min_width = config_.min_width;
  geometry.min_height = config_.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  // Four bytes per pixel: a 32 by 32 icon must have exactly 4096 bytes, or the window goes without
  // one.
  if (!config_.icon_rgba.empty() && config_.icon_size > 0 &&
      config_.icon_rgba.size() == static_cast<std::size_t>(config_.icon_size) * config_.icon_size * 4) {
    // The pixbuf borrows these pixels without copying them, so config_.icon_rgba must stay
    // unchanged for as long as the icon is in use.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(config_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, config_.icon_size,
                                               config_.icon_size, config_.icon_size * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.context, "user-content-manager",
                                       bridge_->content_manager(), "is-controlled-by-automation",
                                       options.controlled_by_automation ? TRUE : FALSE, nullptr));
  bridge_->set_view(view_);
  for (const auto& plugin : options.plugins) plugin->attach(view_);
  g_signal_connect(view_, "close", G_CALLBACK(&Window::on_close_request), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&Window::on_web_process_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Window::on_load_changed), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  caret_rest_ = std::make_unique<CaretRest>(GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&Window::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&Window::on_destroy), this);
}

Window::~Window() {
  // The timer holds a bare pointer to this object and must not fire after it is gone.
  if (close_bound_ != 0) g_source_remove(close_bound_);
  caret_rest_.reset();  // it holds the view's handlers
  if (window_) {
    // Disconnected before the destroy, so on_destroy does not run on an object being torn down;
    // on_destroyed_ is therefore not called on this path.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void Window::show_and_load() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  webkit_web_view_load_uri(view_, config_.url.c_str());
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void Window::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  window->caret_rest_.reset();
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->bridge_->set_view(nullptr);
  // Runs last, so the callback already finds view() and gtk_window() null.
  if (window->on_destroyed_) window->on_destroyed_();
}

void Window::request_close() {
  if (!window_ || closing_) return;
  // Never reset: further requests while the page is being waited for are ignored and do not
  // restart the timer.
  closing_ = true;
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  if (page_gone_ || !uri || !is_app_origin_uri(uri)) {
    destroy_now();
    return;
  }
  // Armed before the event goes out, so a page that misses it still loses the window after 3000
  // ms.
  close_bound_ = g_timeout_add(static_cast<guint>(kCloseBound.count()), &Window::on_close_bound, this);
  Bridge::emit(view_, kCloseRequestedEvent, "null");
}

void Window::page_ready_to_close() {
  // An answer that no close request asked for is ignored, so the command alone cannot close the
  // window.
  if (!closing_ || !window_) return;
  // The page's last saves may have ended in local writes that are still queued before its answer.
  if (!after_commands_) {
    destroy_now();
    return;
  }
  // The continuation may run after this object is deleted; the weak pointer then fails to lock. If
  // only the GTK window is gone, destroy_now finds window_ null.
  after_commands_([alive = std::weak_ptr<Window*>(self_)] {
    if (const auto window = alive.lock()) (*window)->destroy_now();
  });
}

void Window::destroy_now() {
  if (close_bound_ != 0) {
    g_source_remove(close_bound_);
    close_bound_ = 0;
  }
  // on_destroy runs inside this call and nulls window_, which makes a second destroy_now harmless.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

gboolean Window::on_close_bound(gpointer self) {
  auto* window = static_cast<Window*>(self);
  // The return value below ends this source, so the id is cleared first to keep destroy_now from
  // removing it too.
  window->close_bound_ = 0;
  window->destroy_now();
  return G_SOURCE_REMOVE;
}

// The window manager's close button: the window stays until the page has answered.
gboolean Window::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Window*>(self)->request_close();
  // TRUE stops GTK's default handling, which would destroy the window at once.
  return TRUE;
}

// window.close() from the page, or the automation session closing its browsing context.
void Window::on_close_request(WebKitWebView*, gpointer self) { static_cast<Window*>(self)->request_close(); }

// A crashed page answers nothing: a close waiting for it goes ahead at once.
void Window::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  auto* window = static_cast<Window*>(self);
  // Remembered for later as well: a close requested after the crash does not wait either.
  window->page_gone_ = true;
  if (window->closing_) window->destroy_now();
}

void Window::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A committed load means a page is there again, so the next close waits for its answer.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(self)->page_gone_ = false;
}

}  // namespace ombry::shell::webkit
