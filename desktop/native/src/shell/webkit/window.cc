// Window creation and lifetime. Main thread only.
#include "shell/webkit/window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace ombry::shell::webkit {

Window::Window(Options options)
    : config_(std::move(options.config)),
      on_destroyed_(std::move(options.on_destroyed)),
      bridge_(std::make_unique<Bridge>(std::move(options.invoke))) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, config_.width, config_.height);
  GdkGeometry geometry{};
  geometry.min_width = config_.min_width;
  geometry.min_height = config_.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (!config_.icon_rgba.empty() && config_.icon_size > 0 &&
      config_.icon_rgba.size() == static_cast<std::size_t>(config_.icon_size) * config_.icon_size * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(config_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               config_.icon_size, config_.icon_size, config_.icon_size * 4,
                                               nullptr, nullptr);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.context,
                                       "user-content-manager", bridge_->content_manager(),
                                       "is-controlled-by-automation", options.controlled_by_automation ? TRUE : FALSE,
                                       nullptr));
  bridge_->set_view(view_);
  for (const auto& plugin : options.plugins) plugin->attach(view_);
  g_signal_connect(view_, "close", G_CALLBACK(&Window::on_close_request), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(&Window::on_destroy), this);
}

Window::~Window() {
  if (window_) {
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
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->bridge_->set_view(nullptr);
  if (window->on_destroyed_) window->on_destroyed_();
}

// window.close() from the page, or the automation session closing its browsing context.
void Window::on_close_request(WebKitWebView*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (window->window_) gtk_widget_destroy(GTK_WIDGET(window->window_));
}

}  // namespace ombry::shell::webkit
