#pragma once

// The record of a recording canvas as the JSON trace that `nv render --trace` writes: an array
// of objects, one a drawing call, in the order they were made.

#include "platform/native/recording_canvas.h"

#include <nlohmann/json.hpp>

#include <span>

namespace nv::platform {

nlohmann::ordered_json CanvasTraceJson(std::span<CanvasCall const> calls);

} // namespace nv::platform
