#pragma once

// The picture decoder of the native build, over libjpeg. It keeps no state between pictures, so
// one decoder serves any number of threads.

#include "document/bytes.h"
#include "platform/interfaces/platform.h"

#include <span>

namespace nv::platform {

class LibjpegImageDecoder final : public ImageDecoder {
public:
    std::shared_ptr<RgbBitmap const> DecodeJpeg(std::span<std::uint8_t const> jpeg) const override;
};

// A JPEG of an RGB picture, rows top to bottom with three bytes a pixel, at a quality of 1 to 100
// (75 is libjpeg's default). For the programs that make pictures: the example scores and the tests.
Bytes EncodeRgbJpeg(int width, int height, std::span<std::uint8_t const> rgb, int quality = 75);

} // namespace nv::platform
