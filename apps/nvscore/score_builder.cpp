#include "score_builder.h"

#include "document/payload.h"
#include "fileio/score_file.h"
#include "layout/event_width.h"
#include "platform/native/jpeg_libjpeg.h"
#include "platform/native/text_codec_iconv.h"

#include <algorithm>
#include <stdexcept>

namespace nv::score {

namespace {

// Payload sizes of the signs the builder writes, as the file stores them.
constexpr std::size_t BarlineSize = 5;
constexpr std::size_t RepeatEndSize = 16;
constexpr std::size_t EndingSize = 29;
constexpr std::size_t NavigationSize = 16;
constexpr std::size_t DynamicSignSize = 18;
constexpr std::size_t HairpinSize = 25;
constexpr std::size_t TempoSize = 271;
constexpr std::size_t PedalSize = 6;
constexpr std::size_t OctaveLineSize = 129;
constexpr std::size_t TextSize = 370;
constexpr std::size_t ProgramChangeSize = 396;
constexpr std::size_t MultiRestSize = 17;
constexpr std::size_t KeySize = 11;
constexpr std::size_t TimeSize = 13;
constexpr std::size_t MeasureRepeatSize = 10;

// The text sign keeps its font text and its text each after its length, in fixed zero-padded
// buffers of 100 and 256 bytes.
constexpr std::size_t TextFontLengthOffset = 6;
constexpr std::size_t TextFontOffset = 10;
constexpr std::size_t TextFontLength = 100;
constexpr std::size_t TextLengthOffset = 110;
constexpr std::size_t TextOffset = 114;

// Marks drawn from the music font are placed by the top of the glyph's cell, nine steps (54
// points at the font's 48-point size) above the glyph's baseline: these put the baselines a few
// steps above the staff's top line.
constexpr std::int32_t FermataTop = -76;
constexpr std::int32_t OrnamentTop = -70;
constexpr std::int32_t BreathTop = -60;

// Lines and wedges, in points from the staff's top line.
constexpr std::int32_t HairpinTop = 62;
constexpr std::int32_t HairpinOpening = 10;
constexpr std::int32_t OctaveHook = 10;

constexpr std::int32_t NavigationGlyphTop = -68;
constexpr std::int32_t NavigationWordsTop = -26;

// The width written for signs that stand for whole measures.
constexpr std::int16_t MeasureWidth = 160;
constexpr std::uint8_t RestStep = 35;

// Placements of signs against their neighbours.
constexpr std::uint8_t PlaceAtAnchor = 2;
constexpr std::uint8_t PlaceOnNextEvent = 6;

// Staff steps where signs sit by default: above the staff for words and tempo, below it for
// dynamics and pedal marks.
constexpr std::uint8_t StepAbove = 44;
constexpr std::uint8_t StepBelow = 24;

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
    append(EventKind::SingleBarline, Bytes(BarlineSize, 0));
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

TrackBuilder& TrackBuilder::key(std::int32_t sharps_or_flats)
{
    Bytes payload(KeySize, 0);
    payload_set_i32(payload, 5, sharps_or_flats);
    append(EventKind::KeySignature, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::time(std::int32_t numerator, std::int32_t denominator)
{
    Bytes payload(TimeSize, 0);
    payload_set_i32(payload, 5, denominator);
    payload_set_i32(payload, 9, numerator);
    append(EventKind::TimeSignature, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::commonTime()
{
    Bytes payload(TimeSize, 0);
    payload_set_i32(payload, 5, 4);
    payload_set_i32(payload, 9, 4);
    append(EventKind::CommonTime, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::cutTime()
{
    Bytes payload(TimeSize, 0);
    payload_set_i32(payload, 5, 2);
    payload_set_i32(payload, 9, 2);
    append(EventKind::CutTime, std::move(payload));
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

TrackBuilder& TrackBuilder::bar(Barline kind)
{
    append(static_cast<EventKind>(kind), Bytes(BarlineSize, 0));
    return *this;
}

TrackBuilder& TrackBuilder::repeatStart(RepeatStyle style)
{
    append(style == RepeatStyle::First ? EventKind::RepeatStart : EventKind::RepeatStartSecondStyle,
        Bytes(BarlineSize, 0));
    return *this;
}

TrackBuilder& TrackBuilder::repeatEnd(std::int32_t times, RepeatStyle style)
{
    Bytes payload(RepeatEndSize, 0);
    payload_set_i32(payload, 12, times);
    append(style == RepeatStyle::First ? EventKind::RepeatEnd : EventKind::RepeatEndSecondStyle, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::ending(std::initializer_list<int> passes, std::uint8_t measures)
{
    Bytes payload(EndingSize, 0);
    payload_set_i32(payload, 12, -10); // above the staff
    for (int pass : passes) {
        if (pass < 1 || pass > 8)
            throw std::invalid_argument("endings name passes 1 to 8");
        payload[static_cast<std::size_t>(16 + pass)] = 1;
    }
    payload[25] = 12; // hook height
    payload[27] = measures;
    append(EventKind::Ending, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::navigation(Navigation mark, std::int32_t raise)
{
    // Offsets in points from the kan and the staff's top line to the top of the mark's cell:
    // the segno and coda glyphs of the music font stand on a baseline nine steps below their
    // cell top, the words of the symbol font hang from theirs.
    bool const glyph = mark == Navigation::Coda || mark == Navigation::Segno;
    // Words end where they are written, at the end of a measure: they start about their own
    // width (seven points a letter of the 12-point symbol font) to the left.
    std::int32_t letters = 0;
    switch (mark) {
    case Navigation::DaCapo:
    case Navigation::DalSegno:
    case Navigation::Fine:
        letters = 4;
        break;
    case Navigation::DaCapoAlCoda:
    case Navigation::DaCapoAlFine:
    case Navigation::DalSegnoAlCoda:
    case Navigation::DalSegnoAlFine:
        letters = 12;
        break;
    default:
        break;
    }
    Bytes payload(NavigationSize, 0);
    payload_set_i32(payload, 4, -7 * letters);
    payload_set_i32(payload, 8, (glyph ? NavigationGlyphTop : NavigationWordsTop) - raise);
    append(static_cast<EventKind>(mark), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::measureRepeat(std::uint8_t sign)
{
    Bytes payload(MeasureRepeatSize, 0);
    payload[4] = sign;
    // The sign is two staff spaces tall; at this step it stands in the middle of a five-line staff.
    payload[5] = 37;
    // The sign stands for a whole measure and gets the room of one, as an editor gives it; its
    // measured width would be only the glyph's.
    append(EventKind::MeasureRepeat, std::move(payload)).Width = MeasureWidth;
    return *this;
}

TrackBuilder& TrackBuilder::multiRest(std::int32_t measures)
{
    Bytes payload(MultiRestSize, 0);
    payload_set_i32(payload, 13, measures);
    // A multi-measure rest measures nothing on its own; it gets the room of a measure.
    append(EventKind::MultiMeasureRest, std::move(payload)).Width = MeasureWidth;
    return *this;
}

TrackBuilder& TrackBuilder::dynamicSign(std::uint8_t kind)
{
    if (!IsDynamicWordKind(static_cast<EventKind>(kind)))
        throw std::invalid_argument("dynamic signs are kinds 25 to 32");
    // Centred under the chord that follows the sign.
    Bytes payload(DynamicSignSize, 0);
    payload[4] = PlaceOnNextEvent;
    payload[5] = StepBelow;
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::hairpin(Hairpin kind, std::int32_t events)
{
    // Offsets in points from the kan and the staff's top line: the wedge hangs below the staff,
    // ten points wide open, and reaches the event `events` places later.
    Bytes payload(HairpinSize, 0);
    payload_set_i32(payload, 13, HairpinTop);
    payload_set_i32(payload, 17, events);
    payload_set_i32(payload, 21, HairpinOpening);
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::tempo(std::int32_t bpm, std::uint8_t unit, std::uint8_t step)
{
    Bytes payload(TempoSize, 0);
    payload[5] = step;
    payload[6] = unit;
    payload_set_i32(payload, 7, bpm);
    append(EventKind::TempoMark, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::pedal(Pedal kind)
{
    // The mark stands at its step with its left edge at the event.
    Bytes payload(PedalSize, 0);
    payload[4] = StepBelow;
    payload[5] = PlaceAtAnchor;
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::octaveLine(std::uint8_t style, std::int32_t chords, std::int32_t top)
{
    // The line runs from its text to a hook; an empty font text draws the "8va" in the score's
    // symbol font.
    Bytes payload(OctaveLineSize, 0);
    payload_set_i32(payload, 12, top);
    payload[16] = style;
    payload_set_i32(payload, 17, OctaveHook);
    payload_set_i32(payload, 21, chords);
    append(EventKind::OctaveLine, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::text(std::string_view utf8, std::int8_t staff_step)
{
    std::string const font = std::string(faces::Batang) + ":12:0:129:2";
    std::string const words = Cp949(utf8);
    if (words.size() > TextSize - TextOffset - 1)
        throw std::invalid_argument("text sign too long");
    static_assert(TextFontOffset + TextFontLength == TextLengthOffset);
    Bytes payload(TextSize, 0);
    payload[5] = static_cast<std::uint8_t>(staff_step);
    payload_set_i32(payload, TextFontLengthOffset, static_cast<std::int32_t>(font.size()));
    std::copy(font.begin(), font.end(), payload.begin() + TextFontOffset);
    payload_set_i32(payload, TextLengthOffset, static_cast<std::int32_t>(words.size()));
    std::copy(words.begin(), words.end(), payload.begin() + TextOffset);
    append(EventKind::TextBlock, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::programChange(std::uint8_t program)
{
    Bytes payload(ProgramChangeSize, 0);
    payload[20] = program;
    append(EventKind::ProgramChange, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::measureNumber(std::int32_t number)
{
    // Numbers hang on the barline written last.
    auto const& events = m_track.events();
    auto const barline = std::find_if(
        events.rbegin(), events.rend(), [](TNoteEvent const& event) { return IsBarlineKind(event.Kind); });
    if (barline == events.rend())
        throw std::logic_error("no barline to number");
    TMeasureNumberObject object;
    object.EventId = barline->EventId;
    object.Number = number;
    object.AutoNumber = 0;
    object.int8 = 1; // shown
    object.Y = -20;
    m_track.MeasureNumbers.AddCopy(object);
    return *this;
}

// ---- ScoreBuilder ----

ScoreBuilder::ScoreBuilder()
{
    m_document.ResetDocument();
    // A new document names no fonts; scores saved by the authoring tool always do, so the
    // builder gives the ones a Korean score would use.
    m_document.SymbolFontText = "Times New Roman:12:0:0:1";
    m_document.ChordFontText = std::string(faces::Gulim) + ":14:0:129:1";
    m_document.LyricFontText = std::string(faces::Batang) + ":11:0:129:0";
}

TrackBuilder& ScoreBuilder::addTrack(std::string_view name_utf8)
{
    auto& track = m_document.AddTrack();
    auto& builder = m_tracks.emplace_back(*this, track);
    builder.name(name_utf8);
    return builder;
}

ScoreBuilder& ScoreBuilder::titleSlot(std::string_view utf8)
{
    m_document.HeaderSlots.Text(10002) = Cp949(utf8);
    return *this;
}

ScoreBuilder& ScoreBuilder::tempo(std::int32_t bpm)
{
    m_document.TempoUnit = 4;
    m_document.Tempo = bpm;
    return *this;
}

ScoreBuilder& ScoreBuilder::paper(std::string_view utf8, Orientation orientation)
{
    m_document.Pages.orientation = static_cast<std::int32_t>(orientation);
    m_document.Pages.SetPaper(Cp949(utf8));
    return *this;
}

ScoreBuilder& ScoreBuilder::margins(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right)
{
    auto& pages = m_document.Pages;
    pages.marginTop = top;
    pages.marginBottom = bottom;
    pages.marginLeft = left;
    pages.marginRight = right;
    return *this;
}

ScoreBuilder& ScoreBuilder::lines(std::vector<std::int32_t> const& measure_counts)
{
    auto& lines = m_document.Pages.lines;
    for (auto count : measure_counts) {
        std::int32_t const index = lines.AddLine();
        lines.Item(index).measureCount = count;
        // As the automatic layout does: the score's first line shows the time signature.
        lines.Item(index).showTime = index == 0 ? 1 : 0;
    }
    return *this;
}

ScoreBuilder& ScoreBuilder::pageText(std::string_view utf8, PageTextAlignment alignment, std::int32_t x, std::int32_t y,
    std::string_view font_utf8, std::int32_t page)
{
    TPageTextObject text;
    text.Text = Cp949(utf8);
    text.FontText = Cp949(font_utf8);
    text.Alignment = static_cast<std::int32_t>(alignment);
    text.Page = page;
    text.X = x;
    text.Y = y;
    m_document.Pages.pageTexts.AddCopy(text);
    return *this;
}

ScoreBuilder& ScoreBuilder::picture(Bytes jpeg, PictureMode mode, std::int32_t left, std::int32_t top,
    std::int32_t right, std::int32_t bottom, std::string_view pages)
{
    TPageImgObject image;
    image.PageList = std::string(pages);
    image.DrawMode = static_cast<std::int32_t>(mode);
    image.Left = left;
    image.Top = top;
    image.Right = right;
    image.Bottom = bottom;
    // A blended picture at opacity 0 would not show at all; half opacity shows it over the page.
    if (mode == PictureMode::Mode2)
        image.Alpha = 128;
    image.Picture.bitmap = platform::LibjpegImageDecoder {}.DecodeJpeg(jpeg);
    image.Picture.jpeg = std::move(jpeg);
    m_document.Pages.pageImages.AddCopy(image);
    return *this;
}

ScoreBuilder& ScoreBuilder::rectangle(std::int32_t kind, std::int32_t x1, std::int32_t y1, std::int32_t x2,
    std::int32_t y2, std::int32_t pen, std::int32_t fill, std::int32_t page)
{
    TPageShapeObject shape;
    shape.Page = page;
    shape.ShapeKind = kind;
    shape.PenColor = pen;
    shape.FillColor = fill;
    shape.X1 = real(x1);
    shape.Y1 = real(y1);
    shape.X2 = real(x2);
    shape.Y2 = real(y2);
    shape.CornerWidth = real(300);
    shape.CornerHeight = real(300);
    m_document.Pages.pageShapes.AddCopy(shape);
    return *this;
}

namespace {

// Measures glyphs of the music font by their advances at 48 points on a 96-dpi screen, where a
// staff step is 0.094 em of a 64-pixel em. Scores store event widths in these pixels, as the
// editor that wrote them measured them; the builder has no real canvas, and these advances are
// the ones the font is built to.
class MusicFontAdvances final : public Canvas {
public:
    void TextOut(std::int32_t, std::int32_t, std::string const&) override { }
    std::int32_t TextWidth(std::string const& text) override
    {
        double steps = 0;
        for (char c : text)
            steps += advance_in_steps(static_cast<unsigned char>(c));
        return static_cast<std::int32_t>(steps * 64 * 0.094 + 0.5);
    }
    std::int32_t TextHeight(std::string const&) override { return 97; }
    void LineTo(std::int32_t, std::int32_t) override { }
    void Rectangle(Rect const&) override { }
    void RoundRect(Rect const&, std::int32_t, std::int32_t) override { }
    void Ellipse(Rect const&) override { }
    void Polygon(std::span<Point const>) override { }
    void PolyBezier(std::span<Point const>) override { }
    void FloodFill(std::int32_t, std::int32_t, Color) override { }
    void StretchPicture(Rect const&, RgbBitmap const&, nv::PictureMode, std::uint8_t, Color) override { }

private:
    static double advance_in_steps(unsigned char code)
    {
        switch (code) {
        case 'A':
            return 3.3;
        case 'B':
        case 'C':
            return 2.7;
        case 'J':
            return 1.78;
        case 'K':
            return 1.79;
        case 'L':
            return 3.41;
        case 'M':
            return 2.34;
        case 'N':
            return 2.18;
        case 'T':
            return 2.86;
        case ':':
        case ';':
            return 3.4;
        case 0xB7:
            return 3.05;
        case 0xB8:
            return 4.55;
        case 0xB9:
            return 3.95;
        case 0xBA:
            return 5.45;
        default:
            if (code >= '0' && code <= '9')
                return 2.2;
            if (code >= 'a' && code <= 'h')
                return 2.9;
            return 1.53;
        }
    }
};

} // namespace

void ScoreBuilder::save(std::string const& path, std::string const& version)
{
    // Events written without a width get the width an editor would have measured for them.
    MusicFontAdvances canvas;
    for (std::int32_t t = 0; t < m_document.TrackCount(); ++t) {
        auto& track = *m_document.Track(t);
        for (std::int32_t i = 0; i < track.EventCount(); ++i) {
            auto& event = *track.Event(i);
            if (event.Width == 0)
                event.Width = static_cast<std::int16_t>(EventWidth(m_document, canvas, t, i));
        }
    }
    SaveScoreFile(m_document, path, version);
}

} // namespace nv::score
