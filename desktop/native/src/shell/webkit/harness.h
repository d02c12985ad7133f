// What a test build of the program adds to its window: WebDriver automation, page scripts, answer
// stamps. The program a user runs has no harness. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include <webkit2/webkit2.h>

namespace ombry::shell::webkit {

class Harness {
 public:
  virtual ~Harness() = default;
  // The web context, before any window exists; `main_view` creates the window `main` on its first
  // call and returns its view.
  virtual void attach_context(WebKitWebContext* context, std::string_view product_name,
                              std::function<WebKitWebView*()> main_view) = 0;
  // Whether new web views are created as controlled by automation.
  virtual bool drives_views() const = 0;
  // A new window's view, before it loads anything.
  virtual void attach_view(WebKitWebView* view) = 0;
  // A bridge command has been answered.
  virtual void answered(std::string_view command) = 0;
};

}  // namespace ombry::shell::webkit
