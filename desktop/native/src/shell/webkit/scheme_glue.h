// Converts WebKit's custom-scheme requests to and from the web-view-free SchemeRequest and
// SchemeResponse, and serves the app origin from the embedded assets. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/scheme.h"
#include "shell/webkit/embedded_assets.h"

namespace ombry::shell::webkit {

SchemeRequest read_scheme_request(WebKitURISchemeRequest* request);
void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response);

// ombry://localhost/<path> by the fallback rules; 404 for other hosts or when nothing matches.
SchemeResponse serve_app_asset(const EmbeddedAssets& assets, const SchemeRequest& request);

}  // namespace ombry::shell::webkit
