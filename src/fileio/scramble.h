#pragma once

// The scrambling layer of score files. Every byte of a file is stored with its two nibbles
// rotated in opposite directions, by a number of steps taken from one decimal digit of a fixed
// key; the byte at file offset o uses the digit at position o mod (key length). Reading undoes
// the rotation before anything else looks at the bytes, and writing applies it last.

#include "document/bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nv {

// The key of score files: one digit per byte, repeating every 29 bytes.
inline constexpr std::string_view FileKeyDigits = "51748858231841840381896792754";

// Applies count steps of the reading rotation: the low nibble turns left by one bit (bit 3 comes
// round to bit 0) and the high nibble turns right by one bit (bit 4 comes round to bit 7). Four
// steps restore the byte, so only count modulo 4 matters.
std::uint8_t RotateNibbles(std::uint8_t value, int count);

// The inverse of RotateNibbles, used when writing: low nibble right, high nibble left.
std::uint8_t RotateNibblesBack(std::uint8_t value, int count);

// Undoes the scrambling of stream[start..] in place; the byte at offset o takes the digit at
// o mod (key length). A negative start counts as 0, and a stream that ends before start does
// nothing. An empty key leaves the stream as it is.
void DescrambleStream(std::ptrdiff_t start, std::string_view key_digits, Bytes& stream);

// Scrambles stream[start..] in place for writing; DescrambleStream with the same start and key
// restores the original bytes.
void ScrambleStream(std::ptrdiff_t start, std::string_view key_digits, Bytes& stream);

} // namespace nv
