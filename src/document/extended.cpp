/*
 * Converts between double and a ten-byte little-endian real: a 64-bit mantissa with an explicit
 * integer bit on top, then a sign bit and a 15-bit exponent biased by 16383. Both directions work
 * by shifts, so the machine's own byte order does not matter. Rounding to 32 bits stands apart and
 * uses no Extended.
 */
#include "document/extended.h"

#include <cmath>
#include <limits>

namespace nv {

Extended Extended::from_bytes(std::array<std::uint8_t, 10> const& bytes)
{
    Extended e;
    e.m_bytes = bytes;
    return e;
}

Extended Extended::from_double(double value)
{
    std::uint64_t mantissa = 0;
    std::uint16_t sign_exponent = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) {
        sign_exponent |= 0x7fff;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        sign_exponent |= 0x7fff;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int exponent = 0;
        double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
        // A fraction of at least 0.5 scaled by 2^64 has its top bit set, hence the bias of 16382
        // below. 1.0 is 0.5 × 2^1: mantissa 2^63, exponent field 16383.
        mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        sign_exponent |= static_cast<std::uint16_t>(exponent + 16382);
    }
    Extended e;
    for (int i = 0; i < 8; ++i)
        e.m_bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    e.m_bytes[8] = static_cast<std::uint8_t>(sign_exponent & 0xff);
    e.m_bytes[9] = static_cast<std::uint8_t>(sign_exponent >> 8);
    return e;
}

double Extended::to_double() const
{
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa |= static_cast<std::uint64_t>(m_bytes[i]) << (8 * i);
    int const sign_exponent = m_bytes[8] | (m_bytes[9] << 8);
    bool const negative = (sign_exponent & 0x8000) != 0;
    int const exponent = sign_exponent & 0x7fff;
    double result;
    if (exponent == 0x7fff) {
        // The shift drops the integer bit; a zero fraction then means infinity, any other NaN.
        result
            = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        result = 0;
    } else {
        // Denormal extended values have exponent 0 but mean 2^-16382, as exponent 1 does.
        int const unbiased = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        result = std::ldexp(static_cast<double>(mantissa), unbiased);
    }
    return negative ? -result : result;
}

std::int32_t round_half_even(double value)
{
    double const r = std::nearbyint(value); // the default rounding mode rounds halves to even
    // Negated so that NaN, for which >= is false, returns here and never reaches the cast.
    if (!(r >= -2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    if (r > 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace nv
