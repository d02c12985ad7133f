// Who may read the ombry-local files and how they are served: only the application's own origin
// reads them, and a file of a type that can run script is served sandboxed, so that a cached
// document opened at the top level, or any embed, cannot read its neighbours. Pure; any thread.
#pragma once

#include <string_view>

#include "shell/scheme.h"

namespace ombry::protocol {

// The origin of the embedded web application, the only reader of local files.
inline constexpr std::string_view kAppOrigin = "ombry://localhost";

// True when the request carries no Origin header (images, navigations) or the app origin's.
bool is_app_request(const shell::Headers& request_headers);

// True for types that run no script wherever they are opened: images other than SVG, audio,
// video, plain text and PDF. Parameters (";charset=...") and letter case do not matter.
bool is_inert_content_type(std::string_view content_type);

// The headers of a served file, in the order they are sent: Content-Type, the app origin as
// Access-Control-Allow-Origin, nosniff, and a sandbox policy unless the type is inert.
shell::Headers file_headers(std::string content_type);

}  // namespace ombry::protocol
