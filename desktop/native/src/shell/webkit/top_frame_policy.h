// Where the window's top frame may go. The application lives at the app origin; leaving it would
// replace the trusted application inside its own window. The one way out is a sign-in with an
// outside provider: the top frame goes to an authorisation page that returns to the app's own
// callback, and the provider's pages may follow each other until the app origin is back. Pure
// functions, any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ombry::shell::webkit {

enum class TopFrameVerdict {
  load,            // show it in the window
  refuse,          // the window keeps its page
  hand_to_system,  // the window keeps its page; the system's default program opens the address
};

// `signing_in` says whether the top frame is on a provider's sign-in pages; the verdict on a
// document about to be shown there updates it. `sign_in_origins` are the origins
// ("scheme://host[:port]") whose authorisation pages may be entered.
TopFrameVerdict judge_top_frame_document(std::string_view uri, bool& signing_in,
                                         std::span<const std::string> sign_in_origins);

// A navigation to an address that WebKit cannot load itself (mailto:, tel: and any scheme but
// those it fetches), which would otherwise fail in place of the application: refused, and handed
// to the system when it is mailto or tel and came from the user's own gesture.
bool is_unloadable_address(std::string_view uri);

// "scheme://host[:port]" of an absolute address, lower-cased; empty when it has none.
std::string origin_of(std::string_view uri);

}  // namespace ombry::shell::webkit
