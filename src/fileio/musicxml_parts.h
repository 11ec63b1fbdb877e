#pragma once

// The working state of one MusicXML export, shared by the files that write its parts: the part
// list and measures (musicxml_export.cpp), notes (musicxml_notes.cpp), directions and barlines
// (musicxml_directions.cpp), and chord symbols and lyrics (musicxml_harmony.cpp).

#include "document/note_data.h"
#include "document/note_work.h"
#include "fileio/musicxml_writer.h"
#include "platform/interfaces/platform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nv::musicxml {

inline constexpr std::int32_t Divisions = 960;

// A measure of one track: the events between two barlines and what stands at its two ends.
struct MeasureSpan {
    std::int32_t first { 0 };
    std::int32_t last { 0 }; // one past the last event
    std::int32_t startTime { 0 };
    std::int32_t length { 3840 };
    // The barline that opens the measure with a repeat (kinds 55 and 57), and the one that ends it.
    std::int32_t leftBarline { -1 };
    std::int32_t rightBarline { -1 };
    // A multi-measure rest in the measure stands for this many measures.
    std::int32_t multiRest { 0 };
    // Events after the final barline that still belong to the score (jump words written last).
    std::int32_t trailingFirst { -1 };
    std::int32_t trailingLast { -1 };
    // Repeat signs at the two ends. MusicXML readers take repeats and endings for the whole score,
    // so a repeat or an ending that any part has is written in every part.
    bool forwardRepeat { false };
    bool backwardRepeat { false };
    std::int32_t repeatTimes { 0 };
    std::string endingStart;
    std::string endingStop;
    bool endingDiscontinue { false };
};

// Spanning marks that end at an event: written just before the event.
enum class SpanStop : std::uint8_t {
    Wedge,
    OctaveShift,
};

// What the annotations and the signs between the chords add to one chord event.
struct ChordExtras {
    std::vector<std::int32_t> slurStarts;
    std::vector<std::int32_t> slurStops;
    bool fermata { false };
    bool fermataBelow { false };
    bool breath { false };
    bool trill { false };
    bool wavyStart { false };
    bool wavyStop { false };
    bool mordent { false };
    bool invertedMordent { false };
    bool turn { false };
    bool invertedTurn { false };
    bool arpeggio { false };
    bool arpeggioDown { false };
    std::int32_t tremoloStrokes { 0 };
    // A two-chord tremolo: the first chord starts it, the second stops it; each takes half the time.
    std::int32_t twoChordTremolo { 0 };
    bool twoChordStop { false };
    std::optional<std::int32_t> startOverride;
    std::optional<std::int32_t> durationOverride;
    // Octaves the chord sounds away from where it is written, under an octave line.
    std::int32_t octaveShift { 0 };
    std::vector<std::string> articulations;
};

struct TrackPlan {
    TNoteTrack const* track { nullptr };
    std::string id;
    std::vector<MeasureSpan> measures;
    // Measures the track covers, multi-measure rests counted in full.
    std::int32_t measureCount { 0 };
    std::unordered_map<std::int32_t, ChordExtras> extras; // by event index
    std::unordered_map<std::int32_t, std::vector<SpanStop>> stops; // by event index
    std::unordered_map<std::int32_t, std::vector<std::string>> chordSymbols; // by event id
    // Dynamic marks by event id: their text and the velocity the player takes from them.
    std::unordered_map<std::int32_t, std::vector<std::pair<std::string, std::int32_t>>> dynamicMarks;
    // Lyric syllables by event id: verse and syllable text as stored.
    std::unordered_map<std::int32_t, std::vector<std::pair<std::int32_t, std::string>>> lyrics;
    // The notes where a tie ends, as event index times 256 plus staff step.
    std::unordered_set<std::int64_t> tieStops;
    // Percussion sounds used by the track, MIDI key to instrument id.
    std::map<std::int32_t, std::string> drums;
    std::int32_t channel { 1 };
};

class Exporter {
public:
    Exporter(TNoteData const& document, platform::TextCodec const& codec);
    std::string Run();

private:
    // musicxml_export.cpp: the score header, the part list and the measures.
    void WriteHeader();
    void WritePartList();
    void PlanTrack(std::int32_t index, TrackPlan& plan);
    void ShareRepeats();
    void PlanSpans(TrackPlan& plan);
    void WritePart(TrackPlan const& plan, bool first_part);
    void WriteMeasure(TrackPlan const& plan, MeasureSpan const& span, std::int32_t number, bool first_part);
    void WriteRestMeasure(TrackPlan const& plan, std::int32_t number, std::int32_t length, bool first_part,
        bool last_of_multirest, MeasureSpan const* span);
    void WritePrint(std::int32_t number);
    bool IsAttributeEvent(TNoteEvent const& event) const;
    void WriteAttributes(TrackPlan const& plan, std::vector<std::int32_t> const& events, bool first,
        std::int32_t multi_rest, std::int32_t measure_repeat);
    void MoveTo(std::int32_t position, int voice);

    // musicxml_notes.cpp: the notes of one voice slot of a chord event.
    void WriteVoice(TrackPlan const& plan, std::int32_t index, TNoteWork const& work, int v,
        std::int32_t measure_length, std::int32_t duration);
    void WriteMeasureRest(std::int32_t length);
    void PlanExtras(TrackPlan& plan);
    std::int32_t VoiceDuration(
        TrackPlan const& plan, std::int32_t index, TVoice const& voice, std::int32_t measure_length) const;

    // musicxml_directions.cpp: the signs between the chords, and barlines.
    void WriteDirectionEvent(TrackPlan const& plan, std::int32_t index);
    // One direction: its placement, what goes in its direction type, and its sound.
    void WriteDirection(
        char const* placement, std::function<void()> const& content, std::vector<XmlAttribute> const& sound = {});
    void WriteWords(std::string const& text, char const* placement, std::vector<XmlAttribute> const& sound = {});
    void WriteNavigation(EventKind kind, std::function<void()> const& content, std::vector<XmlAttribute> const& sound);
    // Segno, coda, the jumps and Fine; false for any other kind.
    bool WriteNavigationEvent(EventKind kind);
    void WriteTempoMark(TNoteEvent const& event);
    void WriteStops(TrackPlan const& plan, std::int32_t index);
    void WriteDynamicMark(std::string const& text, std::int32_t velocity);
    // Whether a mark for the whole score is printed here: not where a part above printed it.
    bool PrintsScoreMark(EventKind kind);
    std::vector<XmlAttribute> EndingAttributes(std::string const& number, char const* type) const;
    void WriteBarline(TrackPlan const& plan, MeasureSpan const& span, bool left);
    void PlanEndings(TrackPlan& plan);

    // musicxml_harmony.cpp: chord symbols and lyrics.
    void WriteHarmony(std::string const& text);
    void WriteLyrics(TrackPlan const& plan, std::int32_t event_id);

    // Texts of the document as UTF-8.
    std::string Utf8(std::string const& cp949) const;

    TNoteData const& m_doc;
    platform::TextCodec const& m_codec;
    XmlWriter m_xml;
    std::vector<TrackPlan> m_plans;
    std::vector<TNoteWork> m_works;
    // The first measure of each stored page line, and whether it opens a page.
    std::map<std::int32_t, bool> m_lineStarts;
    // Per part while writing: the position in the measure and the clef offset in force.
    std::int32_t m_cursor { 0 };
    std::int32_t m_clefOffset { 0 };
    std::array<bool, 4> m_tupletOpen {};
    std::array<bool, 4> m_beamOpen {};
    std::array<std::int32_t, 10> m_lyricContinues {};
    bool m_codaSeen { false };
    bool m_repeatShown { false };
    // The part being written is the top one, and the measure being written.
    bool m_topPart { false };
    std::int32_t m_measureNumber { 0 };
    // The marks for the whole score printed so far, by measure, kind and place in the measure: a
    // part below one that printed the same mark keeps it unprinted.
    std::set<std::tuple<std::int32_t, std::uint8_t, std::int32_t>> m_printedScoreMarks;
};

} // namespace nv::musicxml
