// Whether the workspace service answers on its health endpoint. Worker threads: calls overlap,
// each with a client of its own.
#pragma once

#include <string>

namespace ombry::commands::connectivity {

// True only for a 2xx answer within 5 s; an invalid URL answers false without a request.
bool check_server_reachable(std::string server_url);

}  // namespace ombry::commands::connectivity
