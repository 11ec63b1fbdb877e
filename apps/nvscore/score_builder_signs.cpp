// The builder's performance signs that stand between the chords as events of their own: dynamic
// signs and hairpins, tempo marks, pedal marks, octave lines, program changes, rolled chords,
// two-chord tremolos, words at a staff step, breath marks and fermatas as signs, and texts in
// their own fonts.

#include "score_builder.h"

#include "document/event_payloads.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace nv::score {

namespace {

static_assert(static_cast<EventKind>(Term::VoltaSubito) == EventKind::LastExpressionText);
static_assert(static_cast<EventKind>(Term::String) == EventKind::LastTempoWord);

// Placements of a sign's text against its neighbours: its left edge at the sign, or centred on
// the chord that follows.
constexpr std::uint8_t PlaceAtAnchor = 2;
constexpr std::uint8_t PlaceOnNextEvent = 6;

// Where words stand when the caller names no step: dynamics, expression words and pedal marks
// under the staff, the other words over it.
constexpr std::uint8_t StepBelow = 24;
constexpr std::uint8_t StepAbove = 44;

// Hairpins and octave lines, in points from the staff's top line: a hairpin hangs below the staff,
// ten points wide open; an octave line ends in a hook of ten points.
constexpr std::int32_t HairpinTop = 62;
constexpr std::int32_t HairpinOpening = 10;
constexpr std::int32_t OctaveHook = 10;

// The wavy line of a rolled chord starts two steps over the top note and reaches two steps under
// the lowest one, one segment a step.
constexpr std::int32_t RollOverhang = 2;

// A tremolo's beams are placed by a step ten steps above the one they stand at; they stand four
// steps over the higher of the two chords' top notes, where the stems of the chords end.
constexpr std::int32_t TremoloBeamBias = 10;
constexpr std::int32_t TremoloBeamRise = 4;

std::vector<std::uint8_t> StepsOf(std::initializer_list<std::string_view> names, Clef clef)
{
    std::vector<std::uint8_t> steps;
    for (auto name : names)
        steps.push_back(StaffStep(name, clef));
    return steps;
}

} // namespace

TrackBuilder& TrackBuilder::dynamicSign(std::uint8_t kind)
{
    if (!IsDynamicWordKind(static_cast<EventKind>(kind)))
        throw std::invalid_argument("dynamic signs are kinds 25 to 32");
    // Centred under the chord that follows the sign.
    Bytes payload(TextTermPayload::WordSize, 0);
    PayloadWriter { payload }.Set(TextTermFields::Placement, PlaceOnNextEvent).Set(TextTermFields::Step, StepBelow);
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::hairpin(Hairpin kind, std::int32_t events)
{
    // Offsets in points from the kan and the staff's top line: the wedge hangs below the staff,
    // ten points wide open, and reaches the event `events` places later.
    Bytes payload(HairpinPayload::Size, 0);
    PayloadWriter { payload }
        .Set(HairpinFields::VerticalOffset, HairpinTop)
        .Set(HairpinFields::Span, events)
        .Set(HairpinFields::Opening, HairpinOpening);
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::tempo(std::int32_t bpm, std::uint8_t unit, std::uint8_t step)
{
    Bytes payload(TempoPayload::Size, 0);
    PayloadWriter { payload }
        .Set(TempoFields::Step, step)
        .Set(TempoFields::Unit, unit)
        .Set(TempoFields::BeatsPerMinute, bpm);
    append(EventKind::TempoMark, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::pedal(Pedal kind)
{
    // The mark stands at its step with its left edge at the event.
    Bytes payload(PedalPayload::Size, 0);
    PayloadWriter { payload }.Set(PedalFields::Step, StepBelow).Set(PedalFields::Placement, PlaceAtAnchor);
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::octaveLine(std::uint8_t style, std::int32_t chords, std::int32_t top)
{
    // The line runs from its text to a hook; an empty font text draws the "8va" in the score's
    // symbol font.
    Bytes payload(OctaveLinePayload::Size, 0);
    PayloadWriter { payload }
        .Set(OctaveLineFields::VerticalOffset, top)
        .Set(OctaveLineFields::Style, style)
        .Set(OctaveLineFields::HookLength, OctaveHook)
        .Set(OctaveLineFields::ChordCount, chords);
    append(EventKind::OctaveLine, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::text(std::string_view utf8, std::int8_t staff_step)
{
    std::string const font = std::string(faces::Batang) + ":12:0:129:2";
    std::string const words = Cp949(utf8);
    TextFields::Layout const layout = TextFields::LayoutOf(EventKind::TextBlock);
    if (words.size() > layout.size - layout.text.at - 1)
        throw std::invalid_argument("text sign too long");
    Bytes payload(layout.size, 0);
    PayloadWriter { payload }.Set(TextFields::Step, staff_step).Set(layout.fontText, font).Set(layout.text, words);
    append(EventKind::TextBlock, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::programChange(std::uint8_t program)
{
    Bytes payload(ProgramChangePayload::Size, 0);
    PayloadWriter { payload }.Set(ProgramChangeFields::Program, program);
    append(EventKind::ProgramChange, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::rolledChord(std::initializer_list<std::string_view> names, Value value, Roll direction)
{
    if (names.size() < 2)
        throw std::invalid_argument("a rolled chord has two notes or more");
    // The notes are stored from the highest down. The roll plays them in stored order when its
    // direction byte is set and in reverse order when it is not, and the same byte draws the
    // arrowhead: so a downward roll carries the arrow and an upward one the plain wavy line.
    std::vector<std::string_view> sorted(names);
    std::stable_sort(sorted.begin(), sorted.end(),
        [this](std::string_view a, std::string_view b) { return StaffStep(a, m_clef) > StaffStep(b, m_clef); });
    auto const steps = StepsOf(names, m_clef);
    auto const [low, high] = std::minmax_element(steps.begin(), steps.end());

    Bytes payload(RolledChordPayload::Size, 0);
    PayloadWriter { payload }
        .Set(RolledChordFields::Arrow, direction == Roll::Down ? 1 : 0)
        .Set(RolledChordFields::Step, *high + RollOverhang)
        .Set(RolledChordFields::SegmentCount, static_cast<std::uint8_t>(*high - *low + 2 * RollOverhang));
    append(EventKind::RolledChord, std::move(payload));

    VoiceNotes voice { {}, value, 0 };
    for (auto name : sorted)
        voice.notes.emplace_back(name);
    return addChord(EventKind::Chord, { voice });
}

TrackBuilder& TrackBuilder::chordTremolo(std::initializer_list<std::string_view> first,
    std::initializer_list<std::string_view> second, Value value, std::uint8_t strokes)
{
    if (strokes < 1 || strokes > 3)
        throw std::invalid_argument("a two-chord tremolo has one to three strokes");
    auto const a = StepsOf(first, m_clef);
    auto const b = StepsOf(second, m_clef);
    chord(first, value);
    // Both ends of the beams stand at one height over the higher chord, level like the beams
    // of the two chords' stems.
    std::int32_t const top = std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    auto const beam_step = static_cast<std::uint8_t>(top + TremoloBeamRise + TremoloBeamBias);
    Bytes payload(TwoChordTremoloPayload::Size, 0);
    PayloadWriter { payload }
        .Set(TwoChordTremoloFields::Strokes, strokes)
        .Set(TwoChordTremoloFields::ChordEndStep, beam_step)
        .Set(TwoChordTremoloFields::SignEndStep, beam_step);
    append(EventKind::TwoChordTremolo, std::move(payload));
    return chord(second, value);
}

TrackBuilder& TrackBuilder::breathSign(std::uint8_t step)
{
    Bytes payload(BreathFermataPayload::Size, 0);
    PayloadWriter { payload }.Set(BreathFermataFields::Step, step);
    append(EventKind::BreathMark, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::fermataSign(bool above, std::uint8_t step)
{
    Bytes payload(BreathFermataPayload::Size, 0);
    PayloadWriter { payload }
        .Set(BreathFermataFields::Placement, PlaceAtAnchor)
        .Set(BreathFermataFields::Above, above)
        .Set(BreathFermataFields::Step, step);
    append(EventKind::Fermata, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::term(Term kind, std::uint8_t step)
{
    auto const k = static_cast<EventKind>(kind);
    bool const expression_word = IsExpressionWordKind(k);
    bool const tempo_word = IsTempoWordKind(k);
    if (step == 0)
        step = expression_word ? StepBelow : StepAbove;
    // Expression words are centred under the chord that follows, like the dynamics; the words
    // over the staff start at the sign. A tempo word keeps its step one byte further on.
    Bytes payload(expression_word ? TextTermPayload::WordSize
                                  : (tempo_word ? TextTermPayload::TempoWordSize : TextTermPayload::ExpressionTextSize),
        0);
    PayloadWriter { payload }
        .Set(TextTermFields::Placement, expression_word ? PlaceOnNextEvent : PlaceAtAnchor)
        .Set(TextTermFields::StepOf(tempo_word), step);
    append(k, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::placedText(
    PlacedText kind, std::string_view utf8, std::int32_t x, std::int32_t y, std::string_view font_utf8)
{
    TextFields::Layout const layout = TextFields::LayoutOf(static_cast<EventKind>(kind));
    std::string const font = Cp949(font_utf8);
    std::string const words = Cp949(utf8);
    if (font.size() >= layout.fontText.capacity || words.size() >= layout.text.capacity)
        throw std::invalid_argument("placed text or its font text too long");
    Bytes payload(layout.size, 0);
    PayloadWriter { payload }
        .Set(TextFields::HorizontalOffset, x)
        .Set(TextFields::VerticalOffset, y)
        .Set(layout.fontText, font)
        .Set(layout.text, words);
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

} // namespace nv::score
