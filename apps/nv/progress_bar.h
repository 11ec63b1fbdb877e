#pragma once

// A bar of the items a command has done, for the commands that work through many (pages printed,
// scores exported).

#include <cstdint>

namespace nv::cli {

// Draws the bar of done items out of total on standard error, in place of the one drawn before.
void DrawProgress(std::int32_t done, std::int32_t total);

} // namespace nv::cli
