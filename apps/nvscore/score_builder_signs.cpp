// The builder's performance signs that stand between the chords as events of their own: rolled
// chords, two-chord tremolos, words at a staff step, breath marks and fermatas as signs, and texts
// placed by offsets in their own fonts.

#include "score_builder.h"

#include "document/payload.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace nv::score {

namespace {

// Payload sizes of these signs, as the file stores them.
constexpr std::size_t RollSize = 10;
constexpr std::size_t ChordTremoloSize = 8;
constexpr std::size_t ExpressionWordSize = 18;
constexpr std::size_t ExpressionTextSize = 7;
constexpr std::size_t TempoWordSize = 8;
constexpr std::size_t BreathSignSize = 8;
constexpr std::size_t FermataSignSize = 8;

static_assert(static_cast<EventKind>(Term::VoltaSubito) == EventKind::LastExpressionText);
static_assert(static_cast<EventKind>(Term::String) == EventKind::LastTempoWord);

// Placements of a sign's text against its neighbours: its left edge at the sign, or centred on
// the chord that follows.
constexpr std::uint8_t PlaceAtAnchor = 2;
constexpr std::uint8_t PlaceOnNextEvent = 6;

// Where words stand when the caller names no step: expression words with the dynamics under the
// staff, the other words over it.
constexpr std::uint8_t StepBelow = 24;
constexpr std::uint8_t StepAbove = 44;

// The wavy line of a rolled chord starts two steps over the top note and reaches two steps under
// the lowest one, one segment a step.
constexpr std::int32_t RollOverhang = 2;

// A tremolo's beams are placed by a step ten steps above the one they stand at; they stand four
// steps over the higher of the two chords' top notes, where the stems of the chords end.
constexpr std::int32_t TremoloBeamBias = 10;
constexpr std::int32_t TremoloBeamRise = 4;

// Where the fields of the texts placed by offsets lie, by kind: the payload's size, the font
// text's length (its buffer follows it) and the text's buffer (its length precedes it).
struct PlacedTextLayout {
    std::size_t size;
    std::size_t fontLength;
    std::size_t text;
};

PlacedTextLayout LayoutOf(PlacedText kind)
{
    switch (kind) {
    case PlacedText::Kind109:
        return { 376, 12, 120 };
    case PlacedText::Kind114:
        return { 415, 51, 159 };
    case PlacedText::Kind112:
    case PlacedText::Kind113:
        break;
    }
    return { 411, 47, 155 };
}

constexpr std::size_t FontBufferLength = 100;
constexpr std::size_t TextBufferLength = 256;

std::vector<std::uint8_t> StepsOf(std::initializer_list<std::string_view> names, Clef clef)
{
    std::vector<std::uint8_t> steps;
    for (auto name : names)
        steps.push_back(StaffStep(name, clef));
    return steps;
}

} // namespace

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

    Bytes payload(RollSize, 0);
    payload[4] = direction == Roll::Down ? 1 : 0;
    payload[5] = static_cast<std::uint8_t>(*high + RollOverhang);
    payload[6] = static_cast<std::uint8_t>(*high - *low + 2 * RollOverhang);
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
    Bytes payload(ChordTremoloSize, 0);
    payload[5] = strokes;
    payload[6] = beam_step;
    payload[7] = beam_step;
    append(EventKind::TwoChordTremolo, std::move(payload));
    return chord(second, value);
}

TrackBuilder& TrackBuilder::breathSign(std::uint8_t step)
{
    Bytes payload(BreathSignSize, 0);
    payload[6] = step;
    append(EventKind::BreathMark, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::fermataSign(bool above, std::uint8_t step)
{
    Bytes payload(FermataSignSize, 0);
    payload[4] = PlaceAtAnchor;
    payload[5] = above ? 1 : 0;
    payload[6] = step;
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
    Bytes payload(expression_word ? ExpressionWordSize : (tempo_word ? TempoWordSize : ExpressionTextSize), 0);
    payload[4] = expression_word ? PlaceOnNextEvent : PlaceAtAnchor;
    payload[tempo_word ? 6 : 5] = step;
    append(k, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::placedText(
    PlacedText kind, std::string_view utf8, std::int32_t x, std::int32_t y, std::string_view font_utf8)
{
    PlacedTextLayout const layout = LayoutOf(kind);
    std::string const font = Cp949(font_utf8);
    std::string const words = Cp949(utf8);
    if (font.size() >= FontBufferLength || words.size() >= TextBufferLength)
        throw std::invalid_argument("placed text or its font text too long");
    Bytes payload(layout.size, 0);
    payload_set_i32(payload, 4, x);
    payload_set_i32(payload, 8, y);
    payload_set_i32(payload, layout.fontLength, static_cast<std::int32_t>(font.size()));
    std::copy(font.begin(), font.end(), payload.begin() + static_cast<std::ptrdiff_t>(layout.fontLength + 4));
    payload_set_i32(payload, layout.text - 4, static_cast<std::int32_t>(words.size()));
    std::copy(words.begin(), words.end(), payload.begin() + static_cast<std::ptrdiff_t>(layout.text));
    append(static_cast<EventKind>(kind), std::move(payload));
    return *this;
}

} // namespace nv::score
