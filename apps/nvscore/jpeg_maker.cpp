#include "score_builder.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace nv::score {

// Page pictures need real JPEG data; a gradient with a dark frame shows at a glance whether a
// picture is stretched, cropped or blended, and the seed tints each picture differently.
Bytes MakeJpeg(int width, int height, int seed)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        int const y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            bool const frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            auto* pixel = &row[static_cast<std::size_t>(x) * 3];
            pixel[0] = frame ? 20 : static_cast<unsigned char>(255 * x / width);
            pixel[1] = frame ? 20 : static_cast<unsigned char>((seed * 70 + 255 * y / height) % 256);
            pixel[2] = frame ? 60 : static_cast<unsigned char>(255 - 255 * x / width);
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

} // namespace nv::score
