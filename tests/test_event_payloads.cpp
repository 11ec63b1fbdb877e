#include "document/event_payloads.h"

#include "document/bytes.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(EventPayloads, TimeSignatureStoresTheDenominatorFirst)
{
    Bytes bytes(TimeSignaturePayload::Size, 0);
    payload_set_i32(bytes, 5, 8);
    payload_set_i32(bytes, 9, 6);
    TimeSignaturePayload const time { bytes };
    EXPECT_EQ(time.Denominator(), 8);
    EXPECT_EQ(time.Numerator(), 6);
}

TEST(EventPayloads, EndingPassFlagsAndBracketFields)
{
    Bytes bytes(EndingPayload::Size, 0);
    bytes[17] = 1; // pass 1
    bytes[19] = 1; // pass 3
    bytes[16] = 2;
    bytes[25] = 0xF6; // hook height -10
    bytes[26] = 0xFF;
    bytes[27] = 2;
    EndingPayload const ending { bytes };
    EXPECT_TRUE(ending.TakenOnPass(1));
    EXPECT_FALSE(ending.TakenOnPass(2));
    EXPECT_TRUE(ending.TakenOnPass(3));
    EXPECT_FALSE(ending.TakenOnPass(0));
    EXPECT_FALSE(ending.TakenOnPass(9));
    EXPECT_EQ(ending.Form(), 2);
    EXPECT_EQ(ending.HookHeight(), -10);
    EXPECT_EQ(ending.BarlineCount(), 2);
    EXPECT_FALSE(ending.Hidden());
}

TEST(EventPayloads, FieldsPastAShortPayloadReadAsZero)
{
    // An ending from an old file, before its hidden flag existed, and a truncated key signature.
    Bytes const ending_bytes(28, 0xFF);
    EXPECT_FALSE(EndingPayload { ending_bytes }.Hidden());
    Bytes const key_bytes(5, 0xFF);
    EXPECT_EQ(KeySignaturePayload { key_bytes }.Key(), 0);
    // Bytes past the end count as zero within a field too.
    Bytes const short_key { 0, 0, 0, 0, 0, 0xFE, 0xFF };
    EXPECT_EQ(KeySignaturePayload { short_key }.Key(), 0xFFFE);
}

TEST(EventPayloads, StepsAreSignedBytes)
{
    Bytes tempo(271, 0);
    tempo[5] = 0xFD;
    tempo[6] = 4;
    payload_set_i32(tempo, 7, 120);
    TempoPayload const view { tempo };
    EXPECT_EQ(view.Step(), -3);
    EXPECT_EQ(view.Unit(), 4);
    EXPECT_EQ(view.BeatsPerMinute(), 120);
    EXPECT_FALSE(view.HasText());
}

} // namespace
} // namespace nv
