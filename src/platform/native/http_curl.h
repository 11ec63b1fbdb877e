#pragma once

// The HTTP client of the native build, over libcurl. Each request uses a transfer of its own, so
// one client serves any number of threads.

#include "platform/interfaces/platform.h"

namespace nv::platform {

class CurlHttpClient final : public HttpClient {
public:
    HttpResult Get(std::string const& address, std::int32_t connect_timeout_ms) const override;
};

} // namespace nv::platform
