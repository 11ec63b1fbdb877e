#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nv {

// Field access inside an event payload. Payloads come from files, so a field that lies past the
// end of its payload reads as zero bytes instead of failing, and writes past the end are dropped.
std::uint8_t payload_u8(std::span<std::uint8_t const> payload, std::size_t offset);
std::int16_t payload_i16(std::span<std::uint8_t const> payload, std::size_t offset);
std::uint16_t payload_u16(std::span<std::uint8_t const> payload, std::size_t offset);
std::int32_t payload_i32(std::span<std::uint8_t const> payload, std::size_t offset);
void payload_set_u8(std::span<std::uint8_t> payload, std::size_t offset, std::uint8_t value);
void payload_set_i16(std::span<std::uint8_t> payload, std::size_t offset, std::int16_t value);
void payload_set_i32(std::span<std::uint8_t> payload, std::size_t offset, std::int32_t value);
// A stored text: its length in the four bytes before `offset`, then at most `capacity` bytes of it.
void payload_set_text(std::span<std::uint8_t> payload, std::size_t offset, std::size_t capacity, std::string_view text);
// The text of a fixed-size buffer: the bytes before the first zero byte. A buffer without a zero
// byte ends at the buffer's end (or at the payload's end, for a short payload), so a full buffer
// never reads into the field after it.
std::string payload_buffer_text(std::span<std::uint8_t const> payload, std::size_t offset, std::size_t width);

} // namespace nv
