// The builder's tracks: their names, staff settings and clefs, the chords, rests, graces and
// drum hits with their voice settings, and the marks that hang on chords (lyrics, chord symbols,
// dynamics, fermatas, breaths, ornaments and slurs). Signs of the measure and signs between the
// chords have files of their own.

#include "score_builder.h"

#include "document/event_payloads.h"
#include "platform/native/text_codec_iconv.h"

#include <algorithm>
#include <stdexcept>

namespace nv::score {

namespace {

// Marks drawn from the music font are placed by the top of the glyph's cell, nine steps (54
// points at the font's 48-point size) above the glyph's baseline: these put the baselines a few
// steps above the staff's top line.
constexpr std::int32_t FermataTop = -76;
constexpr std::int32_t OrnamentTop = -70;
constexpr std::int32_t BreathTop = -60;

// A rest's placing head stands in the middle of the staff.
constexpr std::uint8_t RestStep = 35;

// How many staff steps higher a note stands under the clef than under the treble clef. The
// octave clefs of the treble and bass name the sounding pitch, so a note sounding an octave below
// the treble staff stands seven steps higher under the octave-down treble clef.
std::int32_t clef_shift(Clef clef)
{
    switch (clef) {
    case Clef::Alto:
        return 6;
    case Clef::Tenor:
        return 8;
    case Clef::Bass:
        return 12;
    case Clef::TrebleOctaveDown:
        return 7;
    case Clef::BassOctaveDown:
        return 19;
    case Clef::BaritoneF:
    case Clef::BaritoneC:
        return 10;
    case Clef::FrenchViolin:
        return -2;
    case Clef::MezzoSoprano:
        return 4;
    case Clef::Soprano:
        return 2;
    case Clef::TrebleOctaveUp:
        return -7;
    case Clef::BassOctaveUp:
        return 5;
    case Clef::Treble:
    case Clef::Percussion:
    case Clef::PercussionBars:
    case Clef::Tab:
    case Clef::TrebleSecondForm:
        break;
    }
    return 0;
}

struct ParsedName {
    int letter;
    std::uint8_t accidental;
    int octave;
};

ParsedName parse_name(std::string_view name)
{
    static constexpr std::string_view letters = "CDEFGAB";
    if (name.size() < 2)
        throw std::invalid_argument("note name too short: " + std::string(name));
    auto const letter = letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    if (letter == std::string_view::npos)
        throw std::invalid_argument("unknown note letter: " + std::string(name));
    std::string_view rest = name.substr(1);
    std::uint8_t accidental = 0;
    if (rest.starts_with("bb")) {
        accidental = 3;
        rest.remove_prefix(2);
    } else if (rest.starts_with("b")) {
        accidental = 2;
        rest.remove_prefix(1);
    } else if (rest.starts_with("#")) {
        accidental = 4;
        rest.remove_prefix(1);
    } else if (rest.starts_with("x")) {
        accidental = 5;
        rest.remove_prefix(1);
    } else if (rest.starts_with("n")) {
        accidental = 1;
        rest.remove_prefix(1);
    }
    if (rest.size() != 1 || rest[0] < '0' || rest[0] > '9')
        throw std::invalid_argument("bad octave in note name: " + std::string(name));
    return { static_cast<int>(letter), accidental, rest[0] - '0' };
}

Extended real(double value)
{
    return Extended::from_double(value);
}

} // namespace

std::string Cp949(std::string_view utf8)
{
    auto converted = platform::IconvTextCodec {}.Utf8ToCp949(utf8);
    if (!converted)
        throw std::invalid_argument("text has characters outside CP949: " + std::string(utf8));
    return *converted;
}

std::uint8_t StaffStep(std::string_view name, Clef clef)
{
    auto const parsed = parse_name(name);
    std::int32_t const step = 28 + (parsed.octave - 4) * 7 + parsed.letter + clef_shift(clef);
    if (step < 0 || step > 255)
        throw std::invalid_argument("note outside the staff range: " + std::string(name));
    return static_cast<std::uint8_t>(step);
}

std::uint8_t AccidentalOf(std::string_view name)
{
    return parse_name(name).accidental;
}

// ---- TrackBuilder ----

TrackBuilder::TrackBuilder(ScoreBuilder& score, TNoteTrack& track)
    : m_score(score)
    , m_track(track)
{
    // Every track opens with a single barline, which the first measure follows.
    append(EventKind::SingleBarline, Bytes(BarlinePayload::Size, 0));
}

TNoteEvent& TrackBuilder::append(EventKind kind, Bytes payload)
{
    TNoteEvent event;
    event.Kind = kind;
    event.EventId = nextId();
    if (!payload.empty())
        event.SetData(std::move(payload));
    m_track.events().push_back(std::move(event));
    return m_track.events().back();
}

TrackBuilder& TrackBuilder::name(std::string_view utf8)
{
    // A stored name carries its font after a tab; a name without one is never drawn. Latin names
    // get the serif face of printed parts, Korean ones the Korean serif.
    m_track.TrackName.clear();
    if (utf8.empty())
        return *this;
    bool const latin
        = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    m_track.TrackName = Cp949(utf8) + "\t"
        + (latin ? std::string("Times New Roman:12:0:0:0") : std::string(faces::Batang) + ":12:0:129:0");
    return *this;
}

TrackBuilder& TrackBuilder::group(Group kind, std::int32_t number)
{
    m_track.GroupKind = static_cast<std::uint8_t>(kind);
    m_track.GroupNumber = number;
    return *this;
}

TrackBuilder& TrackBuilder::midi(std::int32_t channel, std::int32_t program, std::int32_t volume)
{
    m_track.Channel = channel;
    m_track.Program = program;
    m_track.Volume = volume;
    return *this;
}

TrackBuilder& TrackBuilder::percussion(Percussion kind)
{
    m_track.Percussion = static_cast<std::uint8_t>(kind);
    return *this;
}

TrackBuilder& TrackBuilder::staffLines(std::int32_t lines)
{
    m_track.StaffLines = lines;
    return *this;
}

TrackBuilder& TrackBuilder::spacing(std::int32_t above, std::int32_t below)
{
    m_track.SpaceAbove = above;
    m_track.SpaceBelow = below;
    return *this;
}

TrackBuilder& TrackBuilder::clef(Clef kind)
{
    m_clef = kind;
    append(static_cast<EventKind>(kind));
    return *this;
}

TrackBuilder& TrackBuilder::addChord(EventKind kind, std::vector<VoiceNotes> const& written)
{
    if (written.empty() || written.size() > static_cast<std::size_t>(VoiceCount))
        throw std::invalid_argument("a chord holds one to four voices");
    auto& event = append(kind);
    m_work = TNoteWork {};
    m_work.Decode({});
    for (std::size_t v = 0; v < written.size(); ++v) {
        auto const& part = written[v];
        if (part.notes.size() > MaxNotesPerVoice)
            throw std::invalid_argument("a voice holds at most twelve notes");
        auto& voice = m_work.Voice(static_cast<int>(v));
        voice.Present = true;
        voice.VoiceId = nextId();
        voice.Duration = static_cast<std::uint16_t>(part.value);
        voice.Dots = part.dots;
        voice.Sounding = part.notes.empty() ? 0 : 1;
        voice.NoteCount = static_cast<std::uint8_t>(part.notes.size());
        if (part.notes.empty()) {
            // A rest keeps one head that places it, in the middle of the staff, as an editor
            // writes it; its width is then measured like a note's.
            voice.NoteCount = 1;
            voice.Notes[0].NoteId = nextId();
            voice.Notes[0].StaffStep = RestStep;
            continue;
        }
        for (std::size_t n = 0; n < part.notes.size(); ++n) {
            auto& note = voice.Notes[n];
            note.NoteId = nextId();
            note.StaffStep = StaffStep(part.notes[n], m_clef);
            note.Accidental = AccidentalOf(part.notes[n]);
        }
    }
    (void)event;
    m_last_chord = m_track.EventCount() - 1;
    m_voice = 0;
    store();
    return *this;
}

TrackBuilder& TrackBuilder::note(std::string_view name, Value value, std::uint8_t dots)
{
    return addChord(EventKind::Chord, { { { std::string(name) }, value, dots } });
}

TrackBuilder& TrackBuilder::chord(std::initializer_list<std::string_view> names, Value value, std::uint8_t dots)
{
    VoiceNotes voice { {}, value, dots };
    for (auto name : names)
        voice.notes.emplace_back(name);
    return addChord(EventKind::Chord, { voice });
}

TrackBuilder& TrackBuilder::rest(Value value, std::uint8_t dots)
{
    return addChord(EventKind::Chord, { { {}, value, dots } });
}

TrackBuilder& TrackBuilder::measureRest()
{
    return rest(Value::Whole);
}

TrackBuilder& TrackBuilder::phrase(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] == ' ') {
            ++position;
            continue;
        }
        std::size_t const end = std::min(text.find(' ', position), text.size());
        std::string_view const token = text.substr(position, end - position);
        position = end;
        if (token == "|") {
            bar();
            continue;
        }
        auto const slash = token.find('/');
        if (slash == std::string_view::npos || slash + 1 >= token.size())
            throw std::invalid_argument("phrase token without a value: " + std::string(token));
        std::string_view const notes = token.substr(0, slash);
        std::string_view value_text = token.substr(slash + 1);
        static constexpr std::string_view letters = "whqest";
        auto const letter = letters.find(value_text[0]);
        if (letter == std::string_view::npos)
            throw std::invalid_argument("unknown value in phrase token: " + std::string(token));
        Value const value = static_cast<Value>(3840 >> letter);
        value_text.remove_prefix(1);
        if (value_text.find_first_not_of('.') != std::string_view::npos)
            throw std::invalid_argument("unexpected text after the value: " + std::string(token));
        auto const dots = static_cast<std::uint8_t>(value_text.size());
        VoiceNotes voice { {}, value, dots };
        if (notes != "r") {
            std::size_t from = 0;
            while (from <= notes.size()) {
                std::size_t const plus = std::min(notes.find('+', from), notes.size());
                voice.notes.emplace_back(notes.substr(from, plus - from));
                from = plus + 1;
            }
        }
        addChord(EventKind::Chord, { voice });
    }
    return *this;
}

TrackBuilder& TrackBuilder::voices(std::vector<VoiceNotes> const& written)
{
    return addChord(EventKind::Chord, written);
}

TrackBuilder& TrackBuilder::hit(std::initializer_list<Drum> strokes, Value value)
{
    addChord(EventKind::Chord, { { {}, value, 0 } });
    auto& voice = m_work.Voice(0);
    voice.Sounding = 1;
    voice.NoteCount = 0;
    for (auto const& drum : strokes) {
        auto& note = voice.Notes[voice.NoteCount++];
        note.NoteId = nextId();
        note.StaffStep = drum.step;
        note.HeadKind = drum.head;
    }
    store();
    return *this;
}

TrackBuilder& TrackBuilder::grace(std::initializer_list<std::string_view> names, GraceStyle style, Value value)
{
    // Graces of the first three styles are one event kind, those of the last three another.
    EventKind const kind = static_cast<std::uint8_t>(style) <= 3 ? EventKind::Grace : EventKind::GraceSecondKind;
    VoiceNotes voice { {}, value, 0 };
    for (auto name : names)
        voice.notes.emplace_back(name);
    addChord(kind, { voice });
    m_work.Voice(0).GraceStyle = static_cast<std::uint8_t>(style);
    store();
    return *this;
}

TNoteWork& TrackBuilder::lastChord()
{
    if (m_last_chord < 0)
        throw std::logic_error("no chord written yet");
    return m_work;
}

void TrackBuilder::store()
{
    m_track.Event(m_last_chord)->SetData(m_work.Encode());
}

std::int32_t TrackBuilder::lastChordId() const
{
    if (m_last_chord < 0)
        throw std::logic_error("no chord written yet");
    return m_track.Event(m_last_chord)->EventId;
}

std::int32_t TrackBuilder::lastVoiceId()
{
    return lastChord().Voice(m_voice).VoiceId;
}

TrackBuilder& TrackBuilder::voiceOf(int voice)
{
    if (voice < 0 || voice >= VoiceCount || !lastChord().Voice(voice).Present)
        throw std::invalid_argument("the last chord has no such voice");
    m_voice = voice;
    return *this;
}

TrackBuilder& TrackBuilder::tie()
{
    for (auto& note : lastChord().Voice(m_voice).notes())
        note.Tie = 1;
    store();
    return *this;
}

TrackBuilder& TrackBuilder::stem(Stem direction)
{
    lastChord().Voice(m_voice).StemDirection = static_cast<std::uint8_t>(direction);
    store();
    return *this;
}

TrackBuilder& TrackBuilder::stemLength(std::uint16_t points)
{
    lastChord().Voice(m_voice).StemLength = points;
    store();
    return *this;
}

TrackBuilder& TrackBuilder::beam(Beam state)
{
    lastChord().Voice(m_voice).BeamState = static_cast<std::uint8_t>(state);
    store();
    return *this;
}

TrackBuilder& TrackBuilder::tuplet(std::uint8_t count, std::uint8_t position)
{
    auto& voice = lastChord().Voice(m_voice);
    voice.TupletKind = count;
    // The group's written value: three notes in the time of two, five to seven in the time of
    // four, eight to twelve in the time of eight.
    int const normal = count <= 3 ? 2 : (count <= 7 ? 4 : 8);
    voice.TupletBase = static_cast<std::uint16_t>(voice.Duration * normal);
    // Positions: 1 the first note of the group, 3 the last, 2 those between.
    voice.TupletPosition = position <= 1 ? 1 : (position >= count ? 3 : 2);
    store();
    return *this;
}

TrackBuilder& TrackBuilder::tremolo(std::uint8_t strokes)
{
    lastChord().Voice(m_voice).TremoloStrokes = strokes;
    store();
    return *this;
}

TrackBuilder& TrackBuilder::velocity(std::uint8_t value)
{
    lastChord().Voice(m_voice).Velocity = value;
    store();
    return *this;
}

TrackBuilder& TrackBuilder::lyric(int verse, std::string_view utf8)
{
    if (verse < 1 || verse > LyricVerseCount)
        throw std::invalid_argument("verses are numbered 1 to 10");
    // The verse is one text cut into syllables of one character each, so a longer syllable is
    // written in brackets, as editors do for words in Latin letters.
    std::string text = Cp949(utf8);
    if (SyllableLength(text) < text.size() && text.find_first_of("[]{}") == std::string::npos)
        text = "[" + text + "]";
    m_track.Lyrics[static_cast<std::size_t>(verse - 1)].AddCopy({ lastChordId(), 0, 0, std::move(text) });
    return *this;
}

TrackBuilder& TrackBuilder::chordSymbol(std::string_view text)
{
    m_track.Chords.AddCopy({ Cp949(text), lastChordId(), 0, 0 });
    return *this;
}

TrackBuilder& TrackBuilder::dynamic(std::string_view text, std::int32_t velocity)
{
    m_track.Dynamics.AddCopy({ Cp949(text), lastChordId(), 0, 50, velocity });
    return *this;
}

TrackBuilder& TrackBuilder::fermata()
{
    m_track.Fermatas.AddCopy({ "U", lastChordId(), 0, FermataTop, 1 });
    return *this;
}

TrackBuilder& TrackBuilder::breath()
{
    m_track.Breaths.AddCopy({ ",", lastChordId(), 10, BreathTop, 0 });
    return *this;
}

TrackBuilder& TrackBuilder::noteMark(std::uint8_t kind)
{
    TNoteMarkObject mark;
    mark.VoiceId = lastVoiceId();
    mark.MarkKind = kind;
    m_track.NoteMarks.AddCopy(mark);
    return *this;
}

TrackBuilder& TrackBuilder::turn()
{
    TTurnObject object;
    object.VoiceId = lastVoiceId();
    object.Y = OrnamentTop;
    m_track.Turns.AddCopy(object);
    return *this;
}

TrackBuilder& TrackBuilder::mordent()
{
    TMordentObject object;
    object.VoiceId = lastVoiceId();
    object.Y = OrnamentTop;
    m_track.Mordents.AddCopy(object);
    return *this;
}

TrackBuilder& TrackBuilder::trill(std::int32_t span_chords)
{
    TtrillObject object;
    object.StartEventId = lastChordId();
    object.Y = OrnamentTop;
    object.SpanEvents = span_chords;
    m_track.Trills.AddCopy(object);
    return *this;
}

TrackBuilder& TrackBuilder::slurFrom()
{
    m_slur_start = lastChordId();
    return *this;
}

TrackBuilder& TrackBuilder::slurTo()
{
    if (m_slur_start < 0)
        throw std::logic_error("slurTo without slurFrom");
    m_track.Slurs.AddCopy({ m_slur_start, real(0), real(-12), real(25), real(-18), real(75), real(-18), real(0),
        real(-12), lastChordId() });
    m_slur_start = -1;
    return *this;
}

} // namespace nv::score
