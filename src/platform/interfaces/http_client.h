#pragma once

// The one HTTP request the viewer makes: a GET of a score into memory.

#include "document/bytes.h"

#include <string>

namespace nv::platform {

// Fetches address with one GET and returns the body; raises EHttpError for a transport failure
// or a status other than 2xx.
Bytes HttpGet(std::string const& address);

} // namespace nv::platform
