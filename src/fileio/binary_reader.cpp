/*
 * Turns bytes into integers, texts and blocks and back, with integers stored low byte first. The
 * reader's primitives check the remaining size before touching data and advance the shared offset
 * only afterwards, so a refused primitive read leaves the offset where it was. The writer appends
 * to a buffer owned by its caller.
 */
#include "fileio/binary_reader.h"

#include "document/errors.h"

#include <cstring>
#include <iterator>

namespace nv {

// Comparing with remaining() avoids adding count to the offset, a sum that could wrap around. This
// relies on the offset never passing the end.
void BinaryReader::require(std::size_t count) const
{
    if (count > remaining())
        throw EReadError(m_offset, count, remaining());
}

void BinaryReader::seek(std::size_t offset)
{
    // An offset equal to the size is allowed and means the end of the data.
    if (offset > m_data.size())
        throw EReadError(offset, 0, 0);
    m_offset = offset;
}

std::uint8_t BinaryReader::read_u8()
{
    require(1);
    return m_data[m_offset++];
}

std::uint16_t BinaryReader::read_u16()
{
    require(2);
    // The bytes 34 12 (hex) give 0x1234.
    auto const value = static_cast<std::uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    m_offset += 2;
    return value;
}

std::int16_t BinaryReader::read_i16()
{
    // The bit pattern is kept: FE FF reads as 65534 and becomes -2.
    return static_cast<std::int16_t>(read_u16());
}

std::int32_t BinaryReader::read_i32()
{
    require(4);
    std::uint32_t value = 0;
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more cannot shift
    // into a sign bit.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(m_data[m_offset + i]) << (8 * i);
    m_offset += 4;
    return static_cast<std::int32_t>(value);
}

Extended BinaryReader::read_extended()
{
    require(10);
    std::array<std::uint8_t, 10> bytes;
    std::memcpy(bytes.data(), m_data.data() + m_offset, 10);
    m_offset += 10;
    return Extended::from_bytes(bytes);
}

std::string BinaryReader::read_string()
{
    std::int32_t const length = read_i32();
    if (length <= 0)
        return {};
    // The span is checked before the string is allocated. If it is refused, the offset already
    // stands after the length.
    auto const bytes = read_span(static_cast<std::size_t>(length));
    return std::string(reinterpret_cast<char const*>(bytes.data()), bytes.size());
}

// The result is a view into the reader's data, valid only while that data lives; read_bytes makes
// an owned copy.
std::span<std::uint8_t const> BinaryReader::read_span(std::size_t count)
{
    require(count);
    auto const result = m_data.subspan(m_offset, count);
    m_offset += count;
    return result;
}

Bytes BinaryReader::read_bytes(std::size_t count)
{
    auto const bytes = read_span(count);
    return Bytes(bytes.begin(), bytes.end());
}

void BinaryReader::check_count(std::int32_t count, std::size_t min_bytes_each) const
{
    if (count <= 0)
        return;
    // The product is taken in 64 bits, since 2000000000 objects of 10 bytes would overflow a
    // 32-bit size.
    auto const needed = static_cast<std::uint64_t>(count) * min_bytes_each;
    if (needed > remaining())
        throw EReadError(m_offset, static_cast<std::size_t>(needed), remaining());
}

// Each value goes in as one block: the browser build compiles without inlining, where a byte at
// a time is a call (and a capacity check) per byte of every score written.
void BinaryWriter::write_i16(std::int16_t value)
{
    auto const v = static_cast<std::uint16_t>(value);
    std::uint8_t const bytes[2] { static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(v >> 8) };
    m_out.insert(m_out.end(), std::begin(bytes), std::end(bytes));
}

void BinaryWriter::write_tag(std::uint16_t tag)
{
    // The cast keeps all 16 bits, so tags above 32767 survive and read_u16 returns them unchanged.
    write_i16(static_cast<std::int16_t>(tag));
}

void BinaryWriter::write_i32(std::int32_t value)
{
    auto const v = static_cast<std::uint32_t>(value);
    std::uint8_t const bytes[4] { static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24) };
    m_out.insert(m_out.end(), std::begin(bytes), std::end(bytes));
}

void BinaryWriter::write_extended(Extended const& value)
{
    m_out.insert(m_out.end(), value.bytes().begin(), value.bytes().end());
}

void BinaryWriter::write_string(std::string const& text)
{
    // The length counts bytes, not characters, and an empty text is just four zero bytes.
    write_i32(static_cast<std::int32_t>(text.size()));
    m_out.insert(m_out.end(), text.begin(), text.end());
}

void BinaryWriter::write_bytes(std::span<std::uint8_t const> bytes)
{
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
}

} // namespace nv
