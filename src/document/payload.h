#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nv {

// Field access inside an event payload. Payloads come from files, so a field that lies past the
// end of its payload reads as zero bytes instead of failing, and writes past the end are dropped.
std::uint8_t payload_u8(std::span<std::uint8_t const> payload, std::size_t offset);
std::int16_t payload_i16(std::span<std::uint8_t const> payload, std::size_t offset);
std::uint16_t payload_u16(std::span<std::uint8_t const> payload, std::size_t offset);
std::int32_t payload_i32(std::span<std::uint8_t const> payload, std::size_t offset);
void payload_set_u8(std::span<std::uint8_t> payload, std::size_t offset, std::uint8_t value);
void payload_set_i32(std::span<std::uint8_t> payload, std::size_t offset, std::int32_t value);

} // namespace nv
