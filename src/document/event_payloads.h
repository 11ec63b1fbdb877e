#pragma once

// Typed views of the event payloads that the engine reads field by field. Each view names the
// fields of one payload layout at their stored offsets (integers are little-endian and signed
// unless said otherwise). Payloads come from files and may be shorter than their layout: bytes
// past the end read as zero, as in every payload read.
//
// The writers set the same fields in a payload being built, at the offsets the views read; a field
// past the end of a short payload is dropped, as in every payload write.

#include "document/event_kind.h"
#include "document/payload.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nv {

// Key signature (kind 99, 11 bytes).
struct KeySignaturePayload {
    static constexpr std::size_t Size = 11;
    static constexpr std::size_t KeyAt = 5;

    std::span<std::uint8_t const> bytes;

    // Sharps positive, flats negative; -7 to 7 in a well-formed score.
    std::int32_t Key() const { return payload_i32(bytes, KeyAt); }
};

struct KeySignaturePayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetKey(std::int32_t key) const { payload_set_i32(bytes, KeySignaturePayload::KeyAt, key); }
};

// Time signature, common time and cut time (kinds 100 to 102, 13 bytes).
struct TimeSignaturePayload {
    static constexpr std::size_t Size = 13;
    static constexpr std::size_t DenominatorAt = 5;
    static constexpr std::size_t NumeratorAt = 9;

    std::span<std::uint8_t const> bytes;

    std::int32_t Denominator() const { return payload_i32(bytes, DenominatorAt); }
    std::int32_t Numerator() const { return payload_i32(bytes, NumeratorAt); }
};

struct TimeSignaturePayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetDenominator(std::int32_t value) const
    {
        payload_set_i32(bytes, TimeSignaturePayload::DenominatorAt, value);
    }
    void SetNumerator(std::int32_t value) const { payload_set_i32(bytes, TimeSignaturePayload::NumeratorAt, value); }
};

// Barlines (5 bytes). A repeat-end barline (16 bytes) may carry how often its repeat is played.
struct BarlinePayload {
    static constexpr std::size_t Size = 5;
    static constexpr std::size_t RepeatEndSize = 16;
    static constexpr std::size_t RepeatCountAt = 12;

    std::span<std::uint8_t const> bytes;

    std::int32_t RepeatCount() const { return payload_i32(bytes, RepeatCountAt); }
};

struct BarlinePayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetRepeatCount(std::int32_t count) const { payload_set_i32(bytes, BarlinePayload::RepeatCountAt, count); }
};

// Tempo mark (kind 89, 271 bytes): the step it hangs at, the beat unit and the beats per minute,
// and an optional text before the metronome mark.
struct TempoPayload {
    static constexpr std::size_t Size = 271;
    static constexpr std::size_t StepAt = 5;
    static constexpr std::size_t UnitAt = 6;
    static constexpr std::size_t BeatsPerMinuteAt = 7;
    static constexpr std::size_t TextLengthAt = 11;
    static constexpr std::size_t TextAt = 15;
    static constexpr std::size_t TextCapacity = 256;

    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
    // The note value of one beat, as the document's tempo unit.
    std::uint8_t Unit() const { return payload_u8(bytes, UnitAt); }
    std::int32_t BeatsPerMinute() const { return payload_i32(bytes, BeatsPerMinuteAt); }
    bool HasText() const { return payload_i32(bytes, TextLengthAt) > 0; }
};

struct TempoPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetStep(std::int32_t step) const
    {
        payload_set_u8(bytes, TempoPayload::StepAt, static_cast<std::uint8_t>(step));
    }
    void SetUnit(std::uint8_t unit) const { payload_set_u8(bytes, TempoPayload::UnitAt, unit); }
    void SetBeatsPerMinute(std::int32_t bpm) const { payload_set_i32(bytes, TempoPayload::BeatsPerMinuteAt, bpm); }
};

// Ending, the volta bracket (kind 59, 29 bytes).
struct EndingPayload {
    static constexpr std::size_t Size = 29;
    static constexpr std::size_t StartOffsetAt = 4;
    static constexpr std::size_t EndOffsetAt = 8;
    static constexpr std::size_t VerticalOffsetAt = 12;
    static constexpr std::size_t FormAt = 16;
    static constexpr std::size_t PassFlagsAt = 17;
    static constexpr std::size_t HookHeightAt = 25;
    static constexpr std::size_t BarlineCountAt = 27;
    static constexpr std::size_t HiddenAt = 28;

    std::span<std::uint8_t const> bytes;

    std::int32_t StartOffset() const { return payload_i32(bytes, StartOffsetAt); }
    std::int32_t EndOffset() const { return payload_i32(bytes, EndOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
    // 0 a hook at the start only, 1 hooks at both ends, 2 a hook at the end only.
    std::uint8_t Form() const { return payload_u8(bytes, FormAt); }
    // Whether the ending is taken on pass 1 to 8; false for any other pass.
    bool TakenOnPass(std::int32_t pass) const
    {
        return pass >= 1 && pass <= 8 && payload_u8(bytes, PassFlagsAt + static_cast<std::size_t>(pass - 1)) != 0;
    }
    std::int16_t HookHeight() const { return payload_i16(bytes, HookHeightAt); }
    // The bracket ends at this many barlines after the event.
    std::uint8_t BarlineCount() const { return payload_u8(bytes, BarlineCountAt); }
    bool Hidden() const { return payload_u8(bytes, HiddenAt) != 0; }
};

struct EndingPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetVerticalOffset(std::int32_t points) const
    {
        payload_set_i32(bytes, EndingPayload::VerticalOffsetAt, points);
    }
    // Marks the ending as taken on pass 1 to 8; other passes are ignored.
    void SetTakenOnPass(std::int32_t pass) const
    {
        if (pass >= 1 && pass <= 8)
            payload_set_u8(bytes, EndingPayload::PassFlagsAt + static_cast<std::size_t>(pass - 1), 1);
    }
    void SetHookHeight(std::int16_t points) const { payload_set_i16(bytes, EndingPayload::HookHeightAt, points); }
    void SetBarlineCount(std::uint8_t count) const { payload_set_u8(bytes, EndingPayload::BarlineCountAt, count); }
};

// Navigation marks (kinds 41 to 54, 16 bytes): where the sign or word stands.
struct NavigationPayload {
    static constexpr std::size_t Size = 16;
    static constexpr std::size_t HorizontalOffsetAt = 4;
    static constexpr std::size_t VerticalOffsetAt = 8;

    std::span<std::uint8_t const> bytes;

    std::int32_t HorizontalOffset() const { return payload_i32(bytes, HorizontalOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
};

// Crescendo

struct NavigationPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetHorizontalOffset(std::int32_t points) const
    {
        payload_set_i32(bytes, NavigationPayload::HorizontalOffsetAt, points);
    }
    void SetVerticalOffset(std::int32_t points) const
    {
        payload_set_i32(bytes, NavigationPayload::VerticalOffsetAt, points);
    }
};

// Crescendo and decrescendo hairpins (kinds 36 and 37, 25 bytes).
struct HairpinPayload {
    static constexpr std::size_t Size = 25;
    static constexpr std::size_t StartOffsetAt = 5;
    static constexpr std::size_t EndOffsetAt = 9;
    static constexpr std::size_t VerticalOffsetAt = 13;
    static constexpr std::size_t SpanAt = 17;
    static constexpr std::size_t OpeningAt = 21;

    std::span<std::uint8_t const> bytes;

    std::int32_t StartOffset() const { return payload_i32(bytes, StartOffsetAt); }
    std::int32_t EndOffset() const { return payload_i32(bytes, EndOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
    // The hairpin ends at the event this many events later.
    std::int32_t Span() const { return payload_i32(bytes, SpanAt); }
    // The width of the open end, in points.
    std::int32_t Opening() const { return payload_i32(bytes, OpeningAt); }
};

struct HairpinPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetVerticalOffset(std::int32_t points) const
    {
        payload_set_i32(bytes, HairpinPayload::VerticalOffsetAt, points);
    }
    void SetSpan(std::int32_t events) const { payload_set_i32(bytes, HairpinPayload::SpanAt, events); }
    void SetOpening(std::int32_t points) const { payload_set_i32(bytes, HairpinPayload::OpeningAt, points); }
};

// Octave line (kind 111, 129 bytes).
struct OctaveLinePayload {
    static constexpr std::size_t Size = 129;
    static constexpr std::size_t StartOffsetAt = 4;
    static constexpr std::size_t EndOffsetAt = 8;
    static constexpr std::size_t VerticalOffsetAt = 12;
    static constexpr std::size_t StyleAt = 16;
    static constexpr std::size_t HookLengthAt = 17;
    static constexpr std::size_t ChordCountAt = 21;
    static constexpr std::size_t FontTextLengthAt = 25;
    static constexpr std::size_t FontTextAt = 29;
    static constexpr std::size_t FontTextCapacity = 100;

    std::span<std::uint8_t const> bytes;

    std::int32_t StartOffset() const { return payload_i32(bytes, StartOffsetAt); }
    std::int32_t EndOffset() const { return payload_i32(bytes, EndOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
    // 0 one octave up, 1 one octave down, 2 doubled an octave up, 3 doubled an octave down.
    std::uint8_t Style() const { return payload_u8(bytes, StyleAt); }
    std::int32_t HookLength() const { return payload_i32(bytes, HookLengthAt); }
    // The number of sounding chords the line covers.
    std::int32_t ChordCount() const { return payload_i32(bytes, ChordCountAt); }
    std::int32_t FontTextLength() const { return payload_i32(bytes, FontTextLengthAt); }
};

struct OctaveLinePayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetVerticalOffset(std::int32_t points) const
    {
        payload_set_i32(bytes, OctaveLinePayload::VerticalOffsetAt, points);
    }
    void SetStyle(std::uint8_t style) const { payload_set_u8(bytes, OctaveLinePayload::StyleAt, style); }
    void SetHookLength(std::int32_t points) const { payload_set_i32(bytes, OctaveLinePayload::HookLengthAt, points); }
    void SetChordCount(std::int32_t count) const { payload_set_i32(bytes, OctaveLinePayload::ChordCountAt, count); }
};

// Sustain pedal marks (kinds 105 and 106, 6 bytes).
struct PedalPayload {
    static constexpr std::size_t Size = 6;
    static constexpr std::size_t StepAt = 4;
    static constexpr std::size_t PlacementAt = 5;

    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
    std::uint8_t Placement() const { return payload_u8(bytes, PlacementAt); }
};

// The words

struct PedalPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetStep(std::int32_t step) const
    {
        payload_set_u8(bytes, PedalPayload::StepAt, static_cast<std::uint8_t>(step));
    }
    void SetPlacement(std::uint8_t placement) const { payload_set_u8(bytes, PedalPayload::PlacementAt, placement); }
};

// The words written at a staff step: dynamics, expression words and texts, tempo-change words.
// A tempo-change word keeps its step one byte further on.
struct TextTermPayload {
    // Dynamics and expression words take 18 bytes, expression texts 7, tempo-change words 8.
    static constexpr std::size_t WordSize = 18;
    static constexpr std::size_t ExpressionTextSize = 7;
    static constexpr std::size_t TempoWordSize = 8;
    static constexpr std::size_t PlacementAt = 4;
    static constexpr std::size_t StepAt = 5;
    static constexpr std::size_t TempoWordStepAt = 6;

    std::span<std::uint8_t const> bytes;

    std::uint8_t Placement() const { return payload_u8(bytes, PlacementAt); }
    std::int32_t Step(bool tempo_word) const
    {
        return static_cast<std::int8_t>(payload_u8(bytes, tempo_word ? TempoWordStepAt : StepAt));
    }
};

struct TextTermPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetPlacement(std::uint8_t placement) const { payload_set_u8(bytes, TextTermPayload::PlacementAt, placement); }
    void SetStep(bool tempo_word, std::int32_t step) const
    {
        payload_set_u8(bytes, tempo_word ? TextTermPayload::TempoWordStepAt : TextTermPayload::StepAt,
            static_cast<std::uint8_t>(step));
    }
};

// Texts with their own font. The text block (kind 107) stands at a staff step; the text signs
// (kinds 109 and 112 to 114) stand at offsets from their event. Each keeps its font text and its
// text in fixed zero-padded buffers of 100 and 256 bytes, each after its length; where the
// buffers lie depends on the kind.
struct TextPayload {
    static constexpr std::size_t StepAt = 5;
    static constexpr std::size_t HorizontalOffsetAt = 4;
    static constexpr std::size_t VerticalOffsetAt = 8;
    static constexpr std::size_t FontTextCapacity = 100;
    static constexpr std::size_t TextCapacity = 256;

    // The size of the kind's payload and where its two buffers start; each length is stored in the
    // four bytes before its buffer.
    struct Layout {
        std::size_t size;
        std::size_t fontTextAt;
        std::size_t textAt;
    };
    static constexpr Layout LayoutOf(EventKind kind)
    {
        switch (kind) {
        case EventKind::TextBlock:
            return { 370, 10, 114 };
        case EventKind::TextSign:
            return { 376, 16, 120 };
        case EventKind::TextSign114:
            return { 415, 55, 159 };
        default: // TextSign112 and TextSign113
            return { 411, 51, 155 };
        }
    }

    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
    std::int32_t HorizontalOffset() const { return payload_i32(bytes, HorizontalOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
};

struct TextPayloadWriter {
    std::span<std::uint8_t> bytes;
    TextPayload::Layout layout;

    void SetStep(std::int32_t step) const
    {
        payload_set_u8(bytes, TextPayload::StepAt, static_cast<std::uint8_t>(step));
    }
    void SetHorizontalOffset(std::int32_t points) const
    {
        payload_set_i32(bytes, TextPayload::HorizontalOffsetAt, points);
    }
    void SetVerticalOffset(std::int32_t points) const { payload_set_i32(bytes, TextPayload::VerticalOffsetAt, points); }
    // The texts are stored with their lengths; the caller keeps each within its buffer.
    void SetFontText(std::string_view text) const
    {
        payload_set_text(bytes, layout.fontTextAt, TextPayload::FontTextCapacity, text);
    }
    void SetText(std::string_view text) const
    {
        payload_set_text(bytes, layout.textAt, TextPayload::TextCapacity, text);
    }
};

// Rolled chord, the arpeggio sign before a chord (kind 63, 10 bytes): a wavy line of one segment a
// step, hanging from its top step; with the arrow set it rolls from the top down.
struct RolledChordPayload {
    static constexpr std::size_t Size = 10;
    static constexpr std::size_t ArrowAt = 4;
    static constexpr std::size_t StepAt = 5;
    static constexpr std::size_t SegmentCountAt = 6;

    std::span<std::uint8_t const> bytes;

    // 1 draws an arrowhead at the bottom; any value but 0 plays the notes in stored order.
    std::uint8_t Arrow() const { return payload_u8(bytes, ArrowAt); }
    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
    std::uint8_t SegmentCount() const { return payload_u8(bytes, SegmentCountAt); }
};

struct RolledChordPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetArrow(std::uint8_t arrow) const { payload_set_u8(bytes, RolledChordPayload::ArrowAt, arrow); }
    void SetStep(std::int32_t step) const
    {
        payload_set_u8(bytes, RolledChordPayload::StepAt, static_cast<std::uint8_t>(step));
    }
    void SetSegmentCount(std::uint8_t count) const { payload_set_u8(bytes, RolledChordPayload::SegmentCountAt, count); }
};

// Two-chord tremolo between the chords before and after it (kind 64, 8 bytes): the number of beams
// and the steps of the beams' two ends, each ten steps above the step the beam stands at.
struct TwoChordTremoloPayload {
    static constexpr std::size_t Size = 8;
    static constexpr std::size_t StrokesAt = 5;
    static constexpr std::size_t ChordEndStepAt = 6;
    static constexpr std::size_t SignEndStepAt = 7;

    std::span<std::uint8_t const> bytes;

    std::uint8_t Strokes() const { return payload_u8(bytes, StrokesAt); }
    // The beams' end beside the chord before the sign, and their end at the sign.
    std::int32_t ChordEndStep() const { return static_cast<std::int8_t>(payload_u8(bytes, ChordEndStepAt)); }
    std::int32_t SignEndStep() const { return static_cast<std::int8_t>(payload_u8(bytes, SignEndStepAt)); }
};

struct TwoChordTremoloPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetStrokes(std::uint8_t strokes) const { payload_set_u8(bytes, TwoChordTremoloPayload::StrokesAt, strokes); }
    void SetChordEndStep(std::int32_t step) const
    {
        payload_set_u8(bytes, TwoChordTremoloPayload::ChordEndStepAt, static_cast<std::uint8_t>(step));
    }
    void SetSignEndStep(std::int32_t step) const
    {
        payload_set_u8(bytes, TwoChordTremoloPayload::SignEndStepAt, static_cast<std::uint8_t>(step));
    }
};

// Measure repeat (kind 65, 10 bytes): which sign and the step it stands at.
struct MeasureRepeatPayload {
    static constexpr std::size_t Size = 10;
    static constexpr std::size_t SignAt = 4;
    static constexpr std::size_t StepAt = 5;

    std::span<std::uint8_t const> bytes;

    // 1 and 2 repeat the measure before (one or two slashes), 3 the two measures before, 4 the
    // two-measure sign; any other value is no sign.
    std::uint8_t Sign() const { return payload_u8(bytes, SignAt); }
    // Read unsigned: the sign stands on the staff.
    std::uint8_t Step() const { return payload_u8(bytes, StepAt); }
};

struct MeasureRepeatPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetSign(std::uint8_t sign) const { payload_set_u8(bytes, MeasureRepeatPayload::SignAt, sign); }
    void SetStep(std::uint8_t step) const { payload_set_u8(bytes, MeasureRepeatPayload::StepAt, step); }
};

// Breath mark (kind 90) and fermata (kind 91) as signs between the chords (8 bytes). A fermata is
// placed against its neighbours and may stand over or under the staff.
struct BreathFermataPayload {
    static constexpr std::size_t Size = 8;
    static constexpr std::size_t PlacementAt = 4;
    static constexpr std::size_t AboveAt = 5;
    static constexpr std::size_t StepAt = 6;

    std::span<std::uint8_t const> bytes;

    std::uint8_t Placement() const { return payload_u8(bytes, PlacementAt); }
    bool Above() const { return payload_u8(bytes, AboveAt) != 0; }
    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
};

struct BreathFermataPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetPlacement(std::uint8_t placement) const
    {
        payload_set_u8(bytes, BreathFermataPayload::PlacementAt, placement);
    }
    void SetAbove(bool above) const { payload_set_u8(bytes, BreathFermataPayload::AboveAt, above ? 1 : 0); }
    void SetStep(std::int32_t step) const
    {
        payload_set_u8(bytes, BreathFermataPayload::StepAt, static_cast<std::uint8_t>(step));
    }
};

// Multi-measure rest (kind 110): how it is drawn, the ends of its bar, how many measures it stands
// for, and the font of its number. Files store 133 bytes; 17 bytes carry every field but the font.
struct MultiRestPayload {
    static constexpr std::size_t Size = 133;
    static constexpr std::size_t StyleAt = 4;
    static constexpr std::size_t StartOffsetAt = 5;
    static constexpr std::size_t EndOffsetAt = 9;
    static constexpr std::size_t MeasureCountAt = 13;
    static constexpr std::size_t FontTextLengthAt = 29;
    static constexpr std::size_t FontTextAt = 33;

    std::span<std::uint8_t const> bytes;

    // 0 a bar between two end strokes, 1 two slanted bars, 2 one slanted bar.
    std::uint8_t Style() const { return payload_u8(bytes, StyleAt); }
    std::int32_t StartOffset() const { return payload_i32(bytes, StartOffsetAt); }
    std::int32_t EndOffset() const { return payload_i32(bytes, EndOffsetAt); }
    std::int32_t MeasureCount() const { return payload_i32(bytes, MeasureCountAt); }
    std::int32_t FontTextLength() const { return payload_i32(bytes, FontTextLengthAt); }
};

struct MultiRestPayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetMeasureCount(std::int32_t count) const { payload_set_i32(bytes, MultiRestPayload::MeasureCountAt, count); }
};

// Program change (kind 115, 396 bytes).
struct ProgramChangePayload {
    static constexpr std::size_t Size = 396;
    static constexpr std::size_t ProgramAt = 20;

    std::span<std::uint8_t const> bytes;

    std::uint8_t Program() const { return payload_u8(bytes, ProgramAt); }
};

struct ProgramChangePayloadWriter {
    std::span<std::uint8_t> bytes;

    void SetProgram(std::uint8_t program) const { payload_set_u8(bytes, ProgramChangePayload::ProgramAt, program); }
};

// The fields among the bytes of a voice header that TVoice keeps as stored (header bytes 25 to
// 50, TVoice::kept), at their offsets within those kept bytes.
struct VoiceKeptFields {
    static constexpr std::size_t KeptAt = 25;
    static constexpr std::size_t HiddenAt = 25 - KeptAt;
    static constexpr std::size_t OffsetXAt = 39 - KeptAt;

    std::span<std::uint8_t const> bytes;

    // A hidden voice is played but not drawn.
    bool Hidden() const { return payload_u8(bytes, HiddenAt) == 1; }
    // How far the voice's notes are moved to the right, in points.
    std::int32_t OffsetX() const { return payload_i32(bytes, OffsetXAt); }
};

} // namespace nv
