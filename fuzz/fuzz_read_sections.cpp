// Feeds arbitrary bytes straight to the section readers, below the scrambling and compression
// layers, so that the fuzzer reaches deep into track, annotation and page records quickly. A
// document that was read goes on through what the viewer does next: copying, the analysis passes
// and pagination, which all read values that came from the file.

#include "document/errors.h"
#include "document/note_data.h"
#include "layout/analysis.h"
#include "platform/native/jpeg_libjpeg.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    nv::TNoteData document;
    try {
        document.ReadSections(std::span(data, size), nv::platform::LibjpegImageDecoder {});
    } catch (nv::NvError const&) {
        return 0;
    }
    nv::TNoteData copy;
    copy.CopyFrom(document);
    nv::AnalyseDocument(copy);
    copy.Pages.SetPaper(copy.Pages.paperName);
    copy.Pages.Paginate(copy);
    nv::SplitLongRests(copy);
    return 0;
}
