#pragma once

// Typed views of the event payloads that the engine reads field by field. Each view names the
// fields of one payload layout at their stored offsets (integers are little-endian and signed
// unless said otherwise). Payloads come from files and may be shorter than their layout: bytes
// past the end read as zero, as in every payload read.

#include "document/payload.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nv {

// Key signature (kind 99, 11 bytes).
struct KeySignaturePayload {
    static constexpr std::size_t Size = 11;
    static constexpr std::size_t KeyAt = 5;

    std::span<std::uint8_t const> bytes;

    // Sharps positive, flats negative; -7 to 7 in a well-formed score.
    std::int32_t Key() const { return payload_i32(bytes, KeyAt); }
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

// Barlines (5 bytes). A repeat-end barline may carry how often its repeat is played.
struct BarlinePayload {
    static constexpr std::size_t Size = 5;
    static constexpr std::size_t RepeatCountAt = 12;

    std::span<std::uint8_t const> bytes;

    std::int32_t RepeatCount() const { return payload_i32(bytes, RepeatCountAt); }
};

// Tempo mark (kind 89, 271 bytes): the step it hangs at, the beat unit and the beats per minute,
// and an optional text before the metronome mark.
struct TempoPayload {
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

// Navigation marks (kinds 41 to 54, 16 bytes): where the sign or word stands.
struct NavigationPayload {
    static constexpr std::size_t HorizontalOffsetAt = 4;
    static constexpr std::size_t VerticalOffsetAt = 8;

    std::span<std::uint8_t const> bytes;

    std::int32_t HorizontalOffset() const { return payload_i32(bytes, HorizontalOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
};

// Crescendo and decrescendo hairpins (kinds 36 and 37, 25 bytes).
struct HairpinPayload {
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

// Octave line (kind 111, 129 bytes).
struct OctaveLinePayload {
    static constexpr std::size_t StartOffsetAt = 4;
    static constexpr std::size_t EndOffsetAt = 8;
    static constexpr std::size_t VerticalOffsetAt = 12;
    static constexpr std::size_t StyleAt = 16;
    static constexpr std::size_t HookLengthAt = 17;
    static constexpr std::size_t ChordCountAt = 21;
    static constexpr std::size_t FontTextLengthAt = 25;
    static constexpr std::size_t FontTextAt = 29;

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

// Sustain pedal marks (kinds 105 and 106, 6 bytes).
struct PedalPayload {
    static constexpr std::size_t StepAt = 4;
    static constexpr std::size_t PlacementAt = 5;

    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
    std::uint8_t Placement() const { return payload_u8(bytes, PlacementAt); }
};

// The words written at a staff step: dynamics, expression words and texts, tempo-change words.
// A tempo-change word keeps its step one byte further on.
struct TextTermPayload {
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

// Texts with their own font. The text block (kind 107) stands at a staff step; the text signs
// (kinds 109 and 112 to 114) stand at offsets from their event.
struct TextPayload {
    static constexpr std::size_t StepAt = 5;
    static constexpr std::size_t HorizontalOffsetAt = 4;
    static constexpr std::size_t VerticalOffsetAt = 8;

    std::span<std::uint8_t const> bytes;

    std::int32_t Step() const { return static_cast<std::int8_t>(payload_u8(bytes, StepAt)); }
    std::int32_t HorizontalOffset() const { return payload_i32(bytes, HorizontalOffsetAt); }
    std::int32_t VerticalOffset() const { return payload_i32(bytes, VerticalOffsetAt); }
};

} // namespace nv
