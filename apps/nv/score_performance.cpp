/*
 * Loads a score into a local document and turns it into an event list, with analysis before
 * transposing and both before the play state is prepared. The caller's count is written only after
 * these steps have returned.
 */
#include "score_performance.h"

#include "commands.h"
#include "layout/analysis.h"
#include "playback/performance.h"

namespace nv::cli {

playback::TMidiEventList BuildScorePerformance(
    std::string const& source, std::int32_t* track_count, std::int32_t transpose)
{
    TNoteData document;
    OpenScore(source, document);
    AnalyseDocument(document);
    TransposeAsViewer(document, transpose);
    playback::TPlayState state;
    playback::PrepareForPlayback(document, state);
    if (track_count)
        *track_count = document.TrackCount();
    return playback::BuildPerformance(document, state);
}

} // namespace nv::cli
