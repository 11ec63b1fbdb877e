// The display options of the edit panel: notation size, the position groups and the font buttons.

#include "control/display_options.h"
#include "document/errors.h"
#include "document/event_payloads.h"
#include "support/score_builder.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using control::ClickDisplayButton;
using control::DisplayButton;

// A step down depends on the zoom before the click: above 20 it takes off ten, at 20 or below it
// changes nothing. So 21 goes to 11 on the first click and stays there on the second, below the
// value where 50 comes to rest. Upwards, a hundred clicks run from 50 to 1050 without meeting a
// limit.
TEST(NotationSize, StepsOfTenWithAFloor)
{
    struct Case {
        std::int32_t zoom;
        DisplayButton button;
        int clicks;
        std::int32_t expected;
    };
    Case const cases[] = {
        { 50, DisplayButton::NotationLarger, 1, 60 },
        { 50, DisplayButton::NotationLarger, 100, 1050 },
        { 50, DisplayButton::NotationSmaller, 1, 40 },
        { 50, DisplayButton::NotationSmaller, 10, 20 },
        { 30, DisplayButton::NotationSmaller, 1, 20 },
        { 21, DisplayButton::NotationSmaller, 2, 11 },
        { 20, DisplayButton::NotationSmaller, 1, 20 },
    };
    // Each case gets a fresh document, so clicks never add up across cases.
    for (auto const& c : cases) {
        TNoteData document;
        document.Pages.zoom = c.zoom;
        for (int i = 0; i < c.clicks; ++i)
            ClickDisplayButton(document, c.button);
        EXPECT_EQ(document.Pages.zoom, c.expected) << c.zoom << " clicked " << c.clicks;
    }
}

// One click moves the offset by 3, so ten clicks take 30 off verse 0 in both tracks. Each start
// value, 100 * t + v, is different, which shows up a verse or track that was moved by mistake or
// overwritten with another's value.
TEST(Positions, TenLyricClicksMoveTheFirstVerseOfEveryTrack)
{
    TNoteData document;
    for (int t = 0; t < 2; ++t) {
        TNoteTrack& track = document.AddTrack();
        for (int v = 0; v < LyricVerseCount; ++v)
            track.Lyrics[static_cast<std::size_t>(v)].LineOffset = 100 * t + v;
    }
    for (int i = 0; i < 10; ++i)
        ClickDisplayButton(document, DisplayButton::LyricsUp);
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < LyricVerseCount; ++v)
            EXPECT_EQ(
                document.Track(t)->Lyrics[static_cast<std::size_t>(v)].LineOffset, 100 * t + v - (v == 0 ? 30 : 0))
                << t << " " << v;
    }
    // One step back down: verse 0 of track 1 began at 100, fell to 70 after ten clicks up, and now
    // returns to 73.
    ClickDisplayButton(document, DisplayButton::LyricsDown);
    EXPECT_EQ(document.Track(1)->Lyrics[0].LineOffset, 73);
}

// The offset belongs to the chord list of each track, not to the single symbols, and moves by 3
// from whatever value the track had. Up subtracts: -40 becomes -43 and 5 becomes 2. Two clicks
// down then add 6, giving -37 in track 0.
TEST(Positions, ChordSymbols)
{
    TNoteData document;
    document.AddTrack().Chords.YOffset = -40;
    document.AddTrack().Chords.YOffset = 5;
    ClickDisplayButton(document, DisplayButton::ChordsUp);
    EXPECT_EQ(document.Track(0)->Chords.YOffset, -43);
    EXPECT_EQ(document.Track(1)->Chords.YOffset, 2);
    ClickDisplayButton(document, DisplayButton::ChordsDown);
    ClickDisplayButton(document, DisplayButton::ChordsDown);
    EXPECT_EQ(document.Track(0)->Chords.YOffset, -37);
}

// The step is the payload byte at index 4 and counts modulo 256, so 0 less 1 gives 255 and 255
// plus 1 gives 0. Here the up button adds and the down button subtracts, the reverse of the signed
// offsets in the other position groups.
TEST(Positions, PedalStepsWrapWithinTheirByte)
{
    struct Case {
        std::uint8_t step;
        DisplayButton button;
        std::uint8_t expected;
    };
    Case const cases[] = {
        { 0, DisplayButton::PedalDown, 255 },
        { 255, DisplayButton::PedalUp, 0 },
        { 10, DisplayButton::PedalUp, 11 },
        { 10, DisplayButton::PedalDown, 9 },
    };
    for (auto const& c : cases) {
        TNoteData document;
        TNoteTrack& track = document.AddTrack();
        // Either button moves both kinds of pedal event; the direction in the button's name does
        // not select the kind.
        for (EventKind kind : { EventKind::PedalDown, EventKind::PedalUp }) {
            Bytes payload { 1, 2, 3, 4, c.step, 6 };
            track.events().push_back(test::make_event(kind, 1, payload));
        }
        // A tempo mark keeps a step at another offset and is no pedal.
        track.events().push_back(test::make_event(EventKind::TempoMark, 2, Bytes(271, 7)));
        ClickDisplayButton(document, c.button);
        // Comparing whole payloads also proves that the five bytes around the step stay as they
        // were.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(track.events()[static_cast<std::size_t>(i)].Data, (Bytes { 1, 2, 3, 4, c.expected, 6 }))
                << int { c.step };
        EXPECT_EQ(track.events()[2].Data, Bytes(271, 7));
    }
}

// The 32-bit value of a payload at offset, set to value; other bytes hold their index.
Bytes payload_with(std::size_t size, std::size_t offset, std::int32_t value)
{
    // Filling each byte with its own index makes a write at a wrong offset, or one that is too
    // wide, visible in a comparison of whole payloads. The same function builds both the input and
    // the expected result.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    payload_set_i32(bytes, offset, value);
    return bytes;
}

// The mark buttons reach two kinds of storage: offsets inside event payloads and fields of the
// annotation lists. Both move by 2 per click, and the test also pins which of them must stay
// still.
TEST(Positions, OtherMarksMoveAnnotationsAndTheOffsetsInEvents)
{
    struct EventCase {
        test::AnyKind kind;
        std::size_t size;
        std::size_t offset;
        bool moves;
    };
    EventCase const events[] = {
        { EventKind::Ending, EndingPayload::Size, EndingFields::VerticalOffset.at, true },
        { EventKind::Coda, 16, NavigationFields::VerticalOffset.at, true },
        { EventKind::DalSegnoAlFine, 16, NavigationFields::VerticalOffset.at, true },
        { EventKind::Navigation49, 16, NavigationFields::VerticalOffset.at, true },
        { EventKind::CrescendoHairpin, 25, HairpinFields::VerticalOffset.at, true },
        { EventKind::DecrescendoHairpin, 25, HairpinFields::VerticalOffset.at, true },
        // Octave lines and text signs keep offsets too, but stay where they are.
        { EventKind::OctaveLine, 129, OctaveLineFields::VerticalOffset.at, false },
        { EventKind::TextSign, 40, TextFields::VerticalOffset.at, false },
    };
    // Each direction starts from a new document, so the expected values are the start values plus
    // d, negative for up.
    for (DisplayButton button : { DisplayButton::MarksUp, DisplayButton::MarksDown }) {
        std::int32_t const d = button == DisplayButton::MarksUp ? -2 : 2;
        TNoteData document;
        TNoteTrack& track = document.AddTrack();
        for (auto const& e : events)
            track.events().push_back(test::make_event(e.kind, 1, payload_with(e.size, e.offset, 100)));
        // A slur's two ends and two control points move by the same amount, which keeps its shape.
        // The chosen values are exact in binary, so the sums carry no rounding.
        TSlurObject slur;
        slur.StartDY = Extended::from_double(1.5);
        slur.Ctrl1DY = Extended::from_double(-3);
        slur.Ctrl2DY = Extended::from_double(4);
        slur.EndDY = Extended::from_double(0);
        track.Slurs.AddCopy(slur);
        // Every annotation from here on starts at its own Y, from 10 to 20, so a mix-up between
        // lists shows in the failing number.
        track.NoteMarks.AddCopy({ "", 1, 0, 10, 0, 100 });
        track.Turns.AddCopy({ 1, 0, 11 });
        track.Mordents.AddCopy({ 1, 0, 12 });
        track.Trills.AddCopy({ 1, 0, 13 });
        track.Breaths.AddCopy({ "", 1, 0, 14 });
        track.Fermatas.AddCopy({ "", 1, 0, 15 });
        track.Dynamics.AddCopy({ "", 1, 0, 16 });
        TClassicNumObject number;
        number.Y = 17;
        track.ClassicNums.AddCopy(number);
        track.MeasureNumbers.AddCopy({ 1, 0, 0, 0, 18 });
        track.Chords.AddCopy({ "C", 1, 0, 19 });
        TtremObject tremolo;
        tremolo.Y = 20;
        track.Tremolos.AddCopy(tremolo);

        ClickDisplayButton(document, button);
        for (std::size_t i = 0; i < std::size(events); ++i) {
            auto const& e = events[i];
            EXPECT_EQ(track.events()[i].Data, payload_with(e.size, e.offset, e.moves ? 100 + d : 100))
                << int { e.kind } << " " << d;
        }
        TSlurObject const& moved = track.Slurs.Item(0);
        EXPECT_DOUBLE_EQ(moved.StartDY.to_double(), 1.5 + d);
        EXPECT_DOUBLE_EQ(moved.Ctrl1DY.to_double(), -3 + d);
        EXPECT_DOUBLE_EQ(moved.Ctrl2DY.to_double(), 4 + d);
        EXPECT_DOUBLE_EQ(moved.EndDY.to_double(), 0 + d);
        EXPECT_EQ(track.NoteMarks.Item(0).Y, 10 + d);
        EXPECT_EQ(track.Turns.Item(0).Y, 11 + d);
        EXPECT_EQ(track.Mordents.Item(0).Y, 12 + d);
        EXPECT_EQ(track.Trills.Item(0).Y, 13 + d);
        EXPECT_EQ(track.Breaths.Item(0).Y, 14 + d);
        EXPECT_EQ(track.Fermatas.Item(0).Y, 15 + d);
        EXPECT_EQ(track.Dynamics.Item(0).Y, 16 + d);
        // Classic numbers, measure numbers, chord symbols and tremolos do not belong to the marks
        // and keep their Y.
        EXPECT_EQ(track.ClassicNums.Item(0).Y, 17);
        EXPECT_EQ(track.MeasureNumbers.Item(0).Y, 18);
        EXPECT_EQ(track.Chords.Item(0).Y, 19);
        EXPECT_EQ(track.Tremolos.Item(0).Y, 20);
    }
}

// A click must neither lengthen a payload nor write past its end. The ending's offset starts at
// byte 12, so in 14 bytes only its two low bytes exist: 0 plus 2 is stored as 2, 0 and the rest is
// dropped. The pedal event has three bytes, no byte 4, and stays unchanged.
TEST(Positions, ShortPayloadsKeepTheirLength)
{
    TNoteData document;
    TNoteTrack& track = document.AddTrack();
    track.events().push_back(test::make_event(EventKind::Ending, 1, Bytes(14, 0)));
    track.events().push_back(test::make_event(EventKind::PedalDown, 2, Bytes(3, 0)));
    ClickDisplayButton(document, DisplayButton::MarksDown);
    ClickDisplayButton(document, DisplayButton::PedalDown);
    EXPECT_EQ(track.events()[0].Data, (Bytes { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0 }));
    // DataSize is kept beside the bytes and must still agree with their count after the edit.
    EXPECT_EQ(track.events()[0].DataSize, 14);
    EXPECT_EQ(track.events()[1].Data, Bytes(3, 0));
}

} // namespace
} // namespace nv
