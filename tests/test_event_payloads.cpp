// The payload views and writers against the example scores: each case is a payload as an example
// file stores it (the hex that `nv dump --json` prints for it), the values the views read from
// it, and the writes that build it. The file reader and the dump must hand over the same bytes,
// and the writers must build them byte for byte, so a field that moves on one side only fails.

#include "document/event_payloads.h"

#include "document/bytes.h"
#include "fileio/score_file.h"
#include "support/run_nv.h"
#include "support/score_builder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace nv {
namespace {

using nv::test::jpeg_decoder;
using nv::test::run_nv_output;

// The buffer has its full size before any digit is read, so digits that stop early leave a tail of
// zeros: "0000000000ffffffff" with size 11 gives five zeros, four 0xFF and two more zeros.
Bytes from_hex(std::string const& hex, std::size_t size)
{
    Bytes bytes(size, 0);
    // The first condition skips a lone last digit and holds for an empty string, since nothing is
    // subtracted from the unsigned length; the second drops digits beyond the size instead of
    // writing past the buffer.
    for (std::size_t i = 0; i + 1 < hex.size() && i / 2 < size; i += 2)
        bytes[i / 2] = static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string example_path(std::string const& name)
{
    return std::string(NV_BINARY_DIR) + "/examples/" + name + ".nvd";
}

// The first event of the kind in the example, as the file reader reads it.
Bytes first_payload_read(std::string const& example, EventKind kind)
{
    TNoteData document;
    // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(LoadFromFile(document, example_path(example), jpeg_decoder())) << example;
    // "First" means the lowest track, then the earliest event in it. first_payload_dumped walks in
    // the same order, and must, or the two could pick different events of one kind.
    for (std::int32_t t = 0; t < document.TrackCount(); ++t) {
        for (TNoteEvent const& event : document.Track(t)->events()) {
            if (event.Kind == kind)
                return Bytes(event.payload().begin(), event.payload().end());
        }
    }
    // An absent kind gives no bytes. Every case has a size above zero, so the comparison with the
    // stored bytes then fails instead of passing unnoticed.
    return {};
}

// The same event as `nv dump --json` prints it.
Bytes first_payload_dumped(std::string const& example, EventKind kind)
{
    // Each example is dumped once.
    static std::map<std::string, nlohmann::json> dumps;
    // The map outlives the call, so the seven cases taken from clefs_and_signs share a single run
    // of the program.
    if (!dumps.contains(example)) {
        // Starts as a failure, so the check below passes only if the run itself reports 0.
        int status = -1;
        dumps[example] = nlohmann::json::parse(run_nv_output("dump " + example_path(example) + " --json", status));
        EXPECT_EQ(status, 0) << example;
    }
    auto const& dump = dumps[example];
    for (auto const& track : dump.at("Tracks")) {
        for (auto const& event : track.at("Events")) {
            // The hex is expanded to DataSize by the helper that also expands the table's hex, so
            // the comparison is between whole payloads and does not depend on trailing zeros being
            // printed.
            if (event.at("Kind") == static_cast<int>(kind))
                return from_hex(event.at("Data"), event.at("DataSize"));
        }
    }
    return {};
}

// One row serves both tests: the bytes in hex are what read is given and what write must produce.
// A changed layout therefore has to be followed in all three.
struct Case {
    char const* example;
    EventKind kind;
    std::size_t size;
    // The stored bytes; zeros up to the size.
    std::string hex;
    std::function<void(std::span<std::uint8_t const>)> read;
    // Starts from zeroed bytes, so a row sets only the fields that are not zero in its hex.
    std::function<void(PayloadWriter const&)> write;
};

std::vector<Case> const& cases()
{
    using Span = std::span<std::uint8_t const>;
    // Two hex digits make a byte and numbers are stored low byte first, so offsets can be counted
    // off the strings. In the first row the key is the four bytes from byte 5, ff ff ff ff, which
    // is -1; the last two of the 11 bytes are not in the hex and are filled with zeros.
    static std::vector<Case> const table {
        { "choral_repeats", EventKind::KeySignature, 11, "0000000000ffffffff",
            [](Span b) { EXPECT_EQ(KeySignaturePayload { b }.Key(), -1); },
            [](PayloadWriter const& w) { w.Set(KeySignatureFields::Key, -1); } },
        { "piano_brace", EventKind::TimeSignature, 13, "00000000000400000003",
            [](Span b) {
                // The denominator is stored first: byte 5 holds 4 and byte 9 holds 3. A view that
                // took them in reading order would report 4/3.
                EXPECT_EQ(TimeSignaturePayload { b }.Numerator(), 3);
                EXPECT_EQ(TimeSignaturePayload { b }.Denominator(), 4);
            },
            [](PayloadWriter const& w) {
                w.Set(TimeSignatureFields::Numerator, 3).Set(TimeSignatureFields::Denominator, 4);
            } },
        { "page_decorations", EventKind::RepeatEndSecondStyle, 16, "00000000000000000000000001",
            [](Span b) { EXPECT_EQ(BarlinePayload { b }.RepeatCount(), 1); },
            [](PayloadWriter const& w) { w.Set(BarlineFields::RepeatCount, 1); } },
        { "choral_repeats", EventKind::TempoMark, 271, "00000000002c0448",
            [](Span b) {
                // Three single bytes in a row: 2c at byte 5 is 44, 04 at byte 6 is 4 and 48 at
                // byte 7 is 72.
                TempoPayload const tempo { b };
                EXPECT_EQ(tempo.Step(), 44);
                EXPECT_EQ(tempo.Unit(), 4);
                EXPECT_EQ(tempo.BeatsPerMinute(), 72);
                // Everything after byte 7 is zero in this payload of 271 bytes, so there is no
                // text to find.
                EXPECT_FALSE(tempo.HasText());
            },
            [](PayloadWriter const& w) {
                w.Set(TempoFields::Step, 44).Set(TempoFields::Unit, 4).Set(TempoFields::BeatsPerMinute, 72);
            } },
        { "choral_repeats", EventKind::Ending, 29, "000000000000000000000000f6ffffff0001000000000000000c0001",
            [](Span b) {
                EndingPayload const ending { b };
                // The bytes f6 ff ff ff from byte 12 are -10 as a signed number, low byte first.
                EXPECT_EQ(ending.VerticalOffset(), -10);
                EXPECT_EQ(ending.Form(), 0);
                EXPECT_TRUE(ending.TakenOnPass(1));
                EXPECT_FALSE(ending.TakenOnPass(2));
                EXPECT_FALSE(ending.TakenOnPass(10)); // past the flags: their neighbour is set
                EXPECT_EQ(ending.HookHeight(), 12);
                EXPECT_EQ(ending.BarlineCount(), 1);
                // The flag is byte 28, the last of the 29. The hex ends at byte 27, so it is one
                // of the zeros that from_hex fills in.
                EXPECT_FALSE(ending.Hidden());
            },
            [](PayloadWriter const& w) {
                w.Set(EndingFields::VerticalOffset, -10)
                    .Set(EndingFields::HookHeight, 12)
                    .Set(EndingFields::BarlineCount, 1);
                // Mark works on the writer's bytes directly and is not part of the chain of Set
                // calls.
                EndingFields::TakenOnPass.Mark(w.bytes, 1);
                // Nothing is written after this call, so a stray byte from it could not be covered
                // up and would show in the comparison.
                EndingFields::TakenOnPass.Mark(w.bytes, 9); // not a pass of the row: dropped
            } },
        { "clefs_and_signs", EventKind::Fine, 16, "00000000e4ffffffd6ffffff",
            [](Span b) {
                // The offsets start at byte 4 here, one byte earlier than the values of the rows
                // above: e4 ff ff ff is -28 and, from byte 8, d6 ff ff ff is -42.
                EXPECT_EQ(NavigationPayload { b }.HorizontalOffset(), -28);
                EXPECT_EQ(NavigationPayload { b }.VerticalOffset(), -42);
            },
            [](PayloadWriter const& w) {
                w.Set(NavigationFields::HorizontalOffset, -28).Set(NavigationFields::VerticalOffset, -42);
            } },
        { "piano_brace", EventKind::CrescendoHairpin, 25, "000000000000000000000000003e000000040000000a",
            [](Span b) {
                // Three numbers of four bytes each fill the payload to its end: 3e (62) at byte
                // 13, 04 at byte 17 and 0a (10) at byte 21, which makes 25 bytes.
                HairpinPayload const hairpin { b };
                EXPECT_EQ(hairpin.VerticalOffset(), 62);
                EXPECT_EQ(hairpin.Span(), 4);
                EXPECT_EQ(hairpin.Opening(), 10);
            },
            [](PayloadWriter const& w) {
                w.Set(HairpinFields::VerticalOffset, 62).Set(HairpinFields::Span, 4).Set(HairpinFields::Opening, 10);
            } },
        { "clefs_and_signs", EventKind::OctaveLine, 129, "000000000000000000000000dcffffff000a00000004",
            [](Span b) {
                // The vertical offset is at byte 12, not 13 as in a hairpin: dc ff ff ff is -36.
                // The hook length 0a is at byte 17 and the chord count 04 at byte 21.
                OctaveLinePayload const line { b };
                EXPECT_EQ(line.VerticalOffset(), -36);
                EXPECT_EQ(line.Style(), 0);
                EXPECT_EQ(line.HookLength(), 10);
                EXPECT_EQ(line.ChordCount(), 4);
                EXPECT_EQ(line.FontTextLength(), 0);
            },
            [](PayloadWriter const& w) {
                w.Set(OctaveLineFields::VerticalOffset, -36)
                    .Set(OctaveLineFields::HookLength, 10)
                    .Set(OctaveLineFields::ChordCount, 4);
            } },
        { "clefs_and_signs", EventKind::PedalDown, 6, "000000001802",
            [](Span b) {
                // The step comes before the placement: 18 at byte 4 is 24, and byte 5 is 2. The
                // dynamic in the next row stores the two the other way round.
                EXPECT_EQ(PedalPayload { b }.Step(), 24);
                EXPECT_EQ(PedalPayload { b }.Placement(), 2);
            },
            [](PayloadWriter const& w) { w.Set(PedalFields::Step, 24).Set(PedalFields::Placement, 2); } },
        { "page_decorations", EventKind::DynamicFff, 18, "000000000618",
            [](Span b) {
                EXPECT_EQ(TextTermPayload { b }.Placement(), 6);
                EXPECT_EQ(TextTermPayload { b }.Step(false), 24);
            },
            [](PayloadWriter const& w) {
                // StepOf picks the field by the same flag that Step takes in the view. Both pass
                // false here, which is byte 5; a different flag on one side need not name the same
                // field.
                w.Set(TextTermFields::Placement, 6).Set(TextTermFields::StepOf(false), 24);
            } },
        { "piano_brace", EventKind::TextBlock, 370,
            "00000000002c0f000000b9d9c5c13a31323a303a3132393a32" + std::string(2 * 85, '0') + "05000000646f6c6365",
            [](Span b) {
                EXPECT_EQ(TextPayload { b }.Step(), 44);
                // Where the two texts lie depends on the kind, so the layout must be asked for
                // with the kind of the event. For this one the lengths are at bytes 6 and 110,
                // each followed by its text.
                auto const layout = TextFields::LayoutOf(EventKind::TextBlock);
                // The length 0f at byte 10 minus 4 says fifteen bytes: four above 127 and eleven
                // of ASCII. The view returns them unconverted, and the 85 zeros after them fill
                // the room of 100 bytes up to the next length.
                EXPECT_EQ(layout.fontText.Read(b), "\xb9\xd9\xc5\xc1:12:0:129:2");
                EXPECT_EQ(layout.text.Read(b), "dolce");
            },
            [](PayloadWriter const& w) {
                auto const layout = TextFields::LayoutOf(EventKind::TextBlock);
                // Setting a text must also write its length: the expected bytes hold 0f 00 00 00
                // and 05 00 00 00, and no other call here writes them.
                w.Set(TextFields::Step, 44)
                    .Set(layout.fontText, "\xb9\xd9\xc5\xc1:12:0:129:2")
                    .Set(layout.text, "dolce");
            } },
        { "clefs_and_signs", EventKind::TextSign113, 411,
            "0000000028000000d2ffffff0000000000000000000000000000000000000000000000000000000000000000000000180000005469"
            "6d"
            "6573204e657720526f6d616e3a31313a303a303a32"
                + std::string(2 * 76, '0') + "0a0000007472616e7175696c6c6f",
            [](Span b) {
                EXPECT_EQ(TextPayload { b }.HorizontalOffset(), 40);
                EXPECT_EQ(TextPayload { b }.VerticalOffset(), -46);
                // In this kind the lengths are at bytes 47 and 151, so a layout taken from
                // TextBlock would read other bytes. The first is 18, or 24 characters; 76 zeros
                // again fill the room to 100.
                auto const layout = TextFields::LayoutOf(EventKind::TextSign113);
                EXPECT_EQ(layout.fontText.Read(b), "Times New Roman:11:0:0:2");
                EXPECT_EQ(layout.text.Read(b), "tranquillo");
            },
            [](PayloadWriter const& w) {
                w.Set(TextFields::HorizontalOffset, 40)
                    .Set(TextFields::VerticalOffset, -46)
                    .Set(TextFields::LayoutOf(EventKind::TextSign113).fontText, "Times New Roman:11:0:0:2")
                    .Set(TextFields::LayoutOf(EventKind::TextSign113).text, "tranquillo");
            } },
        { "clefs_and_signs", EventKind::RolledChord, 10, "0000000000250b",
            [](Span b) {
                // The step 25 (37) is at byte 5 and the segment count 0b (11) at byte 6.
                RolledChordPayload const roll { b };
                EXPECT_EQ(roll.Arrow(), 0);
                EXPECT_EQ(roll.Step(), 37);
                EXPECT_EQ(roll.SegmentCount(), 11);
            },
            [](PayloadWriter const& w) {
                w.Set(RolledChordFields::Step, 37).Set(RolledChordFields::SegmentCount, 11);
            } },
        { "clefs_and_signs", EventKind::TwoChordTremolo, 8, "0000000000033333",
            [](Span b) {
                // Strokes, chord end and sign end are bytes 5, 6 and 7; 33 in hex is 51.
                TwoChordTremoloPayload const tremolo { b };
                EXPECT_EQ(tremolo.Strokes(), 3);
                EXPECT_EQ(tremolo.ChordEndStep(), 51);
                EXPECT_EQ(tremolo.SignEndStep(), 51);
            },
            [](PayloadWriter const& w) {
                w.Set(TwoChordTremoloFields::Strokes, 3)
                    .Set(TwoChordTremoloFields::ChordEndStep, 51)
                    .Set(TwoChordTremoloFields::SignEndStep, 51);
            } },
        { "drum_part", EventKind::MeasureRepeat, 10, "000000000325",
            [](Span b) {
                EXPECT_EQ(MeasureRepeatPayload { b }.Sign(), 3);
                EXPECT_EQ(MeasureRepeatPayload { b }.Step(), 37);
            },
            [](PayloadWriter const& w) { w.Set(MeasureRepeatFields::Sign, 3).Set(MeasureRepeatFields::Step, 37); } },
        { "clefs_and_signs", EventKind::Fermata, 8, "0000000002012c",
            [](Span b) {
                // Placement, the flag and the step are bytes 4, 5 and 6. The flag is stored as 01,
                // so writing true must give exactly 1.
                BreathFermataPayload const fermata { b };
                EXPECT_EQ(fermata.Placement(), 2);
                EXPECT_TRUE(fermata.Above());
                EXPECT_EQ(fermata.Step(), 44);
            },
            [](PayloadWriter const& w) {
                w.Set(BreathFermataFields::Placement, 2)
                    .Set(BreathFermataFields::Above, true)
                    .Set(BreathFermataFields::Step, 44);
            } },
        // The examples store a multi-measure rest in 17 bytes, without its font.
        { "drum_part", EventKind::MultiMeasureRest, 17, "0000000000000000000000000002",
            [](Span b) {
                // The count takes bytes 13 to 16 and so ends the payload. The font text lies past
                // it, and its length reads as 0.
                EXPECT_EQ(MultiRestPayload { b }.MeasureCount(), 2);
                EXPECT_EQ(MultiRestPayload { b }.FontTextLength(), 0);
            },
            [](PayloadWriter const& w) {
                w.Set(MultiRestFields::MeasureCount, 2).Set(MultiRestFields::FontText, "Arial"); // dropped
            } },
        { "page_decorations", EventKind::ProgramChange, 396, "00000000000000000000000000000000000000002a",
            [](Span b) { EXPECT_EQ(ProgramChangePayload { b }.Program(), 42); },
            [](PayloadWriter const& w) { w.Set(ProgramChangeFields::Program, 42); } },
    };
    return table;
}

TEST(EventPayloads, ExamplePayloadsReadAsTheirValuesThroughTheReaderAndTheDump)
{
    for (Case const& c : cases()) {
        SCOPED_TRACE(std::string(c.example) + ", kind " + std::to_string(static_cast<int>(c.kind)));
        Bytes const stored = from_hex(c.hex, c.size);
        // The view is given the table's bytes, not the file's. A wrong view fails here, while a
        // reader or dump that hands over other bytes fails in the comparisons below.
        c.read(stored);
        EXPECT_EQ(first_payload_read(c.example, c.kind), stored);
        EXPECT_EQ(first_payload_dumped(c.example, c.kind), stored);
    }
}

TEST(EventPayloads, WritersBuildTheStoredBytes)
{
    for (Case const& c : cases()) {
        SCOPED_TRACE(std::string(c.example) + ", kind " + std::to_string(static_cast<int>(c.kind)));
        Bytes built(c.size, 0);
        // The writer changes the buffer it is given, which is why built can be compared
        // afterwards. Its size must already be right, because a write never grows it.
        c.write(PayloadWriter { built });
        EXPECT_EQ(built, from_hex(c.hex, c.size));
    }
}

// A payload from a file may be shorter than its layout: a field past its end reads as zero, in
// part or whole, and a write past its end is dropped without growing it.
TEST(EventPayloads, ShortPayloadsReadZerosAndDropWrites)
{
    // Bytes 0 to 27 are all set and the flag would be byte 28, so a read that strayed back into
    // the payload would not give zero.
    Bytes const ending_before_hidden_flag(28, 0xFF);
    EXPECT_FALSE(EndingPayload { ending_before_hidden_flag }.Hidden());
    // The key starts at byte 5, exactly where this payload ends.
    EXPECT_EQ(KeySignaturePayload { Bytes(5, 0xFF) }.Key(), 0);
    // Only the two low bytes of the key are present. The missing ones read as zero and the sign is
    // not extended, so the result is 0x0000FFFE, or 65534, and not -2.
    Bytes const short_key { 0, 0, 0, 0, 0, 0xFE, 0xFF };
    EXPECT_EQ(KeySignaturePayload { short_key }.Key(), 0xFFFE);

    Bytes rest(15, 0);
    // Two of the four bytes fit: 04 goes to byte 13 and 03 to byte 14, while 02 and 01 are
    // dropped. Reading back gives 0x0304.
    PayloadWriter { rest }.Set(MultiRestFields::MeasureCount, 0x01020304);
    EXPECT_EQ(rest.size(), 15U);
    EXPECT_EQ(MultiRestPayload { rest }.MeasureCount(), 0x0304);
}

// The fields of a voice header that a voice keeps as stored: only a stored 1 hides the voice.
TEST(EventPayloads, VoiceKeptFields)
{
    // The kept bytes begin at header byte 25, so index 14 is header byte 39.
    std::array<std::uint8_t, 26> kept {};
    kept[0] = 1;
    kept[14] = 0xFB; // header byte 39: the offset -5
    kept[15] = kept[16] = kept[17] = 0xFF;
    EXPECT_TRUE(VoiceKeptView { kept }.Hidden());
    EXPECT_EQ(VoiceKeptView { kept }.OffsetX(), -5);
    // Not zero, yet not hidden: testing the byte for being nonzero would be wrong.
    kept[0] = 2;
    EXPECT_FALSE(VoiceKeptView { kept }.Hidden());
}

} // namespace
} // namespace nv
