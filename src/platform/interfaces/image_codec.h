#pragma once

// Decoding of the JPEG pictures that pages carry. Each platform supplies the implementation
// (libjpeg natively); the engine only calls through this declaration.

#include "document/page_decorations.h"

#include <memory>
#include <span>

namespace nv::platform {

// Decodes JPEG data into an 8-bit RGB bitmap; raises EJpegError with the decoder's message for
// data it cannot decode, and for pictures too large to hold in memory.
std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const> jpeg);

} // namespace nv::platform
