#pragma once

// The one checked reader of the engine. Every read of file or stream bytes goes through it; a
// read that would pass the end raises EReadError naming the offset, and counts read from a file
// are checked against the bytes that remain before anything is allocated for them.

#include "document/bytes.h"
#include "document/extended.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nv {

class BinaryReader {
public:
    explicit BinaryReader(std::span<std::uint8_t const> data)
        : m_data(data)
    {
    }

    std::size_t offset() const { return m_offset; }
    std::size_t size() const { return m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_offset; }
    bool at_end() const { return m_offset >= m_data.size(); }
    void seek(std::size_t offset);

    std::uint8_t read_u8();
    std::int16_t read_i16();
    std::uint16_t read_u16();
    std::int32_t read_i32();
    Extended read_extended();
    // A length-prefixed text: a 32-bit length, then that many bytes; a length of 0 or less is an
    // empty text with no bytes after it.
    std::string read_string();
    std::span<std::uint8_t const> read_span(std::size_t count);
    Bytes read_bytes(std::size_t count);

    // Refuses a count of objects that cannot fit in what remains, each object taking at least
    // min_bytes_each bytes. Negative counts are treated as zero by the callers' loops.
    void check_count(std::int32_t count, std::size_t min_bytes_each) const;

private:
    void require(std::size_t count) const;

    std::span<std::uint8_t const> m_data;
    std::size_t m_offset { 0 };
};

class BinaryWriter {
public:
    explicit BinaryWriter(Bytes& out)
        : m_out(out)
    {
    }

    void write_u8(std::uint8_t value) { m_out.push_back(value); }
    void write_i16(std::int16_t value);
    void write_i32(std::int32_t value);
    void write_extended(Extended const& value);
    void write_string(std::string const& text);
    void write_bytes(std::span<std::uint8_t const> bytes);
    void write_tag(std::uint16_t tag);

private:
    Bytes& m_out;
};

} // namespace nv
