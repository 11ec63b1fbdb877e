#pragma once

// The payload packed into nvsetup at build time (see cmake/installer.cmake).

#include <cstdint>
#include <span>

std::span<std::uint8_t const> EmbeddedPayload();
