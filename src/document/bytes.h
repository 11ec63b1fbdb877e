#pragma once

#include <cstdint>
#include <vector>

namespace nv {

// A block of raw bytes: a stream's contents, an event payload, JPEG data.
using Bytes = std::vector<std::uint8_t>;

} // namespace nv
