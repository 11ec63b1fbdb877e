/*
 * Spreads each verse's text over the track's chords, one syllable a chord, and runs the analysis
 * passes in their fixed order.
 */
#include "document/track_queries.h"
#include "layout/analysis.h"
#include "layout/tie_ins.h"

namespace nv {

void DistributeLyrics(TNoteTrack& track)
{
    for (auto& verse : track.Lyrics) {
        // The whole verse is gathered into its own string before the verse is cleared, since the
        // views taken below must not point into what Clear removes. Text left over from an earlier
        // run goes last, which keeps the syllables in order.
        std::string text;
        for (auto const& lyric : verse)
            text += lyric.Text;
        text += verse.TrailingText;
        verse.Clear();
        verse.TrailingText.clear();

        // The search starts after the index it is given, so event 0 is tested separately.
        auto const* first = track.Event(0);
        std::int32_t chord
            = first && first->Kind == EventKind::Chord ? 0 : NextSoundingChord(track, 0, Graces::Excluded);
        std::string_view rest = text;
        while (!rest.empty()) {
            if (chord < 0) {
                // No chord is left: what remains waits for the next distribution.
                verse.TrailingText = rest;
                break;
            }
            std::size_t const length = SyllableLength(rest);
            TLyricObject lyric;
            lyric.EventId = track.Event(chord)->EventId;
            lyric.Text = rest.substr(0, length);
            rest.remove_prefix(length);
            verse.AddCopy(lyric);
            chord = NextSoundingChord(track, chord, Graces::Excluded);
        }
    }
}

void DistributeLyrics(TNoteData& document)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        DistributeLyrics(*document.Track(t));
}

void AnalyseDocument(TNoteData& document)
{
    for (std::int32_t t = 0; t < document.TrackCount(); ++t)
        MarkTieIns(*document.Track(t));
    AlignKans(document);
    ComputeStartTimes(document);
    ComputeSoundingKeys(document);
    DistributeLyrics(document);
}

} // namespace nv
