/*
 * Checks the rotation of the two halves of a byte and the stream scrambling built on it. The
 * rotation is first pinned by a table and then shown to be undone by its counterpart for every
 * byte and decimal digit. The stream tests cover how offsets pair with key digits, what the start
 * offset does, and that scrambling followed by descrambling gives back the input.
 */
#include "fileio/scramble.h"

#include <gtest/gtest.h>

#include <random>

namespace nv {
namespace {

struct RotateCase {
    std::uint8_t value;
    int count;
    std::uint8_t expected;
};

TEST(Scramble, RotateNibblesTurnsTheNibblesInOppositeDirections)
{
    // For 0x12 and count 3, the low half goes 2, 4, 8, 1 and the high half 1, 8, 4, 2, which gives
    // 0x21.
    RotateCase const cases[] = {
        { 0x12, 0, 0x12 },
        { 0x12, 1, 0x84 }, // low 0010 -> 0100, high 0001 -> 1000
        { 0x12, 2, 0x48 },
        { 0x12, 3, 0x21 },
        { 0x12, 4, 0x12 }, // a full turn
        { 0x12, 5, 0x84 }, // acts like 1
        { 0x12, 8, 0x12 },
        { 0x12, 9, 0x84 },
        { 0x08, 1, 0x01 }, // bit 3 comes round to bit 0
        { 0x10, 1, 0x80 }, // bit 4 comes round to bit 7
        { 0x81, 1, 0x42 },
        { 0xff, 3, 0xff },
        { 0x00, 7, 0x00 },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(RotateNibbles(c.value, c.count), c.expected) << "value " << int(c.value) << " count " << c.count;
        EXPECT_EQ(RotateNibblesBack(c.expected, c.count), c.value) << "value " << int(c.value) << " count " << c.count;
    }
}

TEST(Scramble, RotateNibblesBackInvertsEveryByteForEveryDigit)
{
    for (int digit = 0; digit <= 9; ++digit) {
        for (int value = 0; value < 256; ++value) {
            auto const byte = static_cast<std::uint8_t>(value);
            ASSERT_EQ(RotateNibbles(RotateNibblesBack(byte, digit), digit), byte);
            ASSERT_EQ(RotateNibblesBack(RotateNibbles(byte, digit), digit), byte);
        }
    }
}

TEST(Scramble, DescramblePairsEachOffsetWithTheKeyDigit)
{
    // The stream is two bytes longer than the key of 29 digits, so offsets 29 and 30 show the key
    // repeating.
    Bytes stream(31, 0x12);
    DescrambleStream(0, FileKeyDigits, stream);
    EXPECT_EQ(stream[0], 0x84); // digit 5 acts like 1
    EXPECT_EQ(stream[1], 0x84); // digit 1
    EXPECT_EQ(stream[2], 0x21); // digit 7 acts like 3
    EXPECT_EQ(stream[3], 0x12); // digit 4 leaves the byte alone
    EXPECT_EQ(stream[4], 0x12); // digit 8 too
    EXPECT_EQ(stream[28], 0x12); // the last digit, 4
    EXPECT_EQ(stream[29], 0x84); // the key starts over
    EXPECT_EQ(stream[30], 0x84);
}

TEST(Scramble, DescrambleStartAndShortStreams)
{
    // A negative start acts like 0, and one at or past the end changes nothing. The digit depends
    // on the offset in the stream, not on the distance from the start: with start 1, byte 1 still
    // takes digit 2.
    Bytes const original { 0x12, 0x12, 0x12, 0x12 };
    struct Case {
        std::ptrdiff_t start;
        Bytes expected;
    };
    // Key "12": offsets 0 and 2 take digit 1, offsets 1 and 3 take digit 2.
    Case const cases[] = {
        { -5, { 0x84, 0x48, 0x84, 0x48 } },
        { 0, { 0x84, 0x48, 0x84, 0x48 } },
        { 1, { 0x12, 0x48, 0x84, 0x48 } },
        { 3, { 0x12, 0x12, 0x12, 0x48 } },
        { 4, { 0x12, 0x12, 0x12, 0x12 } },
        { 100, { 0x12, 0x12, 0x12, 0x12 } },
    };
    for (auto const& c : cases) {
        Bytes stream = original;
        DescrambleStream(c.start, "12", stream);
        EXPECT_EQ(stream, c.expected) << "start " << c.start;
    }
    Bytes empty;
    DescrambleStream(0, FileKeyDigits, empty);
    EXPECT_TRUE(empty.empty());
}

TEST(Scramble, ScrambleThenDescrambleRestoresTheStream)
{
    // The fixed seed makes each run use the same bytes.
    std::mt19937 random(7);
    Bytes original(1000);
    for (auto& byte : original)
        byte = static_cast<std::uint8_t>(random());
    for (std::ptrdiff_t start : { -1, 0, 13, 999, 1000 }) {
        Bytes stream = original;
        ScrambleStream(start, FileKeyDigits, stream);
        // Start 999 reaches a single byte, which a rotation may leave as it is, and 1000 reaches
        // none, so a change is expected only for the low starts.
        if (start < 100) {
            EXPECT_NE(stream, original);
        }
        DescrambleStream(start, FileKeyDigits, stream);
        EXPECT_EQ(stream, original) << "start " << start;
    }
}

} // namespace
} // namespace nv
