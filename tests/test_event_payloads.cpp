#include "document/event_payloads.h"

#include "document/bytes.h"

#include <array>
#include <string>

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

// The writers put each field where its view reads it, at the offsets the file stores.
TEST(EventPayloads, WritersSetTheStoredBytes)
{
    Bytes fermata(BreathFermataPayload::Size, 0);
    BreathFermataPayloadWriter const f { fermata };
    f.SetPlacement(2);
    f.SetAbove(true);
    f.SetStep(-3);
    EXPECT_EQ(fermata, (Bytes { 0, 0, 0, 0, 2, 1, 0xFD, 0 }));
    EXPECT_EQ(BreathFermataPayload { fermata }.Step(), -3);
    EXPECT_TRUE(BreathFermataPayload { fermata }.Above());
    EXPECT_EQ(BreathFermataPayload { fermata }.Placement(), 2);

    Bytes roll(RolledChordPayload::Size, 0);
    RolledChordPayloadWriter const r { roll };
    r.SetArrow(1);
    r.SetStep(40);
    r.SetSegmentCount(12);
    EXPECT_EQ(roll, (Bytes { 0, 0, 0, 0, 1, 40, 12, 0, 0, 0 }));
    EXPECT_EQ(RolledChordPayload { roll }.SegmentCount(), 12);

    Bytes tremolo(TwoChordTremoloPayload::Size, 0);
    TwoChordTremoloPayloadWriter const t { tremolo };
    t.SetStrokes(2);
    t.SetChordEndStep(50);
    t.SetSignEndStep(51);
    EXPECT_EQ(tremolo, (Bytes { 0, 0, 0, 0, 0, 2, 50, 51 }));
    EXPECT_EQ(TwoChordTremoloPayload { tremolo }.SignEndStep(), 51);

    Bytes repeat(MeasureRepeatPayload::Size, 0);
    MeasureRepeatPayloadWriter const m { repeat };
    m.SetSign(3);
    m.SetStep(200);
    EXPECT_EQ(repeat, (Bytes { 0, 0, 0, 0, 3, 200, 0, 0, 0, 0 }));
    EXPECT_EQ(MeasureRepeatPayload { repeat }.Step(), 200); // not signed

    Bytes rest(MultiRestPayload::Size, 0);
    MultiRestPayloadWriter { rest }.SetMeasureCount(7);
    EXPECT_EQ(payload_i32(rest, 13), 7);
    EXPECT_EQ(MultiRestPayload { rest }.MeasureCount(), 7);

    Bytes program(ProgramChangePayload::Size, 0);
    ProgramChangePayloadWriter { program }.SetProgram(41);
    EXPECT_EQ(program[20], 41);

    Bytes ending(EndingPayload::Size, 0);
    EndingPayloadWriter const e { ending };
    e.SetTakenOnPass(2);
    e.SetTakenOnPass(9); // ignored
    e.SetHookHeight(-10);
    EXPECT_EQ(ending[18], 1);
    EXPECT_TRUE(EndingPayload { ending }.TakenOnPass(2));
    EXPECT_EQ(EndingPayload { ending }.HookHeight(), -10);
}

TEST(EventPayloads, TextsAreStoredAfterTheirLengthsWhereTheKindKeepsThem)
{
    TextPayload::Layout const layout = TextPayload::LayoutOf(EventKind::TextSign114);
    Bytes bytes(layout.size, 0);
    TextPayloadWriter const text { bytes, layout };
    text.SetFontText("Batang:12");
    text.SetText(std::string(300, 'x')); // kept within its 256-byte buffer
    EXPECT_EQ(bytes.size(), 415U);
    EXPECT_EQ(payload_i32(bytes, 51), 9);
    EXPECT_EQ(std::string(bytes.begin() + 55, bytes.begin() + 64), "Batang:12");
    EXPECT_EQ(payload_i32(bytes, 155), 256);
    EXPECT_EQ(bytes[159 + 255], 'x');
    EXPECT_EQ(TextPayload::LayoutOf(EventKind::TextBlock).textAt, 114U);
}

TEST(EventPayloads, WritesPastAShortPayloadAreDropped)
{
    Bytes rest(15, 0);
    MultiRestPayloadWriter { rest }.SetMeasureCount(0x01020304);
    EXPECT_EQ(rest.size(), 15U);
    EXPECT_EQ(rest[13], 0x04);
    EXPECT_EQ(rest[14], 0x03);
    EXPECT_EQ(MultiRestPayload { rest }.MeasureCount(), 0x0304);
}

TEST(EventPayloads, VoiceKeptFields)
{
    std::array<std::uint8_t, 26> kept {};
    kept[0] = 1;
    kept[14] = 0xFB; // OffsetX -5
    kept[15] = kept[16] = kept[17] = 0xFF;
    EXPECT_TRUE(VoiceKeptFields { kept }.Hidden());
    EXPECT_EQ(VoiceKeptFields { kept }.OffsetX(), -5);
    kept[0] = 2;
    EXPECT_FALSE(VoiceKeptFields { kept }.Hidden());
}

} // namespace
} // namespace nv
