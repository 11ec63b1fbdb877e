#pragma once

// The HTTP client of the native build, over libcurl. Each request uses a transfer of its own, so
// one client serves any number of threads.

#include "platform/interfaces/platform.h"

namespace nv::platform {

class CurlHttpClient final : public HttpClient {
public:
    HttpResult Get(std::string const& address, std::int32_t connect_timeout_ms) const override;
};

// The error text of a response status of 400 or more: "HTTP", the status and its reason phrase
// (the server's own when it sent one, else the standard phrase), as in "HTTP 404 Not Found".
std::string HttpStatusError(long status, std::string const& reason);

} // namespace nv::platform
