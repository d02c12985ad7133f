#include "shell/webkit/caret_rest.h"

#include <algorithm>
#include <cstdint>

namespace ombry::shell::webkit {
namespace {

// GTK's default for gtk-cursor-blink-timeout, in seconds.
constexpr int kDefaultTimeoutS = 10;

// How long after its key the engine starts the caret again, about: the editor's own work first.

int timeout_ms(GtkSettings* settings) {
  int seconds = kDefaultTimeoutS;
  g_object_get(settings, "gtk-cursor-blink-timeout", &seconds, nullptr);
  return std::max(1, std::min(seconds, G_MAXINT / 1000)) * 1000;
}

gint64 rest_in_ms(GtkSettings* settings, gint64 since_shown_ms) {
  int period_ms = 0;
  g_object_get(settings, "gtk-cursor-blink-time", &period_ms, nullptr);
  return wait_for_shown_caret_ms(period_ms, since_shown_ms);
}

}  // namespace

std::int64_t wait_for_shown_caret_ms(int period_ms, std::int64_t since_shown_ms) {
  if (period_ms <= 0 || period_ms >= kRestingBlinkMs) return 0;
  const std::int64_t into = ((since_shown_ms - kCaretRestartLagMs) % period_ms + period_ms) % period_ms;
  const std::int64_t middle = period_ms / 4;  // the shown half is the first one
  const std::int64_t wait = (middle - into + period_ms) % period_ms;
  return wait <= period_ms / 16 || wait >= period_ms - period_ms / 16 ? 0 : wait;
}

CaretRest::CaretRest(GtkWidget* view)
    : view_(view),
      settings_(gtk_widget_get_settings(view)),
      last_input_us_(g_get_monotonic_time()),
      caret_shown_us_(last_input_us_) {
  gtk_widget_add_events(view_, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK | GDK_FOCUS_CHANGE_MASK);
  // Before the view's own handlers, which stop these events: the caret must blink again for the
  // key that moves it.
  for (const char* signal : {"key-press-event", "button-press-event", "focus-in-event"}) {
    g_signal_connect(view_, signal, G_CALLBACK(&CaretRest::on_input), this);
  }
  g_signal_connect(view_, "scroll-event", G_CALLBACK(&CaretRest::on_scroll), this);
  arm(static_cast<guint>(timeout_ms(settings_)));
}

CaretRest::~CaretRest() {
  if (timer_ != 0) g_source_remove(timer_);
  g_signal_handlers_disconnect_by_data(view_, this);
  wake();
}

gboolean CaretRest::on_input(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<CaretRest*>(self)->woke(true);
  return FALSE;
}

// Scrolling leaves the caret's blink where it was.
gboolean CaretRest::on_scroll(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<CaretRest*>(self)->woke(false);
  return FALSE;
}

void CaretRest::woke(bool caret_restarted) {
  last_input_us_ = g_get_monotonic_time();
  if (caret_restarted) caret_shown_us_ = last_input_us_;
  wake();
  if (timer_ == 0) arm(static_cast<guint>(timeout_ms(settings_)));
}

void CaretRest::arm(guint ms) { timer_ = g_timeout_add(ms, &CaretRest::on_timeout, this); }

gboolean CaretRest::on_timeout(gpointer self) {
  auto* rest = static_cast<CaretRest*>(self);
  rest->timer_ = 0;
  // One timer for a run of input: each press only moves the time it counts from.
  const gint64 now_us = g_get_monotonic_time();
  const gint64 quiet_ms = (now_us - rest->last_input_us_) / 1000;
  const int due_ms = timeout_ms(rest->settings_);
  if (quiet_ms < due_ms) {
    rest->arm(static_cast<guint>(due_ms - quiet_ms));
    return G_SOURCE_REMOVE;
  }
  const gint64 wait_ms = rest_in_ms(rest->settings_, (now_us - rest->caret_shown_us_) / 1000);
  if (wait_ms > 0) {
    rest->arm(static_cast<guint>(wait_ms));
  } else {
    rest->rest();
  }
  return G_SOURCE_REMOVE;
}

void CaretRest::rest() {
  gboolean blinks = TRUE;
  int period_ms = 0;
  g_object_get(settings_, "gtk-cursor-blink", &blinks, "gtk-cursor-blink-time", &period_ms, nullptr);
  if (resting_ || !blinks || period_ms >= kRestingBlinkMs) return;
  own_blink_ms_ = period_ms;
  resting_ = true;
  g_object_set(settings_, "gtk-cursor-blink-time", kRestingBlinkMs, nullptr);
}

void CaretRest::wake() {
  if (!resting_) return;
  resting_ = false;
  int period_ms = 0;
  g_object_get(settings_, "gtk-cursor-blink-time", &period_ms, nullptr);
  // A period the user set meanwhile stays.
  if (period_ms == kRestingBlinkMs) g_object_set(settings_, "gtk-cursor-blink-time", own_blink_ms_, nullptr);
}

}  // namespace ombry::shell::webkit
