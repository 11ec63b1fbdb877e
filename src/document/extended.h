#pragma once

// The 80-bit extended-precision real of score files. The raw ten bytes are kept so that a value
// read from a file is written back bit for bit on every platform (WebAssembly has no 80-bit type);
// arithmetic goes through double, which every stored value of this system fits in.

#include <array>
#include <cstdint>

namespace nv {

class Extended {
public:
    Extended() = default;
    static Extended from_bytes(std::array<std::uint8_t, 10> const& bytes);
    static Extended from_double(double value);

    double to_double() const;
    std::array<std::uint8_t, 10> const& bytes() const { return m_bytes; }

    bool operator==(Extended const&) const = default;

private:
    std::array<std::uint8_t, 10> m_bytes {};
};

// Rounds to the nearest integer with halves going to the even neighbour, as all drawing
// arithmetic of this system does.
std::int32_t round_half_even(double value);

} // namespace nv
