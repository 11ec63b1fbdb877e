#pragma once

// The event payloads that the engine reads field by field. Each payload's fields are described
// once, in its table of fields (`TempoFields` and the like): the offset of each and how it is
// stored (integers are little-endian and signed unless said otherwise). The views read a payload
// through its table; code that builds a payload sets the same fields through a PayloadWriter.
// Payloads come from files and may be shorter than their layout: bytes past the end read as zero,
// and writes past the end are dropped, as in every payload access.

#include "document/bytes.h"
#include "document/event_kind.h"
#include "document/payload_fields.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nv {

// Key signature (kind 99, 11 bytes).
struct KeySignatureFields {
    static constexpr std::size_t Size = 11;
    // Sharps positive, flats negative; -7 to 7 in a well-formed score.
    static constexpr Int32Field Key { 5 };
};

struct KeySignaturePayload {
    static constexpr std::size_t Size = KeySignatureFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t Key() const { return KeySignatureFields::Key.Read(bytes); }
};

// Time signature, common time and cut time (kinds 100 to 102, 13 bytes).
struct TimeSignatureFields {
    static constexpr std::size_t Size = 13;
    static constexpr Int32Field Denominator { 5 };
    static constexpr Int32Field Numerator { 9 };
};

struct TimeSignaturePayload {
    static constexpr std::size_t Size = TimeSignatureFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t Denominator() const { return TimeSignatureFields::Denominator.Read(bytes); }
    std::int32_t Numerator() const { return TimeSignatureFields::Numerator.Read(bytes); }
};

// Barlines (5 bytes). A repeat-end barline (16 bytes) may carry how often its repeat is played.
struct BarlineFields {
    static constexpr std::size_t Size = 5;
    static constexpr std::size_t RepeatEndSize = 16;
    static constexpr Int32Field RepeatCount { 12 };
};

struct BarlinePayload {
    static constexpr std::size_t Size = BarlineFields::Size;
    static constexpr std::size_t RepeatEndSize = BarlineFields::RepeatEndSize;
    std::span<std::uint8_t const> bytes;

    std::int32_t RepeatCount() const { return BarlineFields::RepeatCount.Read(bytes); }
};

// Tempo mark (kind 89, 271 bytes): the step it hangs at, the beat unit and the beats per minute,
// and an optional text before the metronome mark.
struct TempoFields {
    static constexpr std::size_t Size = 271;
    static constexpr StepField Step { 5 };
    // The note value of one beat, as the document's tempo unit.
    static constexpr ByteField Unit { 6 };
    static constexpr Int32Field BeatsPerMinute { 7 };
    static constexpr TextField Text { 15, 256 };
};

struct TempoPayload {
    static constexpr std::size_t Size = TempoFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return TempoFields::Step.Read(bytes); }
    std::uint8_t Unit() const { return TempoFields::Unit.Read(bytes); }
    std::int32_t BeatsPerMinute() const { return TempoFields::BeatsPerMinute.Read(bytes); }
    bool HasText() const { return TempoFields::Text.Length(bytes) > 0; }
};

// Ending, the volta bracket (kind 59, 29 bytes).
struct EndingFields {
    static constexpr std::size_t Size = 29;
    static constexpr Int32Field StartOffset { 4 };
    static constexpr Int32Field EndOffset { 8 };
    static constexpr Int32Field VerticalOffset { 12 };
    // 0 a hook at the start only, 1 hooks at both ends, 2 a hook at the end only.
    static constexpr ByteField Form { 16 };
    // Whether the ending is taken on pass 1 to 8.
    static constexpr PassFlagsField TakenOnPass { 17, 8 };
    static constexpr Int16Field HookHeight { 25 };
    // The bracket ends at this many barlines after the event.
    static constexpr ByteField BarlineCount { 27 };
    static constexpr FlagField Hidden { 28 };
};

struct EndingPayload {
    static constexpr std::size_t Size = EndingFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t StartOffset() const { return EndingFields::StartOffset.Read(bytes); }
    std::int32_t EndOffset() const { return EndingFields::EndOffset.Read(bytes); }
    std::int32_t VerticalOffset() const { return EndingFields::VerticalOffset.Read(bytes); }
    std::uint8_t Form() const { return EndingFields::Form.Read(bytes); }
    // False for any pass but 1 to 8.
    bool TakenOnPass(std::int32_t pass) const { return EndingFields::TakenOnPass.Read(bytes, pass); }
    std::int16_t HookHeight() const { return EndingFields::HookHeight.Read(bytes); }
    std::uint8_t BarlineCount() const { return EndingFields::BarlineCount.Read(bytes); }
    bool Hidden() const { return EndingFields::Hidden.Read(bytes); }
};

// Navigation marks (kinds 41 to 54, 16 bytes): where the sign or word stands.
struct NavigationFields {
    static constexpr std::size_t Size = 16;
    static constexpr Int32Field HorizontalOffset { 4 };
    static constexpr Int32Field VerticalOffset { 8 };
};

struct NavigationPayload {
    static constexpr std::size_t Size = NavigationFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t HorizontalOffset() const { return NavigationFields::HorizontalOffset.Read(bytes); }
    std::int32_t VerticalOffset() const { return NavigationFields::VerticalOffset.Read(bytes); }
};

// Crescendo and decrescendo hairpins (kinds 36 and 37, 25 bytes).
struct HairpinFields {
    static constexpr std::size_t Size = 25;
    static constexpr Int32Field StartOffset { 5 };
    static constexpr Int32Field EndOffset { 9 };
    static constexpr Int32Field VerticalOffset { 13 };
    // The hairpin ends at the event this many events later.
    static constexpr Int32Field Span { 17 };
    // The width of the open end, in points.
    static constexpr Int32Field Opening { 21 };
};

struct HairpinPayload {
    static constexpr std::size_t Size = HairpinFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t StartOffset() const { return HairpinFields::StartOffset.Read(bytes); }
    std::int32_t EndOffset() const { return HairpinFields::EndOffset.Read(bytes); }
    std::int32_t VerticalOffset() const { return HairpinFields::VerticalOffset.Read(bytes); }
    std::int32_t Span() const { return HairpinFields::Span.Read(bytes); }
    std::int32_t Opening() const { return HairpinFields::Opening.Read(bytes); }
};

// Octave line (kind 111, 129 bytes).
struct OctaveLineFields {
    static constexpr std::size_t Size = 129;
    static constexpr Int32Field StartOffset { 4 };
    static constexpr Int32Field EndOffset { 8 };
    static constexpr Int32Field VerticalOffset { 12 };
    // 0 one octave up, 1 one octave down, 2 doubled an octave up, 3 doubled an octave down.
    static constexpr ByteField Style { 16 };
    static constexpr Int32Field HookLength { 17 };
    // The number of sounding chords the line covers.
    static constexpr Int32Field ChordCount { 21 };
    static constexpr TextField FontText { 29, 100 };
};

struct OctaveLinePayload {
    static constexpr std::size_t Size = OctaveLineFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t StartOffset() const { return OctaveLineFields::StartOffset.Read(bytes); }
    std::int32_t EndOffset() const { return OctaveLineFields::EndOffset.Read(bytes); }
    std::int32_t VerticalOffset() const { return OctaveLineFields::VerticalOffset.Read(bytes); }
    std::uint8_t Style() const { return OctaveLineFields::Style.Read(bytes); }
    std::int32_t HookLength() const { return OctaveLineFields::HookLength.Read(bytes); }
    std::int32_t ChordCount() const { return OctaveLineFields::ChordCount.Read(bytes); }
    std::int32_t FontTextLength() const { return OctaveLineFields::FontText.Length(bytes); }
};

// Sustain pedal marks (kinds 105 and 106, 6 bytes).
struct PedalFields {
    static constexpr std::size_t Size = 6;
    static constexpr StepField Step { 4 };
    static constexpr ByteField Placement { 5 };
};

struct PedalPayload {
    static constexpr std::size_t Size = PedalFields::Size;
    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return PedalFields::Step.Read(bytes); }
    std::uint8_t Placement() const { return PedalFields::Placement.Read(bytes); }
};

// The words written at a staff step: dynamics, expression words and texts, tempo-change words.
// A tempo-change word keeps its step one byte further on.
struct TextTermFields {
    // Dynamics and expression words take 18 bytes, expression texts 7, tempo-change words 8.
    static constexpr std::size_t WordSize = 18;
    static constexpr std::size_t ExpressionTextSize = 7;
    static constexpr std::size_t TempoWordSize = 8;
    static constexpr ByteField Placement { 4 };
    static constexpr StepField Step { 5 };
    static constexpr StepField TempoWordStep { 6 };

    static constexpr StepField StepOf(bool tempo_word) { return tempo_word ? TempoWordStep : Step; }
};

struct TextTermPayload {
    static constexpr std::size_t WordSize = TextTermFields::WordSize;
    static constexpr std::size_t ExpressionTextSize = TextTermFields::ExpressionTextSize;
    static constexpr std::size_t TempoWordSize = TextTermFields::TempoWordSize;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Placement() const { return TextTermFields::Placement.Read(bytes); }
    std::int32_t Step(bool tempo_word) const { return TextTermFields::StepOf(tempo_word).Read(bytes); }
};

// Texts with their own font. The text block (kind 107) stands at a staff step; the text signs
// (kinds 109 and 112 to 114) stand at offsets from their event. Each keeps its font text and its
// text in fixed zero-padded buffers of 100 and 256 bytes, each after its length; where the
// buffers lie depends on the kind.
struct TextFields {
    static constexpr StepField Step { 5 };
    static constexpr Int32Field HorizontalOffset { 4 };
    static constexpr Int32Field VerticalOffset { 8 };
    static constexpr std::size_t FontTextCapacity = 100;
    static constexpr std::size_t TextCapacity = 256;

    // The size of the kind's payload and its two buffers.
    struct Layout {
        std::size_t size;
        TextField fontText;
        TextField text;
    };
    static constexpr Layout LayoutOf(EventKind kind)
    {
        auto const layout = [](std::size_t size, std::size_t font_text_at, std::size_t text_at) {
            return Layout { size, { font_text_at, FontTextCapacity }, { text_at, TextCapacity } };
        };
        switch (kind) {
        case EventKind::TextBlock:
            return layout(370, 10, 114);
        case EventKind::TextSign:
            return layout(376, 16, 120);
        case EventKind::TextSign114:
            return layout(415, 55, 159);
        default: // TextSign112 and TextSign113
            return layout(411, 51, 155);
        }
    }
};

struct TextPayload {
    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return TextFields::Step.Read(bytes); }
    std::int32_t HorizontalOffset() const { return TextFields::HorizontalOffset.Read(bytes); }
    std::int32_t VerticalOffset() const { return TextFields::VerticalOffset.Read(bytes); }
};

// Rolled chord, the arpeggio sign before a chord (kind 63, 10 bytes): a wavy line of one segment a
// step, hanging from its top step; with the arrow set it rolls from the top down.
struct RolledChordFields {
    static constexpr std::size_t Size = 10;
    // 1 draws an arrowhead at the bottom; any value but 0 plays the notes in stored order.
    static constexpr ByteField Arrow { 4 };
    static constexpr StepField Step { 5 };
    static constexpr ByteField SegmentCount { 6 };
};

struct RolledChordPayload {
    static constexpr std::size_t Size = RolledChordFields::Size;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Arrow() const { return RolledChordFields::Arrow.Read(bytes); }
    std::int32_t Step() const { return RolledChordFields::Step.Read(bytes); }
    std::uint8_t SegmentCount() const { return RolledChordFields::SegmentCount.Read(bytes); }
};

// Two-chord tremolo between the chords before and after it (kind 64, 8 bytes): the number of beams
// and the steps of the beams' two ends, each ten steps above the step the beam stands at.
struct TwoChordTremoloFields {
    static constexpr std::size_t Size = 8;
    static constexpr ByteField Strokes { 5 };
    // The beams' end beside the chord before the sign, and their end at the sign.
    static constexpr StepField ChordEndStep { 6 };
    static constexpr StepField SignEndStep { 7 };
};

struct TwoChordTremoloPayload {
    static constexpr std::size_t Size = TwoChordTremoloFields::Size;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Strokes() const { return TwoChordTremoloFields::Strokes.Read(bytes); }
    std::int32_t ChordEndStep() const { return TwoChordTremoloFields::ChordEndStep.Read(bytes); }
    std::int32_t SignEndStep() const { return TwoChordTremoloFields::SignEndStep.Read(bytes); }
};

// Measure repeat (kind 65, 10 bytes): which sign and the step it stands at.
struct MeasureRepeatFields {
    static constexpr std::size_t Size = 10;
    // 1 and 2 repeat the measure before (one or two slashes), 3 the two measures before, 4 the
    // two-measure sign; any other value is no sign.
    static constexpr ByteField Sign { 4 };
    // Read unsigned: the sign stands on the staff.
    static constexpr ByteField Step { 5 };
};

struct MeasureRepeatPayload {
    static constexpr std::size_t Size = MeasureRepeatFields::Size;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Sign() const { return MeasureRepeatFields::Sign.Read(bytes); }
    std::uint8_t Step() const { return MeasureRepeatFields::Step.Read(bytes); }
};

// Breath mark (kind 90) and fermata (kind 91) as signs between the chords (8 bytes). A fermata is
// placed against its neighbours and may stand over or under the staff.
struct BreathFermataFields {
    static constexpr std::size_t Size = 8;
    static constexpr ByteField Placement { 4 };
    static constexpr FlagField Above { 5 };
    static constexpr StepField Step { 6 };
};

struct BreathFermataPayload {
    static constexpr std::size_t Size = BreathFermataFields::Size;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Placement() const { return BreathFermataFields::Placement.Read(bytes); }
    bool Above() const { return BreathFermataFields::Above.Read(bytes); }
    std::int32_t Step() const { return BreathFermataFields::Step.Read(bytes); }
};

// Multi-measure rest (kind 110): how it is drawn, the ends of its bar, how many measures it stands
// for, and the font of its number. Files store 133 bytes; 17 bytes carry every field but the font.
struct MultiRestFields {
    static constexpr std::size_t Size = 133;
    // 0 a bar between two end strokes, 1 two slanted bars, 2 one slanted bar.
    static constexpr ByteField Style { 4 };
    static constexpr Int32Field StartOffset { 5 };
    static constexpr Int32Field EndOffset { 9 };
    static constexpr Int32Field MeasureCount { 13 };
    static constexpr TextField FontText { 33, 100 };
};

struct MultiRestPayload {
    static constexpr std::size_t Size = MultiRestFields::Size;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Style() const { return MultiRestFields::Style.Read(bytes); }
    std::int32_t StartOffset() const { return MultiRestFields::StartOffset.Read(bytes); }
    std::int32_t EndOffset() const { return MultiRestFields::EndOffset.Read(bytes); }
    std::int32_t MeasureCount() const { return MultiRestFields::MeasureCount.Read(bytes); }
    std::int32_t FontTextLength() const { return MultiRestFields::FontText.Length(bytes); }
};

// Program change (kind 115, 396 bytes).
struct ProgramChangeFields {
    static constexpr std::size_t Size = 396;
    static constexpr ByteField Program { 20 };
};

struct ProgramChangePayload {
    static constexpr std::size_t Size = ProgramChangeFields::Size;
    std::span<std::uint8_t const> bytes;

    std::uint8_t Program() const { return ProgramChangeFields::Program.Read(bytes); }
};

// The fields among the bytes of a voice header that TVoice keeps as stored (header bytes 25 to
// 50, TVoice::kept), at their offsets within those kept bytes.
struct VoiceKeptFields {
    static constexpr std::size_t KeptAt = 25;
    // A hidden voice, stored as 1, is played but not drawn.
    static constexpr ByteField Hidden { 25 - KeptAt };
    // How far the voice's notes are moved to the right, in points.
    static constexpr Int32Field OffsetX { 39 - KeptAt };
};

struct VoiceKeptView {
    std::span<std::uint8_t const> bytes;

    bool Hidden() const { return VoiceKeptFields::Hidden.Read(bytes) == 1; }
    std::int32_t OffsetX() const { return VoiceKeptFields::OffsetX.Read(bytes); }
};

// The payloads of the signs that editing and the score builders make, every other byte zero.
inline Bytes KeySignatureBytes(std::int32_t key)
{
    Bytes payload(KeySignatureFields::Size, 0);
    PayloadWriter { payload }.Set(KeySignatureFields::Key, key);
    return payload;
}

inline Bytes TimeSignatureBytes(std::int32_t numerator, std::int32_t denominator)
{
    Bytes payload(TimeSignatureFields::Size, 0);
    PayloadWriter { payload }
        .Set(TimeSignatureFields::Denominator, denominator)
        .Set(TimeSignatureFields::Numerator, numerator);
    return payload;
}

// A multi-measure rest of the full size, or of a shorter one that leaves out the font.
inline Bytes MultiRestBytes(std::int32_t measures, std::size_t size = MultiRestFields::Size)
{
    Bytes payload(size, 0);
    PayloadWriter { payload }.Set(MultiRestFields::MeasureCount, measures);
    return payload;
}

} // namespace nv
