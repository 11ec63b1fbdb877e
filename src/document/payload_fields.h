#pragma once

// The fields of an event payload, described once: where each lies and how it is stored. A field
// reads and writes itself through the payload accessors, so a short payload reads zeros past its
// end and drops writes past its end. The payload views (event_payloads.h) and the code that builds
// payloads both go through these descriptions, so that a field's offset is written in one place.

#include "document/payload.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace nv {

// How a payload stores a plain field.
enum class PayloadStored : std::uint8_t {
    // An unsigned byte.
    U8,
    // A signed byte, read as a staff step.
    Step,
    // A byte that is set when not zero; written as 1 or 0.
    Flag,
    // A little-endian signed 16-bit integer.
    I16,
    // A little-endian signed 32-bit integer.
    I32,
};

template<PayloadStored S>
struct PayloadField {
    using Value = std::conditional_t<S == PayloadStored::U8, std::uint8_t,
        std::conditional_t<S == PayloadStored::Flag, bool,
            std::conditional_t<S == PayloadStored::I16, std::int16_t, std::int32_t>>>;

    std::size_t at;

    Value Read(std::span<std::uint8_t const> bytes) const
    {
        if constexpr (S == PayloadStored::U8)
            return payload_u8(bytes, at);
        else if constexpr (S == PayloadStored::Step)
            return static_cast<std::int8_t>(payload_u8(bytes, at));
        else if constexpr (S == PayloadStored::Flag)
            return payload_u8(bytes, at) != 0;
        else if constexpr (S == PayloadStored::I16)
            return payload_i16(bytes, at);
        else
            return payload_i32(bytes, at);
    }

    void Write(std::span<std::uint8_t> bytes, Value value) const
    {
        if constexpr (S == PayloadStored::U8)
            payload_set_u8(bytes, at, value);
        else if constexpr (S == PayloadStored::Step)
            payload_set_u8(bytes, at, static_cast<std::uint8_t>(value));
        else if constexpr (S == PayloadStored::Flag)
            payload_set_u8(bytes, at, value ? 1 : 0);
        else if constexpr (S == PayloadStored::I16)
            payload_set_i16(bytes, at, value);
        else
            payload_set_i32(bytes, at, value);
    }
};

using ByteField = PayloadField<PayloadStored::U8>;
using StepField = PayloadField<PayloadStored::Step>;
using FlagField = PayloadField<PayloadStored::Flag>;
using Int16Field = PayloadField<PayloadStored::I16>;
using Int32Field = PayloadField<PayloadStored::I32>;

// A row of flags, one byte each, for the passes 1 to count; other passes read as unset.
struct PassFlagsField {
    std::size_t at;
    std::int32_t count;

    bool Read(std::span<std::uint8_t const> bytes, std::int32_t pass) const
    {
        return pass >= 1 && pass <= count && payload_u8(bytes, at + static_cast<std::size_t>(pass - 1)) != 0;
    }
    // Sets the pass's flag; passes outside the row are ignored.
    void Mark(std::span<std::uint8_t> bytes, std::int32_t pass) const
    {
        if (pass >= 1 && pass <= count)
            payload_set_u8(bytes, at + static_cast<std::size_t>(pass - 1), 1);
    }
};

// A text in a fixed zero-padded buffer of capacity bytes that starts at `at`, after its length in
// the four bytes before it.
struct TextField {
    std::size_t at;
    std::size_t capacity;

    std::int32_t Length(std::span<std::uint8_t const> bytes) const { return payload_i32(bytes, at - 4); }
    // The buffer's bytes before the first zero byte.
    std::string Read(std::span<std::uint8_t const> bytes) const { return payload_buffer_text(bytes, at, capacity); }
    // Stores the text and its length, kept within the buffer.
    void Write(std::span<std::uint8_t> bytes, std::string_view text) const
    {
        payload_set_text(bytes, at, capacity, text);
    }
};

// Sets fields of a payload being built: `PayloadWriter { bytes }.Set(TempoFields::Unit, 4)`.
struct PayloadWriter {
    std::span<std::uint8_t> bytes;

    template<PayloadStored S>
    PayloadWriter const& Set(PayloadField<S> field, std::type_identity_t<typename PayloadField<S>::Value> value) const
    {
        field.Write(bytes, value);
        return *this;
    }
    PayloadWriter const& Set(TextField field, std::string_view text) const
    {
        field.Write(bytes, text);
        return *this;
    }
};

} // namespace nv
