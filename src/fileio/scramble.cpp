#include "fileio/scramble.h"

#include <array>
#include <vector>

namespace nv {

static_assert(FileKeyDigits.size() == 29);

namespace {

constexpr std::uint8_t rotate_step(std::uint8_t value)
{
    unsigned const low = value & 0x0fu;
    unsigned const high = value >> 4;
    unsigned const new_low = ((low << 1) | (low >> 3)) & 0x0fu;
    unsigned const new_high = ((high >> 1) | (high << 3)) & 0x0fu;
    return static_cast<std::uint8_t>((new_high << 4) | new_low);
}

constexpr std::uint8_t rotate_step_back(std::uint8_t value)
{
    unsigned const low = value & 0x0fu;
    unsigned const high = value >> 4;
    unsigned const new_low = ((low >> 1) | (low << 3)) & 0x0fu;
    unsigned const new_high = ((high << 1) | (high >> 3)) & 0x0fu;
    return static_cast<std::uint8_t>((new_high << 4) | new_low);
}

// A full turn takes four steps, so any count reduces to 0..3; negative counts turn the other way
// round the same cycle.
constexpr std::size_t reduce_count(int count)
{
    return static_cast<std::size_t>(((count % 4) + 4) % 4);
}

using RotationTables = std::array<std::array<std::uint8_t, 256>, 4>;

// One table per reduced step count, so that a whole stream is transformed by one lookup per byte.
constexpr RotationTables make_tables(bool back)
{
    RotationTables tables {};
    for (std::size_t value = 0; value < 256; ++value) {
        auto current = static_cast<std::uint8_t>(value);
        for (std::size_t count = 0; count < 4; ++count) {
            tables[count][value] = current;
            current = back ? rotate_step_back(current) : rotate_step(current);
        }
    }
    return tables;
}

constexpr RotationTables ForwardTables = make_tables(false);
constexpr RotationTables BackTables = make_tables(true);

void transform_stream(std::ptrdiff_t start, std::string_view key_digits, Bytes& stream, RotationTables const& tables)
{
    if (key_digits.empty())
        return;
    std::size_t const first = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (stream.size() < first + 1)
        return;
    // The table of each key digit, found once: the loop below runs over every byte of a file,
    // and builds that do not inline pay a call for each indexing of a container.
    std::vector<std::uint8_t const*> digit_tables(key_digits.size());
    for (std::size_t i = 0; i < key_digits.size(); ++i)
        digit_tables[i] = tables[reduce_count(static_cast<int>(key_digits[i]) - '0')].data();
    std::uint8_t const* const* const key = digit_tables.data();
    std::size_t const key_length = digit_tables.size();
    std::size_t key_index = first % key_length;
    std::uint8_t* const data = stream.data();
    std::size_t const size = stream.size();
    for (std::size_t offset = first; offset < size; ++offset) {
        data[offset] = key[key_index][data[offset]];
        if (++key_index == key_length)
            key_index = 0;
    }
}

} // namespace

std::uint8_t RotateNibbles(std::uint8_t value, int count)
{
    return ForwardTables[reduce_count(count)][value];
}

std::uint8_t RotateNibblesBack(std::uint8_t value, int count)
{
    return BackTables[reduce_count(count)][value];
}

void DescrambleStream(std::ptrdiff_t start, std::string_view key_digits, Bytes& stream)
{
    transform_stream(start, key_digits, stream, ForwardTables);
}

void ScrambleStream(std::ptrdiff_t start, std::string_view key_digits, Bytes& stream)
{
    transform_stream(start, key_digits, stream, BackTables);
}

} // namespace nv
