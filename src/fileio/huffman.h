#pragma once

// The static-Huffman container that score files use for their compressed sections. After the
// scrambling layer is undone, a container is laid out as follows (integers little-endian):
//
//   offset 0      1 byte   valid bits in the last byte of the bit stream, 1 to 8 (0 means 8)
//   offset 1      4 bytes  L, signed: byte length of the code table (0 to 1492)
//   offset 5      L bytes  code table entries back to back: symbol, code length n in bits
//                          (1 to 255), then ceil(n / 8) bytes with the code bits, first bit in
//                          the most significant bit of the first byte
//   offset 5 + L  rest     the codes of the data bytes, most significant bit of each byte first
//
// The expanded length is not stored: decoding ends with the input, or in the last byte right
// after the symbol whose last bit reaches the valid-bit count. A symbol listed twice takes the
// code of its last entry.

#include "document/bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace nv {

// Expands a container. A broken container raises ENoteData naming what is wrong; one shorter than
// its five header bytes raises EReadError.
Bytes ExpandHuffman(std::span<std::uint8_t const> container);

// Expanded bytes in a block of their own. A score's sections run to megabytes, and a vector sets
// each byte when it is made and visits each again when it is freed: a call per byte in the
// browser build, which compiles without inlining. The block is made without either.
struct ExpandedBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size { 0 };

    std::span<std::uint8_t const> bytes() const { return { data.get(), size }; }
};

// ExpandHuffman into such a block: the same bytes and the same errors.
ExpandedBytes ExpandHuffmanBlock(std::span<std::uint8_t const> container);

// Compresses data into a container that ExpandHuffman reads back exactly: one table entry per used
// byte value in increasing order, canonical codes of at most 16 bits. The result is not
// scrambled; ScrambleStream does that when a file is written.
Bytes CompressHuffman(std::span<std::uint8_t const> data);

namespace detail {

// The literal decoder: one bit at a time down the code tree. ExpandHuffman must produce exactly
// what this produces, errors included; the tests hold the fast decoder against it.
Bytes ExpandHuffmanReference(std::span<std::uint8_t const> container);

// The table-driven decoder that ExpandHuffman uses for all but short bit streams, callable
// directly so that the tests can exercise it on inputs of any size.
Bytes ExpandHuffmanTableDriven(std::span<std::uint8_t const> container);

} // namespace detail

} // namespace nv
