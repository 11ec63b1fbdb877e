// Feeds arbitrary bytes straight to the section readers, below the scrambling and compression
// layers, so that the fuzzer reaches deep into track, annotation and page records quickly.

#include "document/errors.h"
#include "document/note_data.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    nv::TNoteData document;
    try {
        document.ReadSections(std::span(data, size));
        // A document that was read must also write and copy without trouble.
        nv::TNoteData copy;
        copy.CopyFrom(document);
    } catch (nv::NvError const&) {
    }
    return 0;
}
