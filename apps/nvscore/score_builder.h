#pragma once

// A fluent C++ way to write scores: a ScoreBuilder holds the document and hands out one
// TrackBuilder per staff. Notes are written by name ("C4", "F#5", "Bb3") and placed on staff
// steps for the clef in force, so a score reads like the music it holds. Every text given to the
// builder is UTF-8; the builder converts it to the code page the document stores.
//
// Each call appends what a musician would write next, left to right; calls that change the last
// written chord (dot, tie, tuplet, stem, lyric, ...) refer to the chord or voice written last.

#include "document/note_data.h"
#include "document/note_work.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nv::score {

// The page-layout enumerations of the model, so that scores can name them like the builder's own.
using nv::Orientation;
using nv::PageTextAlignment;

// Written note values in ticks.
enum class Value : std::uint16_t {
    Whole = 3840,
    Half = 1920,
    Quarter = 960,
    Eighth = 480,
    Sixteenth = 240,
    ThirtySecond = 120,
};

// Clef event kinds, by where they put middle C. The octave clefs name the sounding pitch: a note
// written "C6" under TrebleOctaveUp stands where "C5" stands under Treble.
enum class Clef : std::uint8_t {
    Treble = KindByte(EventKind::TrebleClef),
    Alto = KindByte(EventKind::AltoClef),
    Tenor = KindByte(EventKind::TenorClef),
    Bass = KindByte(EventKind::BassClef),
    Percussion = KindByte(EventKind::PercussionClef),
    TrebleOctaveDown = KindByte(EventKind::TrebleOctaveDownClef),
    BassOctaveDown = KindByte(EventKind::BassOctaveDownClef),
    BaritoneF = KindByte(EventKind::BaritoneFClef),
    FrenchViolin = KindByte(EventKind::FrenchViolinClef),
    BaritoneC = KindByte(EventKind::BaritoneCClef),
    MezzoSoprano = KindByte(EventKind::MezzoSopranoClef),
    Soprano = KindByte(EventKind::SopranoClef),
    PercussionBars = KindByte(EventKind::PercussionBarsClef),
    TrebleOctaveUp = KindByte(EventKind::TrebleOctaveUpClef),
    BassOctaveUp = KindByte(EventKind::BassOctaveUpClef),
    Tab = KindByte(EventKind::TabClef),
    TrebleSecondForm = KindByte(EventKind::TrebleSecondFormClef),
};

enum class Barline : std::uint8_t {
    Single = KindByte(EventKind::SingleBarline),
    Kind21 = KindByte(EventKind::DoubleBarline),
    Kind22 = KindByte(EventKind::HeavyLightBarline),
    Kind23 = KindByte(EventKind::FinalBarline),
    Kind24 = KindByte(EventKind::InvisibleBarline),
};

enum class RepeatStyle : std::uint8_t {
    First,
    Second,
};

enum class Navigation : std::uint8_t {
    Coda = KindByte(EventKind::Coda),
    Segno = KindByte(EventKind::Segno),
    DaCapo = KindByte(EventKind::DaCapo),
    DalSegno = KindByte(EventKind::DalSegno),
    DalSegno2 = KindByte(EventKind::DalSegnoSegno),
    Fine = KindByte(EventKind::Fine),
    DaCapoAlCoda = KindByte(EventKind::DaCapoAlCoda),
    DaCapoAlFine = KindByte(EventKind::DaCapoAlFine),
    DalSegnoAlCoda = KindByte(EventKind::DalSegnoAlCoda),
    DalSegnoAlFine = KindByte(EventKind::DalSegnoAlFine),
};

// Stem direction as stored: 1 down (stem on the left of the heads), 2 up; 0 draws no stem.
enum class Stem : std::uint8_t {
    None = 0,
    Down = 1,
    Up = 2,
};

// A note's place in a beam group.
enum class Beam : std::uint8_t {
    None = 0,
    Last = 1,
    First = 2,
    Inside = 3,
};

enum class Hairpin : std::uint8_t {
    Crescendo = KindByte(EventKind::CrescendoHairpin),
    Diminuendo = KindByte(EventKind::DecrescendoHairpin),
};

// Words written at a staff step: the expression words that go under the staff with the dynamics,
// the expression texts and the tempo-change words that go over it.
enum class Term : std::uint8_t {
    Cresc = KindByte(EventKind::CrescWord),
    Decresc = KindByte(EventKind::DecrescWord),
    Dim = KindByte(EventKind::DimWord),
    Rfz = KindByte(EventKind::RfzWord),
    Sfz = KindByte(EventKind::SfzWord),
    AdLibitum = KindByte(EventKind::FirstExpressionText),
    Animato,
    Cantabile,
    ConBrio,
    Dolce,
    Espressivo,
    Grazioso,
    Legato,
    Maestoso,
    Marcato,
    MenoMosso,
    PocoApoco,
    PiuMosso,
    Semplice,
    Simile,
    Solo,
    Sostenuto,
    SottoVoce,
    Staccato,
    Subito,
    Tenuto,
    Tutti,
    VoltaSubito,
    Accel = KindByte(EventKind::FirstTempoWord),
    Allarg,
    Rall,
    Ritard,
    Rit,
    Rubato,
    String,
};

// Which way a rolled chord is played: from its lowest note up, or from its highest note down
// (drawn with an arrowhead at the foot of the wavy line).
enum class Roll : std::uint8_t {
    Up,
    Down,
};

// The texts placed by offsets from their event, each in a font of its own. The four kinds differ
// only in where their payload keeps its fields.
enum class PlacedText : std::uint8_t {
    Kind109 = KindByte(EventKind::TextSign),
    Kind112 = KindByte(EventKind::TextSign112),
    Kind113 = KindByte(EventKind::TextSign113),
    Kind114 = KindByte(EventKind::TextSign114),
};

enum class Pedal : std::uint8_t {
    Down = KindByte(EventKind::PedalDown),
    Up = KindByte(EventKind::PedalUp),
};

enum class GraceStyle : std::uint8_t {
    Style1 = 1,
    Style2 = 2,
    Style3 = 3,
    Style4 = 4,
    Style5 = 5,
    Style6 = 6,
};

// How a staff joins its neighbours: the upper and lower staff of a brace pair, or a member of a
// bracket group (the tracks of one group share the number given with it).
enum class Group : std::uint8_t {
    None = 0,
    BraceUpper = 1,
    BraceLower = 2,
    Bracket = 3,
};

enum class Percussion : std::uint8_t {
    Pitched = 0,
    Drums = 1,
};

enum class PictureMode : std::int32_t {
    Mode0 = 0,
    Mode1 = 1,
    Mode2 = 2,
    Mode3 = 3,
};

// A drum instrument: the staff step and note-head kind under which a percussion staff plays it.
struct Drum {
    std::uint8_t step;
    std::uint8_t head;
};

namespace drums {
inline constexpr Drum BassDrum { 31, 0 };
inline constexpr Drum Snare { 35, 0 };
inline constexpr Drum HighTom { 38, 0 };
inline constexpr Drum MidTom { 37, 0 };
inline constexpr Drum FloorTom { 33, 0 };
inline constexpr Drum HiHat { 39, 1 };
inline constexpr Drum PedalHiHat { 29, 1 };
inline constexpr Drum Crash { 40, 1 };
inline constexpr Drum Ride { 41, 1 };
} // namespace drums

// Converts UTF-8 to the stored code page; raises std::invalid_argument when a character has no
// CP949 form, so that a typing mistake fails the build of the examples instead of writing "?".
std::string Cp949(std::string_view utf8);

// The staff step of a note name under a clef: "C4" is middle C, letters A to G, then any of "#",
// "x" (double sharp), "b", "bb" or "n" (natural), then the octave.
std::uint8_t StaffStep(std::string_view name, Clef clef);
// The accidental stored on a note written with that name: 0 none, 1 natural, 2 flat, 3 double
// flat, 4 sharp, 5 double sharp.
std::uint8_t AccidentalOf(std::string_view name);

// One voice of a chord as written: note names (empty for a rest) and a value.
struct VoiceNotes {
    std::vector<std::string> notes;
    Value value { Value::Quarter };
    std::uint8_t dots { 0 };
};

class ScoreBuilder;

class TrackBuilder {
public:
    TrackBuilder(ScoreBuilder& score, TNoteTrack& track);

    // Staff settings.
    TrackBuilder& name(std::string_view utf8);
    TrackBuilder& group(Group kind, std::int32_t number);
    TrackBuilder& midi(std::int32_t channel, std::int32_t program, std::int32_t volume);
    TrackBuilder& percussion(Percussion kind);
    TrackBuilder& staffLines(std::int32_t lines);
    TrackBuilder& spacing(std::int32_t above, std::int32_t below);

    // Signs that change what follows.
    TrackBuilder& clef(Clef kind);
    TrackBuilder& key(std::int32_t sharps_or_flats);
    TrackBuilder& time(std::int32_t numerator, std::int32_t denominator);
    TrackBuilder& commonTime();
    TrackBuilder& cutTime();

    // Chords and rests. A whole rest fills the measure whatever its length.
    TrackBuilder& note(std::string_view name, Value value, std::uint8_t dots = 0);
    TrackBuilder& chord(std::initializer_list<std::string_view> names, Value value, std::uint8_t dots = 0);
    TrackBuilder& rest(Value value, std::uint8_t dots = 0);
    TrackBuilder& measureRest();
    // A run of chords and bars in a short text form: blank-separated tokens "NOTE/VALUE" where
    // NOTE is a note name, "r" for a rest or names joined by "+" for a chord, VALUE is one of
    // w h q e s t (whole to thirty-second) followed by one dot per dot; "|" writes a single bar.
    // Example: "E4/q G4/e. A4/s C4+E4+G4/h | r/w |".
    TrackBuilder& phrase(std::string_view text);
    // A chord of several voices at once (at most four).
    TrackBuilder& voices(std::vector<VoiceNotes> const& written);
    // Drum strokes played together on a percussion staff.
    TrackBuilder& hit(std::initializer_list<Drum> strokes, Value value);
    TrackBuilder& grace(std::initializer_list<std::string_view> names, GraceStyle style, Value value = Value::Eighth);
    // A chord played rolled: the wavy line before it and the chord itself.
    TrackBuilder& rolledChord(std::initializer_list<std::string_view> names, Value value, Roll direction = Roll::Up);
    // Two chords that alternate for the value of the first (a fingered tremolo): the first chord,
    // the tremolo beams with the given stroke count, and the second chord, which takes no time.
    TrackBuilder& chordTremolo(std::initializer_list<std::string_view> first,
        std::initializer_list<std::string_view> second, Value value, std::uint8_t strokes);

    // Changes to the chord written last (voice 0 unless voiceOf chose another).
    TrackBuilder& voiceOf(int voice);
    TrackBuilder& tie();
    TrackBuilder& stem(Stem direction);
    // The stem length in points (the default is 50).
    TrackBuilder& stemLength(std::uint16_t points);
    TrackBuilder& beam(Beam state);
    // A tuplet of count notes of the written value; position 1 starts it, count ends it.
    TrackBuilder& tuplet(std::uint8_t count, std::uint8_t position);
    TrackBuilder& tremolo(std::uint8_t strokes);
    TrackBuilder& velocity(std::uint8_t value);

    // Annotations on the chord written last.
    TrackBuilder& lyric(int verse, std::string_view utf8);
    TrackBuilder& chordSymbol(std::string_view text);
    TrackBuilder& dynamic(std::string_view text, std::int32_t velocity);
    TrackBuilder& fermata();
    TrackBuilder& breath();
    // A breath mark or a fermata written as a sign of its own, between the chords, as over a
    // barline or a general pause; step places the sign's foot.
    TrackBuilder& breathSign(std::uint8_t step = 42);
    TrackBuilder& fermataSign(bool above = true, std::uint8_t step = 44);
    // A note mark (articulation) of the given mark kind on the voice written last.
    TrackBuilder& noteMark(std::uint8_t kind);
    TrackBuilder& turn();
    TrackBuilder& mordent();
    TrackBuilder& trill(std::int32_t span_chords);
    // A slur from the chord written last; slurTo ends it on the chord written last.
    TrackBuilder& slurFrom();
    TrackBuilder& slurTo();

    // Barlines and the signs around them.
    TrackBuilder& bar(Barline kind = Barline::Single);
    TrackBuilder& repeatStart(RepeatStyle style = RepeatStyle::First);
    // Closes a measure with a repeat sign that sends the music back times more times.
    TrackBuilder& repeatEnd(std::int32_t times = 1, RepeatStyle style = RepeatStyle::First);
    // A volta bracket over the next measures, played on the passes listed (1 to 8).
    TrackBuilder& ending(std::initializer_list<int> passes, std::uint8_t measures = 1);
    // A jump mark or its target; raise lifts it that many points, clear of high notes.
    TrackBuilder& navigation(Navigation mark, std::int32_t raise = 0);
    // A measure-repeat sign alone in its measure; sign 3 plays the measure before it again.
    TrackBuilder& measureRepeat(std::uint8_t sign = 3);
    TrackBuilder& multiRest(std::int32_t measures);

    // Signs over a passage.
    TrackBuilder& dynamicSign(std::uint8_t kind);
    TrackBuilder& hairpin(Hairpin kind, std::int32_t events);
    // A tempo mark; step places it (44 by default, three steps above the top line).
    TrackBuilder& tempo(std::int32_t bpm, std::uint8_t unit = 4, std::uint8_t step = 44);
    TrackBuilder& pedal(Pedal kind);
    // An octave line over the next chords; top places its text, in points from the staff's top
    // line (styles 1 and 3, an octave down, hang their text from the foot of a short hook).
    TrackBuilder& octaveLine(std::uint8_t style, std::int32_t chords, std::int32_t top = -36);
    TrackBuilder& text(std::string_view utf8, std::int8_t staff_step = 44);
    // A word at a staff step; step 0 puts expression words under the staff and the other words
    // over it.
    TrackBuilder& term(Term kind, std::uint8_t step = 0);
    // A text at an offset in points from its event and the staff's top line, in its own font.
    TrackBuilder& placedText(PlacedText kind, std::string_view utf8, std::int32_t x, std::int32_t y,
        std::string_view font_utf8 = "Times New Roman:11:0:0:2");
    TrackBuilder& programChange(std::uint8_t program);
    TrackBuilder& measureNumber(std::int32_t number);

    TNoteTrack& track() { return m_track; }

private:
    std::int32_t nextId() { return m_next_id++; }
    TNoteEvent& append(EventKind kind, Bytes payload = {});
    TrackBuilder& addChord(EventKind kind, std::vector<VoiceNotes> const& written);
    TrackBuilder& timeSignature(EventKind kind, std::int32_t numerator, std::int32_t denominator);
    // The last chord's decoded payload; changes are written back by store().
    TNoteWork& lastChord();
    void store();
    std::int32_t lastChordId() const;
    std::int32_t lastVoiceId();

    ScoreBuilder& m_score;
    TNoteTrack& m_track;
    Clef m_clef { Clef::Treble };
    std::int32_t m_next_id { 1 };
    std::int32_t m_last_chord { -1 };
    int m_voice { 0 };
    TNoteWork m_work;
    std::int32_t m_slur_start { -1 };
};

class ScoreBuilder {
public:
    ScoreBuilder();

    TrackBuilder& addTrack(std::string_view name_utf8);
    TrackBuilder& track(std::size_t index) { return m_tracks.at(index); }

    // Header texts and playback settings.
    ScoreBuilder& titleSlot(std::string_view utf8);
    ScoreBuilder& tempo(std::int32_t bpm);

    // Page layout.
    ScoreBuilder& paper(std::string_view utf8, Orientation orientation = Orientation::Portrait);
    ScoreBuilder& margins(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right);
    // Lines (systems) with the given measure counts, each showing its clef and key and the first
    // one also the time signature; line() reaches one to hide tracks or space them.
    ScoreBuilder& lines(std::vector<std::int32_t> const& measure_counts);
    TPG_lineOBJ& line(std::int32_t index) { return m_document.Pages.lines.Item(index); }
    ScoreBuilder& pageText(std::string_view utf8, PageTextAlignment alignment, std::int32_t x, std::int32_t y,
        std::string_view font_utf8, std::int32_t page = 1);
    ScoreBuilder& picture(Bytes jpeg, PictureMode mode, std::int32_t left, std::int32_t top, std::int32_t right,
        std::int32_t bottom, std::string_view pages = "1");
    ScoreBuilder& rectangle(std::int32_t kind, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
        std::int32_t pen, std::int32_t fill, std::int32_t page = 1);

    TNoteData& document() { return m_document; }
    // Writes the score file in the given format version.
    void save(std::string const& path, std::string const& version = TNoteData::CurrentFormatVersion());

private:
    TNoteData m_document;
    std::deque<TrackBuilder> m_tracks; // a deque keeps handed-out references valid
};

// A small colourful JPEG picture (a gradient with a frame) for page pictures.
Bytes MakeJpeg(int width, int height, int seed);

} // namespace nv::score
