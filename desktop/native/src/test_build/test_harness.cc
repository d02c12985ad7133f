// The test build's harness over the window. Main thread only.
#include "test_build/test_harness.h"

#include <cstdio>

#include "test_build/page_script.h"

namespace ombry::test_build {
namespace {

// "answered <name> at <monotonic us>" on stderr: the stamp that the window benchmarks read.
void stamp_answer(std::string_view name) {
  std::fprintf(stderr, "answered %.*s at %lld\n", static_cast<int>(name.size()), name.data(),
               static_cast<long long>(g_get_monotonic_time()));
}

// window.webkit.messageHandlers.ombry_echo in the page's world answers each message at once with
// the message itself: the bare round trip that a command's round trip is set against.
void add_echo_handler(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ombry_echo", nullptr);
  const auto echo = +[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    webkit_script_message_reply_return_value(reply, message);
    stamp_answer("echo");
    return TRUE;
  };
  g_signal_connect(manager, "script-message-with-reply-received::ombry_echo", G_CALLBACK(echo), nullptr);
}

// Every request of the page that leaves the program goes to `proxy` ("http://host:port").
void route_through_proxy(WebKitWebContext* context, const std::string& proxy) {
  WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
  webkit_network_proxy_settings_free(settings);
}

class TestHarness final : public shell::webkit::Harness {
 public:
  TestHarness(const TestSwitches& switches, std::string page_script)
      : switches_(switches), page_script_(std::move(page_script)) {}

  void attach_context(WebKitWebContext* context, std::string_view product_name,
                      std::function<WebKitWebView*()> main_view) override {
    if (switches_.web_proxy) route_through_proxy(context, *switches_.web_proxy);
    if (!switches_.automation) return;
    product_name_ = product_name;
    main_view_ = std::move(main_view);
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&TestHarness::on_automation_started), this);
  }

  bool drives_views() const override { return switches_.automation; }

  void attach_view(WebKitWebView* view) override {
    if (switches_.report_answers) add_echo_handler(view);
    if (!page_script_.empty()) run_page_script_after_load(view, page_script_);
  }

  void answered(std::string_view command) override {
    if (switches_.report_answers) stamp_answer(command);
  }

 private:
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto& harness = *static_cast<TestHarness*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, harness.product_name_.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&TestHarness::on_create_view), self);
  }

  // The session may start before the loop's ready event: it gets the window `main` all the same.
  static WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<TestHarness*>(self)->main_view_();
  }

  TestSwitches switches_;
  std::string page_script_;
  std::string product_name_;
  std::function<WebKitWebView*()> main_view_;
};

}  // namespace

std::shared_ptr<shell::webkit::Harness> make_test_harness(const TestSwitches& switches, std::string page_script) {
  return std::make_shared<TestHarness>(switches, std::move(page_script));
}

}  // namespace ombry::test_build
