#include "examples.h"

#include "document/note_data.h"

namespace nv::examples {

std::vector<Example> AllExamples()
{
    std::string const current = TNoteData::CurrentFormatVersion();
    std::vector<Example> all {
        { "piano_brace", PianoBrace, current },
        { "korean_lead_sheet", KoreanLeadSheet, current },
        { "choral_repeats", ChoralRepeats, current },
        { "drum_part", DrumPart, current },
        { "page_decorations", PageDecorations, current },
        { "large_benchmark", LargeBenchmark, current },
        { "clefs_and_signs", ClefsAndSigns, current },
        { "demo_song", DemoSong, current },
    };
    // The same small score in the layouts of older format versions, for readers that convert.
    for (char const* version : { "1.00", "1.04", "1.07", "1.09", "1.11" })
        all.push_back({ std::string("version_") + version, SmallScore, version });
    return all;
}

} // namespace nv::examples
