// The builder's signs of the measure: key and time signatures, barlines and repeats, endings,
// navigation marks, measure repeats, multi-measure rests and measure numbers.

#include "score_builder.h"

#include "document/event_payloads.h"

#include <algorithm>
#include <stdexcept>

namespace nv::score {

namespace {

// The short form of the multi-measure rest the builder writes: every field but the number's font.
constexpr std::size_t MultiRestSize = 17;

// An ending's bracket stands ten points over the staff's top line with hooks of twelve points.
constexpr std::int32_t EndingTop = -10;
constexpr std::int16_t EndingHook = 12;

// Offsets in points from the staff's top line to the top of a navigation mark's cell.
constexpr std::int32_t NavigationGlyphTop = -68;
constexpr std::int32_t NavigationWordsTop = -26;

// The width written for signs that stand for whole measures.
constexpr std::int16_t MeasureWidth = 160;

} // namespace

TrackBuilder& TrackBuilder::key(std::int32_t sharps_or_flats)
{
    append(EventKind::KeySignature, KeySignatureBytes(sharps_or_flats));
    return *this;
}

TrackBuilder& TrackBuilder::time(std::int32_t numerator, std::int32_t denominator)
{
    return timeSignature(EventKind::TimeSignature, numerator, denominator);
}

TrackBuilder& TrackBuilder::commonTime()
{
    return timeSignature(EventKind::CommonTime, 4, 4);
}

TrackBuilder& TrackBuilder::cutTime()
{
    return timeSignature(EventKind::CutTime, 2, 2);
}

TrackBuilder& TrackBuilder::timeSignature(EventKind kind, std::int32_t numerator, std::int32_t denominator)
{
    append(kind, TimeSignatureBytes(numerator, denominator));
    return *this;
}

TrackBuilder& TrackBuilder::bar(Barline kind)
{
    append(static_cast<EventKind>(kind), Bytes(BarlinePayload::Size, 0));
    return *this;
}

TrackBuilder& TrackBuilder::repeatStart(RepeatStyle style)
{
    append(style == RepeatStyle::First ? EventKind::RepeatStart : EventKind::RepeatStartSecondStyle,
        Bytes(BarlinePayload::Size, 0));
    return *this;
}

TrackBuilder& TrackBuilder::repeatEnd(std::int32_t times, RepeatStyle style)
{
    Bytes payload(BarlinePayload::RepeatEndSize, 0);
    PayloadWriter { payload }.Set(BarlineFields::RepeatCount, times);
    append(style == RepeatStyle::First ? EventKind::RepeatEnd : EventKind::RepeatEndSecondStyle, std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::ending(std::initializer_list<int> passes, std::uint8_t measures)
{
    Bytes payload(EndingPayload::Size, 0);
    PayloadWriter const ending { payload };
    ending.Set(EndingFields::VerticalOffset, EndingTop);
    for (int pass : passes) {
        if (pass < 1 || pass > 8)
            throw std::invalid_argument("endings name passes 1 to 8");
        EndingFields::TakenOnPass.Mark(payload, pass);
    }
    ending.Set(EndingFields::HookHeight, EndingHook).Set(EndingFields::BarlineCount, measures);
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
    Bytes payload(NavigationPayload::Size, 0);
    PayloadWriter { payload }
        .Set(NavigationFields::HorizontalOffset, -7 * letters)
        .Set(NavigationFields::VerticalOffset, (glyph ? NavigationGlyphTop : NavigationWordsTop) - raise);
    append(static_cast<EventKind>(mark), std::move(payload));
    return *this;
}

TrackBuilder& TrackBuilder::measureRepeat(std::uint8_t sign)
{
    Bytes payload(MeasureRepeatPayload::Size, 0);
    PayloadWriter const repeat { payload };
    repeat.Set(MeasureRepeatFields::Sign, sign);
    // The sign is two staff spaces tall; at this step it stands in the middle of a five-line staff.
    repeat.Set(MeasureRepeatFields::Step, 37);
    // The sign stands for a whole measure and gets the room of one, as an editor gives it; its
    // measured width would be only the glyph's.
    append(EventKind::MeasureRepeat, std::move(payload)).Width = MeasureWidth;
    return *this;
}

TrackBuilder& TrackBuilder::multiRest(std::int32_t measures)
{
    // A multi-measure rest measures nothing on its own; it gets the room of a measure.
    append(EventKind::MultiMeasureRest, MultiRestBytes(measures, MultiRestSize)).Width = MeasureWidth;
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

} // namespace nv::score
