#pragma once

// The picture decoder of the native build, over libjpeg. It keeps no state between pictures, so
// one decoder serves any number of threads.

#include "platform/interfaces/platform.h"

namespace nv::platform {

class LibjpegImageDecoder final : public ImageDecoder {
public:
    std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const> jpeg) const override;
};

} // namespace nv::platform
