// The ombry-local scheme: serves files of the file cache to the web view by cached_files id, as
// ombry-local://localhost/<id>. Command thread (between commands); the shell answers the web
// view on the main loop.
#pragma once

#include "protocol/mime_types.h"
#include "shell/app_handle.h"
#include "shell/scheme.h"

namespace ombry::protocol {

inline constexpr const char* kLocalFileScheme = "ombry-local";

// Never fails: every failure is the not-found response, and so is a request from any origin but
// the app's (file_response_policy.h). Serving a row marks it as used for the eviction; an id
// without a row may still name a file in files/pending by the prefix of its name.
shell::SchemeResponse handle_local_file_request(const shell::AppHandle& app, const shell::SchemeRequest& request);

// 404, Content-Type text/plain, body "not found".
shell::SchemeResponse not_found_response();

}  // namespace ombry::protocol
