// The text caret stops blinking once the window has had no key, click or scroll for the desktop's
// blink timeout (gtk-cursor-blink-timeout, 10 s unless the user chose), as GTK's own text fields
// do; the next input makes it blink again. Without a GPU every blink makes the compositor draw the
// window again, which costs a laptop its battery while the window only sits there. WebKit follows
// GtkSettings but not that timeout, so the blink period is made long while the window rests and
// given back after. WebKit keeps the caret as it is at that moment, shown or hidden; a key, a click
// or the window's activation starts the caret shown, so the rest begins in the middle of a shown
// half of the blink after the last of those. Main thread only.
#pragma once

#include <cstdint>

#include <gtk/gtk.h>

namespace ombry::shell::webkit {

class CaretRest {
 public:
  // Follows the input of `view` (a realised or unrealised widget; it must outlive this object).
  explicit CaretRest(GtkWidget* view);
  ~CaretRest();
  CaretRest(const CaretRest&) = delete;
  CaretRest& operator=(const CaretRest&) = delete;

  bool resting() const { return resting_; }

 private:
  static gboolean on_input(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_timeout(gpointer self);
  void woke(bool caret_restarted);
  void arm(guint ms);
  void rest();
  void wake();

  GtkWidget* view_;
  GtkSettings* settings_;
  gint64 last_input_us_;
  gint64 caret_shown_us_;  // the last input that starts the caret shown
  guint timer_ = 0;
  bool resting_ = false;
  int own_blink_ms_ = 0;  // the period the user had, given back on waking
};

// The blink period while resting: long enough that the caret stays as it is for a working day.
inline constexpr int kRestingBlinkMs = 24 * 60 * 60 * 1000;
// How long after its key the engine starts the caret again, about: the editor's own work first.
inline constexpr std::int64_t kCaretRestartLagMs = 30;

// Time to wait before resting so that the caret is in the middle of a shown half of its blink of
// `period_ms` (shown, then hidden, each for half), having started shown `since_shown_ms` ago;
// 0 when it is there already, or when it does not blink.
std::int64_t wait_for_shown_caret_ms(int period_ms, std::int64_t since_shown_ms);

}  // namespace ombry::shell::webkit
