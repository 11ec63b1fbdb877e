// Feeds arbitrary bytes to the viewer's entry for downloaded scores: descrambling, Huffman
// expansion and all four section readers. Every failure must be one of the engine's errors.

#include "document/errors.h"
#include "document/note_data.h"
#include "fileio/score_file.h"
#include "platform/native/jpeg_libjpeg.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    nv::Bytes stream(data, data + size);
    nv::TNoteData document;
    try {
        LoadFromStream(document, stream, "fuzz.nvd", nv::platform::LibjpegImageDecoder {});
    } catch (nv::NvError const&) {
    }
    return 0;
}
