// Feeds arbitrary bytes straight to the section readers, below the scrambling and compression
// layers, so that the fuzzer reaches deep into track, annotation and page records quickly. A
// document that was read goes on through what the viewer does next: copying, the analysis passes
// and pagination, which all read values that came from the file.

#include "document/errors.h"
#include "document/note_data.h"
#include "fileio/score_file.h"
#include "layout/analysis.h"
#include "layout/page_layout.h"
#include "platform/native/jpeg_libjpeg.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    nv::TNoteData document;
    try {
        ReadSections(document, std::span(data, size), nv::platform::LibjpegImageDecoder {});
    } catch (nv::NvError const&) {
        return 0;
    }
    nv::TNoteData copy;
    CopyFrom(copy, document);
    nv::AnalyseDocument(copy);
    copy.Pages.SetPaper(copy.Pages.paperName);
    Paginate(copy.Pages, copy);
    nv::SplitLongRests(copy);
    return 0;
}
