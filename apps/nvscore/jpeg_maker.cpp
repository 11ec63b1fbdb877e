#include "score_builder.h"

#include "platform/native/jpeg_libjpeg.h"

namespace nv::score {

// Page pictures need real JPEG data; a gradient with a dark frame shows at a glance whether a
// picture is stretched, cropped or blended, and the seed tints each picture differently.
Bytes MakeJpeg(int width, int height, int seed)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool const frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            auto* pixel
                = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))
                    * 3];
            pixel[0] = frame ? 20 : static_cast<unsigned char>(255 * x / width);
            pixel[1] = frame ? 20 : static_cast<unsigned char>((seed * 70 + 255 * y / height) % 256);
            pixel[2] = frame ? 60 : static_cast<unsigned char>(255 - 255 * x / width);
        }
    }
    return platform::EncodeRgbJpeg(width, height, rgb, 85);
}

} // namespace nv::score
