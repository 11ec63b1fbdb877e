/*
 * Fills a 128-entry table at compile time with the alignment category of each kind, then answers
 * lookups by indexing it with the kind's low seven bits.
 */
#include "document/event_kind.h"

#include <array>

namespace nv {

// Alignment categories of the kinds 0 to 127.
static constexpr std::array<std::uint8_t, 128> make_category_table()
{
    // The braces zero the table, so the kinds not set below (0, 33 and 117 to 127) have category
    // 0.
    std::array<std::uint8_t, 128> t {};
    t[1] = 2;
    t[2] = 1;
    for (int k = 3; k <= 19; ++k)
        t[k] = 27;
    for (int k = 20; k <= 24; ++k)
        t[k] = 3;
    for (int k = 25; k <= 32; ++k)
        t[k] = 5;
    for (int k : { 34, 35, 38, 39, 40 })
        t[k] = 6;
    t[36] = 6;
    t[37] = 6;
    for (int k = 41; k <= 54; ++k)
        t[k] = 7;
    for (int k = 55; k <= 58; ++k)
        t[k] = 3;
    t[59] = 16;
    for (int k = 60; k <= 63; ++k)
        t[k] = 17;
    t[64] = 18;
    t[65] = 2;
    for (int k = 66; k <= 88; ++k)
        t[k] = 8;
    t[89] = 9;
    for (int k = 90; k <= 98; ++k)
        t[k] = 10;
    t[99] = 26;
    for (int k = 100; k <= 102; ++k)
        t[k] = 25;
    t[103] = 11;
    t[104] = 14;
    t[105] = 12;
    t[106] = 12;
    t[107] = 13;
    t[108] = 15;
    t[109] = 13;
    t[110] = 2;
    t[111] = 20;
    t[112] = 21;
    t[113] = 22;
    t[114] = 23;
    t[115] = 24;
    t[116] = 4;
    return t;
}

static constexpr auto category_table = make_category_table();

std::uint8_t KindCategory(EventKind kind)
{
    // The mask keeps the index below 128 for any stored byte: 227 becomes 99 and gives category
    // 26.
    return category_table[KindByte(kind) & 0x7f];
}

} // namespace nv
