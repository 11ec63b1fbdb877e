#include "document/payload.h"

namespace nv {

std::uint8_t payload_u8(std::span<std::uint8_t const> payload, std::size_t offset)
{
    return offset < payload.size() ? payload[offset] : 0;
}

std::uint16_t payload_u16(std::span<std::uint8_t const> payload, std::size_t offset)
{
    return static_cast<std::uint16_t>(payload_u8(payload, offset) | (payload_u8(payload, offset + 1) << 8));
}

std::int16_t payload_i16(std::span<std::uint8_t const> payload, std::size_t offset)
{
    return static_cast<std::int16_t>(payload_u16(payload, offset));
}

std::int32_t payload_i32(std::span<std::uint8_t const> payload, std::size_t offset)
{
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

void payload_set_i32(std::span<std::uint8_t> payload, std::size_t offset, std::int32_t value)
{
    auto const v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        payload_set_u8(payload, offset + i, static_cast<std::uint8_t>(v >> (8 * i)));
}

} // namespace nv
