/*
 * Moves little-endian integers and texts between a byte span and plain values. Integers are built
 * and split one byte at a time through payload_u8 and payload_set_u8, which hold the bounds
 * checks, so no alignment is needed. A field cut off by the end of the span reads zeros for its
 * missing high bytes, and a write keeps just the bytes that fit.
 */
#include "document/payload.h"

#include <algorithm>

namespace nv {

std::uint8_t payload_u8(std::span<std::uint8_t const> payload, std::size_t offset)
{
    return offset < payload.size() ? payload[offset] : 0;
}

std::uint16_t payload_u16(std::span<std::uint8_t const> payload, std::size_t offset)
{
    // Bytes 34 12 (hex) give 0x1234; if the span ends after the 34, the result is 0x0034.
    return static_cast<std::uint16_t>(payload_u8(payload, offset) | (payload_u8(payload, offset + 1) << 8));
}

std::int16_t payload_i16(std::span<std::uint8_t const> payload, std::size_t offset)
{
    return static_cast<std::int16_t>(payload_u16(payload, offset));
}

std::int32_t payload_i32(std::span<std::uint8_t const> payload, std::size_t offset)
{
    // Unsigned, so that a top byte of 0x80 or more can be shifted into the highest bit; the final
    // cast gives the sign.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(payload_u8(payload, offset + i)) << (8 * i);
    return static_cast<std::int32_t>(value);
}

void payload_set_u8(std::span<std::uint8_t> payload, std::size_t offset, std::uint8_t value)
{
    if (offset < payload.size())
        payload[offset] = value;
}

void payload_set_i16(std::span<std::uint8_t> payload, std::size_t offset, std::int16_t value)
{
    auto const v = static_cast<std::uint16_t>(value);
    payload_set_u8(payload, offset, static_cast<std::uint8_t>(v & 0xff));
    payload_set_u8(payload, offset + 1, static_cast<std::uint8_t>(v >> 8));
}

void payload_set_i32(std::span<std::uint8_t> payload, std::size_t offset, std::int32_t value)
{
    auto const v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        payload_set_u8(payload, offset + i, static_cast<std::uint8_t>(v >> (8 * i)));
}

void payload_set_text(std::span<std::uint8_t> payload, std::size_t offset, std::size_t capacity, std::string_view text)
{
    std::size_t const length = std::min(text.size(), capacity);
    // The length stored is the one after truncation. An offset below 4 has no room for it, so just
    // the text is written.
    if (offset >= 4)
        payload_set_i32(payload, offset - 4, static_cast<std::int32_t>(length));
    for (std::size_t i = 0; i < length; ++i)
        payload_set_u8(payload, offset + i, static_cast<std::uint8_t>(text[i]));
}

std::string payload_buffer_text(std::span<std::uint8_t const> payload, std::size_t offset, std::size_t width)
{
    // An iterator moved past the end would be undefined, so this case leaves first.
    if (offset >= payload.size())
        return {};
    auto const first = payload.begin() + static_cast<std::ptrdiff_t>(offset);
    auto const last = payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), offset + width));
    return std::string(first, std::find(first, last, std::uint8_t { 0 }));
}

} // namespace nv
