/*
 * Turns JPEG bytes into RGB pixels and back, row by row through libjpeg. While decoding, a library
 * error runs error_exit, which jumps back into DecodeJpeg, where it becomes an EJpegError;
 * encoding keeps libjpeg's standard handler. Both directions hold their state in locals and follow
 * the library's order: create, configure, start, rows, finish, destroy.
 */
#include "platform/native/jpeg_libjpeg.h"

#include "document/errors.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace nv::platform {

namespace {

// A picture larger than this is refused before its pixels are allocated: a few bytes of JPEG
// header can claim a picture of gigabytes.
constexpr std::uint64_t MaxPixels = 64ull * 1024 * 1024;

// base must stay the first member: libjpeg hands back a pointer to it, which error_exit casts to
// the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default handler ends the process; this one returns to the decoder with the message.
void error_exit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Drops the text of warnings, which libjpeg would print on standard error; decoding goes on after
// them.
void silent_output(j_common_ptr)
{
}

} // namespace

std::shared_ptr<RgbBitmap const> LibjpegImageDecoder::DecodeJpeg(std::span<std::uint8_t const> jpeg) const
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = error_exit;
    errors.base.output_message = silent_output;

    // Everything that must survive a longjmp lives outside the setjmp frame's locals.
    auto bitmap = std::make_shared<RgbBitmap>();
    bool too_large = false;
    // Zero on the first pass, 1 when error_exit jumps here. It is set before the create call
    // because that can fail too; info starts zeroed, so destroying it is valid even then.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        throw EJpegError(std::string("JPEG error: ") + errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Must follow the header, which fills in a default, and precede the start, which fixes the
    // conversion.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::uint64_t const pixels = static_cast<std::uint64_t>(info.output_width) * info.output_height;
    // 8192 x 8192 is exactly MaxPixels and passes; one more row is refused. The buffer below
    // relies on three components.
    if (pixels > MaxPixels || info.output_components != 3) {
        too_large = pixels > MaxPixels;
        jpeg_destroy_decompress(&info);
        throw EJpegError(too_large ? "JPEG error: picture too large" : "JPEG error: unsupported colour format");
    }
    bitmap->width = static_cast<std::int32_t>(info.output_width);
    bitmap->height = static_cast<std::int32_t>(info.output_height);
    bitmap->pixels.resize(static_cast<std::size_t>(pixels) * 3);
    // Reading advances output_scanline: at width 100, row 2 starts at byte 600.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bitmap->pixels.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return bitmap;
}

Bytes EncodeRgbJpeg(int width, int height, std::span<std::uint8_t const> rgb, int quality)
{
    std::size_t const row_bytes = static_cast<std::size_t>(width) * 3;
    // A 10 x 4 picture needs 120 bytes; extra ones are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < row_bytes * static_cast<std::size_t>(height))
        return {};
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and replaces it as the output grows.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows as writable pointers but only reads them.
        JSAMPROW rows[1] = { const_cast<std::uint8_t*>(rgb.data() + info.next_scanline * row_bytes) };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after the finish call.
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying info does not release the output buffer; that is left to the caller.
    std::free(buffer);
    return jpeg;
}

} // namespace nv::platform
